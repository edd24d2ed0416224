#include "notetext/MarkdownTextUtil.h"

#include "base/DiaryLog.h"

#include <QDebug>

#include <algorithm>

MarkdownTextUtil::Edit MarkdownTextUtil::addWrapWithStartEnd(const QString &text, int base, int extent,
                                                             const QString &start, const QString &end)
{
    const auto clamp = [&text](int offset) {
        return offset < 0 ? int(text.size()) : std::min(offset, int(text.size()));
    };
    const int a = clamp(base);
    const int b = clamp(extent);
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
        return addWrapWithStartEnd(text, base, extent, tableTemplate(), QString());
    case Button::Picture:
        break;
    }
    Q_ASSERT_X(false, "MarkdownTextUtil::forButton", "the picture button opens a dialog");
    return {int(text.size()), int(text.size()), QString(), int(text.size())};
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
