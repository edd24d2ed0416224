#include "notetext/InputToolbarText.h"

#include <QList>
#include <QRegularExpression>

#include <algorithm>

namespace {

using Result = InputToolbarText::Result;

int clampOffset(const QString &text, int offset)
{
    return offset < 0 ? int(text.size()) : std::min(offset, int(text.size()));
}

Result moveTo(int offset)
{
    Result r;
    r.anchor = r.position = offset;
    return r;
}

Result unchanged(int anchor, int position)
{
    Result r;
    r.anchor = anchor;
    r.position = position;
    return r;
}

Result replaceWith(int from, int to, const QString &inserted)
{
    Result r;
    r.changesText = true;
    r.from = from;
    r.to = to;
    r.inserted = inserted;
    r.anchor = r.position = from + int(inserted.size());
    return r;
}

int leadingSpaces(const QString &line)
{
    int n = 0;
    while (n < line.size() && line.at(n) == QLatin1Char(' '))
        ++n;
    return n;
}

bool isBlank(const QString &line)
{
    return line.trimmed().isEmpty();
}

// A Markdown list item: its indent and the column where its text starts ("- ", "* ", "+ ",
// "1. ", "1) "; a task item's box is part of its text).
struct ListItem
{
    bool valid = false;
    int indent = 0;
    int contentColumn = 0;
};

ListItem listItemOf(const QString &line)
{
    static const QRegularExpression marker(QStringLiteral("^( *)([-*+]|[0-9]{1,9}[.)])( +|$)"));
    const QRegularExpressionMatch m = marker.match(line);
    if (!m.hasMatch())
        return {};
    ListItem item;
    item.valid = true;
    item.indent = int(m.capturedLength(1));
    // After five or more blanks the text is indented code inside the item: it starts one blank in.
    const int blanks = int(m.capturedLength(3));
    item.contentColumn = item.indent + int(m.capturedLength(2)) + (blanks >= 5 || blanks == 0 ? 1 : blanks);
    return item;
}

// How far an indent moves the block that starts at line `first`: a list item goes under the item
// before it at the same depth (to that item's text column); anything else moves two blanks.
int indentStep(const QStringList &lines, int first)
{
    const ListItem item = listItemOf(lines.at(first));
    if (!item.valid)
        return InputToolbarText::kIndent;
    for (int i = first - 1; i >= 0; --i) {
        const QString &line = lines.at(i);
        if (isBlank(line))
            continue;
        const ListItem before = listItemOf(line);
        const int indent = before.valid ? before.indent : leadingSpaces(line);
        if (before.valid && before.indent == item.indent)
            return before.contentColumn - item.indent;
        if (indent <= item.indent)
            break; // a parent or a paragraph: no sibling to go under
    }
    return InputToolbarText::kIndent;
}

// How far an outdent moves the block that starts at line `first`: a nested list item goes back to
// its parent item's depth; anything else two blanks.
int outdentStep(const QStringList &lines, int first)
{
    const ListItem item = listItemOf(lines.at(first));
    if (!item.valid || item.indent == 0)
        return InputToolbarText::kIndent;
    for (int i = first - 1; i >= 0; --i) {
        const QString &line = lines.at(i);
        if (isBlank(line))
            continue;
        const ListItem before = listItemOf(line);
        if (before.valid && before.indent < item.indent)
            return item.indent - before.indent;
        if (!before.valid && leadingSpaces(line) < item.indent)
            break;
    }
    return InputToolbarText::kIndent;
}

// Indents or outdents every line touched by the selection, as one
// replacement of those whole lines. The selection keeps covering the same characters.
Result shiftLines(const QString &text, int anchor, int position, bool indent)
{
    const int s = std::min(anchor, position);
    const std::pair<int, int> lines = InputToolbarText::touchedLines(text, s, std::max(anchor, position));
    const int blockStart = lines.first;
    const int blockEnd = lines.second;

    const QStringList all = text.split(QLatin1Char('\n'));
    const int firstLine = int(text.left(blockStart).count(QLatin1Char('\n')));
    const QStringList block = text.mid(blockStart, blockEnd - blockStart).split(QLatin1Char('\n'));
    const int step = indent ? indentStep(all, firstLine) : outdentStep(all, firstLine);

    // Per line: where it starts in the old text and how many characters its front gained (or lost).
    QList<int> starts;
    QList<int> deltas;
    QStringList out;
    int at = blockStart;
    for (const QString &line : block) {
        starts.append(at);
        at += int(line.size()) + 1;
        int delta = 0;
        QString changed = line;
        if (indent) {
            // In a block of several lines, blank lines get no trailing blanks.
            if (block.size() == 1 || !isBlank(line)) {
                changed.prepend(QString(step, QLatin1Char(' ')));
                delta = step;
            }
        } else if (line.startsWith(QLatin1Char('\t'))) {
            changed.remove(0, 1);
            delta = -1;
        } else {
            const int removed = std::min(step, leadingSpaces(line));
            changed.remove(0, removed);
            delta = -removed;
        }
        deltas.append(delta);
        out.append(changed);
    }
    const QString inserted = out.join(QLatin1Char('\n'));
    if (inserted == text.mid(blockStart, blockEnd - blockStart))
        return unchanged(anchor, position);

    int total = 0;
    for (int d : deltas)
        total += d;
    const bool hasSelection = anchor != position;
    const auto map = [&](int offset) {
        if (offset > blockEnd)
            return offset + total;
        int line = int(starts.size()) - 1;
        while (line > 0 && starts.at(line) > offset)
            --line;
        int shiftBefore = 0;
        for (int i = 0; i < line; ++i)
            shiftBefore += deltas.at(i);
        const int column = offset - starts.at(line);
        const int delta = deltas.at(line);
        int newColumn;
        if (delta >= 0) // the start of a selection at the front of its line keeps the whole line
            newColumn = (hasSelection && offset == s && column == 0) ? 0 : column + delta;
        else
            newColumn = std::max(0, column + delta);
        return starts.at(line) + shiftBefore + newColumn;
    };

    Result r;
    r.changesText = true;
    r.from = blockStart;
    r.to = blockEnd;
    r.inserted = inserted;
    r.anchor = map(anchor);
    r.position = map(position);
    return r;
}

} // namespace

