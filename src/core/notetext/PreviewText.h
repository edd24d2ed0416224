#pragma once

#include <QString>

// How a note's Markdown is read for the preview, where a diary is not a web page.
namespace PreviewText {

// A single line break inside a paragraph shows as a line break: such lines end in a hard break (two
// spaces) before the Markdown is laid out. Fenced code, tables, headings, blank lines and lines that
// already end in a hard break are left as they are.
QString keepLineBreaks(const QString &markdown);

} // namespace PreviewText
