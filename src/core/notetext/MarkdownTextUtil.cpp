#include "notetext/MarkdownTextUtil.h"

#include "base/DiaryLog.h"
#include "notetext/InputToolbarText.h"

#include <QDebug>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <tuple>

namespace {
// A negative offset (no cursor at all) is the end of the text; offsets past the end are clamped.
int clampOffset(const QString &text, int offset)
{
    return offset < 0 ? int(text.size()) : std::min(offset, int(text.size()));
}

// True when a line starts at `offset` and holds nothing.
bool emptyLineAt(const QString &text, int offset)
{
    return InputToolbarText::lineEnd(text, offset) == offset;
}

bool isBlank(const QString &line)
{
    return line.trimmed().isEmpty();
}

// The whole lines a selection touches.
struct SelectedLines
{
    int s = 0; // the selection, ordered
    int e = 0;
    int from = 0; // the start of its first line and the end of its last
    int to = 0;
    QStringList lines;

    bool several() const { return lines.size() > 1; }
    // In a block of several lines blank lines keep as they are.
    bool counts(const QString &line) const { return !several() || !isBlank(line); }
};

SelectedLines selectedLines(const QString &text, int base, int extent)
{
    SelectedLines sel;
    sel.s = std::min(clampOffset(text, base), clampOffset(text, extent));
    sel.e = std::max(clampOffset(text, base), clampOffset(text, extent));
    std::tie(sel.from, sel.to) = InputToolbarText::touchedLines(text, sel.s, sel.e);
    sel.lines = text.mid(sel.from, sel.to - sel.from).split(QLatin1Char('\n'));
    return sel;
}

// A line's new front: `prefix` in place of its first `keep` characters. The default keeps the line.
struct Front
{
    QString prefix;
    int keep = 0;
};

// The touched lines with their new fronts, as one replacement. A cursor stays by its text; a
// selection grows to the whole lines, so that the same button on it again finds them all.
MarkdownTextUtil::Edit rewriteLines(const SelectedLines &sel, const QList<Front> &fronts)
{
    QStringList out;
    for (int i = 0; i < sel.lines.size(); ++i)
        out.append(fronts.at(i).prefix + sel.lines.at(i).mid(fronts.at(i).keep));
    MarkdownTextUtil::Edit edit{sel.from, sel.to, out.join(QLatin1Char('\n')), 0};
    if (sel.s == sel.e) {
        const Front &front = fronts.first();
        const int column = sel.s - sel.from;
        edit.cursor = sel.from + int(front.prefix.size()) + std::max(0, column - front.keep);
    } else {
        edit.anchor = sel.from;
        edit.cursor = sel.from + int(edit.inserted.size());
    }
    return edit;
}

// A list line's indent and where its text starts after the marker ("- ", "* ", "+ ", "1. ", "1) ").
struct ListFront
{
    enum Kind { None, Bullet, Number } kind = None;
    int indent = 0;
    int body = 0;
};

ListFront listFrontOf(const QString &line)
{
    static const QRegularExpression marker(QStringLiteral("^( *)(?:([-*+])|[0-9]{1,9}[.)])(?: +|$)"));
    const QRegularExpressionMatch m = marker.match(line);
    if (!m.hasMatch()) {
        int indent = 0;
        while (indent < line.size() && line.at(indent) == QLatin1Char(' '))
            ++indent;
        return {ListFront::None, indent, indent};
    }
    return {m.capturedLength(2) > 0 ? ListFront::Bullet : ListFront::Number, int(m.capturedLength(1)),
            int(m.capturedLength(0))};
}

// The heading level of a line ("# " .. "###### ") and where its text starts.
std::pair<int, int> headingOf(const QString &line)
{
    static const QRegularExpression marker(QStringLiteral("^(#{1,6})(?:[ \t]+|$)"));
    const QRegularExpressionMatch m = marker.match(line);
    return m.hasMatch() ? std::pair{int(m.capturedLength(1)), int(m.capturedLength(0))} : std::pair{0, 0};
}

// Where a quoted line's text starts after its "> ", or 0 when it is no quote.
int quoteBodyOf(const QString &line)
{
    if (!line.startsWith(QLatin1Char('>')))
        return 0;
    return line.startsWith(QLatin1String("> ")) ? 2 : 1;
}

int starsBefore(const QString &text, int at)
{
    int n = 0;
    while (at - n > 0 && text.at(at - n - 1) == QLatin1Char('*'))
        ++n;
    return n;
}

int starsAfter(const QString &text, int at)
{
    int n = 0;
    while (at + n < text.size() && text.at(at + n) == QLatin1Char('*'))
        ++n;
    return n;
}

bool isFenceLine(const QString &line)
{
    return line.trimmed().startsWith(QLatin1String("```"));
}
} // namespace