int InputToolbarText::previousCharacter(const QString &text, int offset)
{
    offset = clampOffset(text, offset);
    if (offset <= 0)
        return 0;
    if (offset >= 2 && text.at(offset - 1).isLowSurrogate() && text.at(offset - 2).isHighSurrogate())
        return offset - 2;
    return offset - 1;
}

int InputToolbarText::nextCharacter(const QString &text, int offset)
{
    offset = clampOffset(text, offset);
    const int n = int(text.size());
    if (offset >= n)
        return n;
    if (offset + 1 < n && text.at(offset).isHighSurrogate() && text.at(offset + 1).isLowSurrogate())
        return offset + 2;
    return offset + 1;
}

int InputToolbarText::lineStart(const QString &text, int offset)
{
    offset = clampOffset(text, offset);
    if (offset == 0)
        return 0;
    return int(text.lastIndexOf(QLatin1Char('\n'), offset - 1)) + 1;
}

int InputToolbarText::lineEnd(const QString &text, int offset)
{
    offset = clampOffset(text, offset);
    const qsizetype at = text.indexOf(QLatin1Char('\n'), offset);
    return at < 0 ? int(text.size()) : int(at);
}

std::pair<int, int> InputToolbarText::touchedLines(const QString &text, int s, int e)
{
    const int start = lineStart(text, s);
    if (e > s && e > start && lineStart(text, e) == e)
        e -= 1;
    return {start, lineEnd(text, e)};
}

QString InputToolbarText::plainPaste(const QString &clipboard)
{
    QString out = clipboard;
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    out.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    out.replace(QChar::LineSeparator, QLatin1Char('\n'));
    out.remove(QChar(QChar::Null));
    return out;
}

InputToolbarText::Result InputToolbarText::apply(Action action, const QString &text, int anchor, int position,
                                                 const QString &clipboard)
{
    anchor = clampOffset(text, anchor);
    position = clampOffset(text, position);
    const int s = std::min(anchor, position);
    const int e = std::max(anchor, position);
    switch (action) {
    case Action::Left:
        return moveTo(s != e ? s : previousCharacter(text, position));
    case Action::Right:
        return moveTo(s != e ? e : nextCharacter(text, position));
    case Action::LineStart:
        return moveTo(lineStart(text, s));
    case Action::LineEnd:
        return moveTo(lineEnd(text, e));
    case Action::Paste: {
        const QString pasted = plainPaste(clipboard);
        if (pasted.isEmpty())
            return unchanged(anchor, position);
        return replaceWith(s, e, pasted);
    }
    case Action::Indent:
        return shiftLines(text, anchor, position, true);
    case Action::Outdent:
        return shiftLines(text, anchor, position, false);
    case Action::LineBreak:
        return replaceWith(s, e, QStringLiteral("\n"));
    }
    return moveTo(position);
}

QString InputToolbarText::applied(const QString &text, const Result &result)
{
    if (!result.changesText)
        return text;
    QString out = text;
    out.replace(result.from, result.to - result.from, result.inserted);
    return out;
}
