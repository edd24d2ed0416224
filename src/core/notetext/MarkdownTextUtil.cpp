#include "notetext/MarkdownTextUtil.h"

#include "base/DiaryLog.h"
#include "notetext/InputToolbarText.h"

#include <QDebug>

#include <algorithm>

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