MarkdownTextUtil::Edit MarkdownTextUtil::addWrapWithStartEnd(const QString &text, int base, int extent,
                                                             const QString &start, const QString &end)
{
    const int a = clampOffset(text, base);
    const int b = clampOffset(text, extent);
    const int s = std::min(a, b);
    const int e = std::max(a, b);

    Edit edit;
    edit.from = s;
    edit.to = e;
    edit.inserted = start + text.mid(s, e - s) + end;
    edit.cursor = s + int(start.size()) + (e - s);
    qCInfo(lcDiary).noquote() << QStringLiteral("start = %1  end = %2  content = %3").arg(s).arg(e).arg(edit.inserted);
    return edit;
}

MarkdownTextUtil::Edit MarkdownTextUtil::addWrap(const QString &text, int base, int extent, const QString &marker)
{
    return addWrapWithStartEnd(text, base, extent, marker, marker);
}

MarkdownTextUtil::Edit MarkdownTextUtil::forButton(Button button, const QString &text, int base, int extent)
{
    switch (button) {
    case Button::Bold:
        return addWrap(text, base, extent, QStringLiteral("**"));
    case Button::StrikeThrough:
        return addWrap(text, base, extent, QStringLiteral("~~"));
    case Button::OpenTask:
        return addWrapWithStartEnd(text, base, extent, QStringLiteral("\n- [ ] "), QString());
    case Button::DoneTask:
        return addWrapWithStartEnd(text, base, extent, QStringLiteral("\n- [x] "), QString());
    case Button::Link:
        return addWrapWithStartEnd(text, base, extent, QStringLiteral("\n []("), QStringLiteral(")"));
    case Button::Table:
        return insertTable(text, base, extent);
    case Button::Heading:
        return cycleHeading(text, base, extent);
    case Button::Italic:
        return toggleItalic(text, base, extent);
    case Button::Quote:
    case Button::BulletList:
    case Button::NumberedList:
        return toggleLinePrefix(button, text, base, extent);
    case Button::CodeBlock:
        return toggleCodeBlock(text, base, extent);
    case Button::Picture:
        break;
    }
    Q_ASSERT_X(false, "MarkdownTextUtil::forButton", "the picture button opens a dialog");
    return {int(text.size()), int(text.size()), QString(), int(text.size())};
}

// A table is a block of its own lines: a line written directly under it would become one more row,
// and a line directly over it would take the header row into its paragraph. The table therefore
// goes in front of the cursor's line when the cursor stands at its start, and after the line
// otherwise, with a blank line on each side that has text. No line is split or changed.
MarkdownTextUtil::Edit MarkdownTextUtil::insertTable(const QString &text, int base, int extent)
{
    const int n = int(text.size());
    const int cursor = std::max(clampOffset(text, base), clampOffset(text, extent));
    const int lineStart = InputToolbarText::lineStart(text, cursor);
    const bool before = cursor == lineStart;
    const int at = before ? lineStart : InputToolbarText::lineEnd(text, cursor);

    QString prefix;
    QString suffix;
    if (before) {
        if (at > 0 && !emptyLineAt(text, InputToolbarText::lineStart(text, at - 1)))
            prefix = QStringLiteral("\n");
        if (!emptyLineAt(text, at))
            suffix = QStringLiteral("\n\n");
    } else {
        prefix = QStringLiteral("\n\n");
    }
    // The line break already at `at` ends the table's last row; the line after it needs a blank one.
    if (suffix.isEmpty() && at < n && !emptyLineAt(text, at + 1))
        suffix = QStringLiteral("\n");

    const QString table = tableTemplate();
    return {at, at, prefix + table + suffix, at + int(prefix.size() + table.size())};
}

MarkdownTextUtil::Edit MarkdownTextUtil::toggleItalic(const QString &text, int base, int extent)
{
    const int s = std::min(clampOffset(text, base), clampOffset(text, extent));
    const int e = std::max(clampOffset(text, base), clampOffset(text, extent));
    const QString selected = text.mid(s, e - s);
    // "*" counts one by one: an odd run is an italic marker, an even one bold.
    const int lead = starsAfter(selected, 0);
    const int trail = starsBefore(selected, int(selected.size()));
    if (lead < selected.size() && lead % 2 == 1 && trail % 2 == 1)
        return {s, e, selected.mid(1, selected.size() - 2), e - 2, s};
    if (starsBefore(text, s) % 2 == 1 && starsAfter(text, e) % 2 == 1)
        return {s - 1, e + 1, selected, e - 1, s < e ? s - 1 : -1};
    Edit edit = addWrap(text, s, e, QStringLiteral("*"));
    if (s < e)
        edit.anchor = s + 1;
    return edit;
}

