/*
 * Builds the texts of an exported page. These are a Chinese day heading, a line of mood, weather
 * and place looked up in the pickers' lists, and the page's Markdown. In that Markdown, picture
 * references are rewritten first and formulas become inline code. The text then goes through the
 * preview's emoji, line-break and picture-line steps.
 */
#include "exchange/ExportText.h"

#include "exchange/ExportPictures.h"
#include "math/MathMarkdown.h"
#include "model/Emoji.h"
#include "model/Weather.h"
#include "notetext/EmojiUtil.h"
#include "notetext/PreviewText.h"

#include <QStringList>

namespace ExportText {

QString dayHeading(QDate day)
{
    // dayOfWeek() runs from 1 for Monday to 7 for Sunday, hence the minus one into this table,
    // which starts on Monday.
    static const char16_t *const weekdays[] = {u"一", u"二", u"三", u"四", u"五", u"六", u"日"};
    return QStringLiteral("%1年%2月%3日 星期%4")
        .arg(day.year())
        .arg(day.month())
        .arg(day.day())
        .arg(QString::fromUtf16(weekdays[day.dayOfWeek() - 1]));
}

QString metaLine(const Note &note)
{
    // The picker lists are built once and shared by every call.
    static const Emoji moods;
    static const Weather weathers;
    QStringList parts;
    for (const EmojiInfo &m : moods.getEmojiList()) {
        // An entry has to match both code and level and have a name; every entry that does is
        // added.
        if (m.code == note.mood && m.level == note.moodLevel && !m.name.isEmpty())
            parts << m.name;
    }
    for (const WeatherInfo &w : weathers.getWeatherList()) {
        if (w.code == note.weather && w.level == note.weatherLevel && !w.name.isEmpty())
            parts << w.name;
    }
    if (!note.location.trimmed().isEmpty())
        parts << note.location.trimmed();
    return parts.join(QStringLiteral(" · "));
}

QString codeSpan(const QString &text)
{
    int longest = 0;
    int run = 0;
    for (QChar c : text) {
        // Tracks the longest run of backticks so the fence is one longer: "a``b" has a run of 2,
        // so the fence is "```".
        run = c == QLatin1Char('`') ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    const QString ticks(longest + 1, QLatin1Char('`'));
    // Text that starts or ends with a backtick gets a space on each side so it does not merge with
    // the fence; Markdown strips one such pair of spaces when it shows the span.
    const bool pad = text.startsWith(QLatin1Char('`')) || text.endsWith(QLatin1Char('`'));
    const QString inner = pad ? QLatin1Char(' ') + text + QLatin1Char(' ') : text;
    return ticks + QString(inner).replace(QLatin1Char('\n'), QLatin1Char(' ')) + ticks;
}

QString pageMarkdown(const QString &content,
                     const std::function<std::optional<QString>(const QString &reference)> &picture)
{
    static const QString formulaPrefix = QStringLiteral("orvalen-formula:");
    // Pictures are rewritten before formulas are placed. The loop then swaps each
    // "![](orvalen-formula:N)" in the placed Markdown for formula N's source as a code span.
    const MathMarkdown::Placed placed = MathMarkdown::place(ExportPictures::rewrite(content, picture), formulaPrefix);
    QString markdown = placed.markdown;
    for (qsizetype i = placed.formulas.size() - 1; i >= 0; --i) {
        const QString reference = QStringLiteral("![](%1%2)").arg(formulaPrefix).arg(i);
        markdown.replace(reference, codeSpan(placed.formulas[i].source));
    }
    // The steps run innermost first: emoji, then kept line breaks, then pictures put on lines of
    // their own.
    return PreviewText::separatePictureLines(PreviewText::keepLineBreaks(EmojiUtil::prepareForPreview(markdown)));
}

} // namespace ExportText
