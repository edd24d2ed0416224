#pragma once

#include <QString>

#include <optional>

// How a note's Markdown is read for the preview, where a diary is not a web page.
namespace PreviewText {

// Ends a line that goes on in the next one of the same paragraph, so that the laid-out page can tell
// such a line from a paragraph's last line (and space only paragraphs apart). Zero width.
inline constexpr QChar lineGoesOn = QChar(0x200B);

// A single line break inside a paragraph shows as a line break: such lines end in `lineGoesOn` and a
// hard break (two spaces) before the Markdown is laid out. Fenced code, tables, headings, blank lines
// and lines that already end in a hard break are left as they are.
QString keepLineBreaks(const QString &markdown);

// A line of pictures written under or over a line of text would join that text's paragraph, and
// the text line would grow as tall as the picture. Blank lines around it give it a paragraph of
// its own. Fenced code is left as written.
QString separatePictureLines(const QString &markdown);

// The task items ("- [ ] …", "* [x] …", "1. [ ] …", also inside quotes) outside fenced code, in the
// order the page shows their boxes.
int taskCount(const QString &markdown);
// Where the mark inside the box of the `index`-th task item is: the space of "[ ]" or the "x" of
// "[x]"; none when there are not that many task items.
std::optional<qsizetype> taskMark(const QString &markdown, int index);

} // namespace PreviewText