MarkdownTextUtil::Edit MarkdownTextUtil::cycleHeading(const QString &text, int base, int extent)
{
    const SelectedLines sel = selectedLines(text, base, extent);
    int level = 0;
    for (const QString &line : sel.lines) {
        if (sel.counts(line)) {
            level = headingOf(line).first;
            break;
        }
    }
    const int next = level >= 3 ? 0 : level + 1;
    const QString prefix = next > 0 ? QString(next, QLatin1Char('#')) + QLatin1Char(' ') : QString();
    QList<Front> fronts;
    for (const QString &line : sel.lines)
        fronts.append(sel.counts(line) ? Front{prefix, headingOf(line).second} : Front{});
    return rewriteLines(sel, fronts);
}

MarkdownTextUtil::Edit MarkdownTextUtil::toggleLinePrefix(Button button, const QString &text, int base, int extent)
{
    const SelectedLines sel = selectedLines(text, base, extent);
    const ListFront::Kind wanted = button == Button::BulletList ? ListFront::Bullet : ListFront::Number;
    const auto has = [&](const QString &line) {
        return button == Button::Quote ? quoteBodyOf(line) > 0 : listFrontOf(line).kind == wanted;
    };
    bool all = true;
    for (const QString &line : sel.lines)
        all = all && (!sel.counts(line) || has(line));

    QList<Front> fronts;
    int number = 0;
    for (const QString &line : sel.lines) {
        if (!sel.counts(line)) {
            fronts.append(Front{});
            continue;
        }
        if (button == Button::Quote) {
            fronts.append(all ? Front{QString(), quoteBodyOf(line)}
                              : Front{has(line) ? QString() : QStringLiteral("> "), 0});
            continue;
        }
        const ListFront list = listFrontOf(line);
        const QString indent = line.left(list.indent);
        if (all)
            fronts.append(Front{indent, list.body});
        else if (button == Button::BulletList && list.kind == ListFront::Bullet)
            fronts.append(Front{});
        else
            fronts.append(
                Front{indent + (button == Button::BulletList ? QStringLiteral("- ")
                                                             : QString::number(++number) + QStringLiteral(". ")),
                      list.kind == ListFront::None ? list.indent : list.body});
    }
    return rewriteLines(sel, fronts);
}

MarkdownTextUtil::Edit MarkdownTextUtil::toggleCodeBlock(const QString &text, int base, int extent)
{
    const QString fence = QStringLiteral("```");
    const SelectedLines sel = selectedLines(text, base, extent);
    if (sel.s == sel.e) {
        // An empty line becomes the block; after a line with text the block goes on lines below it.
        const bool empty = sel.from == sel.to;
        const QString before = empty ? QString() : QStringLiteral("\n");
        const int at = sel.to;
        return {at, at, before + fence + QStringLiteral("\n\n") + fence, at + int(before.size() + fence.size()) + 1};
    }
    const int n = int(sel.lines.size());
    if (n >= 2 && isFenceLine(sel.lines.first()) && isFenceLine(sel.lines.last())) {
        const QString inner = sel.lines.mid(1, n - 2).join(QLatin1Char('\n'));
        return {sel.from, sel.to, inner, sel.from + int(inner.size()), sel.from};
    }
    const QString block = fence + QLatin1Char('\n') + sel.lines.join(QLatin1Char('\n')) + QLatin1Char('\n') + fence;
    return {sel.from, sel.to, block, sel.from + int(block.size()), sel.from};
}

MarkdownTextUtil::Edit MarkdownTextUtil::appendPicture(const QString &text, const QString &address)
{
    const int n = int(text.size());
    Edit edit{n, n, QStringLiteral("\n ![](") + address + QLatin1Char(')'), 0};
    edit.cursor = n + int(edit.inserted.size());
    return edit;
}

QString MarkdownTextUtil::apply(const QString &text, const Edit &edit)
{
    QString out = text;
    out.replace(edit.from, edit.to - edit.from, edit.inserted);
    return out;
}

QString MarkdownTextUtil::tableTemplate()
{
    return QStringLiteral("| 左对齐 | 右对齐 | 居中对齐 |\n"
                          "| :-----| ----: | :----: |\n"
                          "| 单元格 | 单元格 | 单元格 |\n"
                          "| 单元格 | 单元格 | 单元格 |");
}
