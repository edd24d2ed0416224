/*
 * Turns an export's optional day bounds into millisecond limits of local days and gives the range
 * as text for the window. It also computes preset ranges and parses the command line's format and
 * page names without regard to case.
 */
#include "exchange/ExportRequest.h"

#include <QDateTime>

namespace {

int64_t startOfDayMs(QDate day)
{
    return day.startOfDay().toMSecsSinceEpoch();
}

} // namespace

bool ExportRequest::includesTime(int64_t timeMs) const
{
    // `from` counts from the start of its local day. `to` excludes the start of the day after it,
    // so the whole last day is in. An unset bound lets everything through on its side.
    if (from && timeMs < startOfDayMs(*from))
        return false;
    if (to && timeMs >= startOfDayMs(to->addDays(1)))
        return false;
    return true;
}

QString ExportRequest::rangeText() const
{
    const auto day = [](QDate d) { return d.toString(QStringLiteral("yyyy-MM-dd")); };
    if (from && to)
        return QStringLiteral("%1 至 %2").arg(day(*from), day(*to));
    if (from)
        return QStringLiteral("%1 起").arg(day(*from));
    if (to)
        return QStringLiteral("至 %1").arg(day(*to));
    return QStringLiteral("全部日期");
}

std::pair<std::optional<QDate>, std::optional<QDate>> ExportRequest::presetRange(Preset preset, QDate today)
{
    switch (preset) {
    case Preset::ThisYear:
        return {QDate(today.year(), 1, 1), QDate(today.year(), 12, 31)};
    case Preset::LastMonth: {
        // Takes the first of this month and moves it back one month, so a January `today` gives
        // December of the year before. The end is the day before the following first, so QDate
        // supplies the month's length and leap years.
        const QDate first = QDate(today.year(), today.month(), 1).addMonths(-1);
        return {first, first.addMonths(1).addDays(-1)};
    }
    case Preset::All:
        break;
    }
    return {std::nullopt, std::nullopt};
}

std::optional<ExportRequest::Format> ExportRequest::formatNamed(const QString &name)
{
    // Names are lower-cased first, so "MD" and "Markdown" also give Markdown; any other name gives
    // none.
    const QString n = name.toLower();
    if (n == QLatin1String("md") || n == QLatin1String("markdown"))
        return Format::Markdown;
    if (n == QLatin1String("html"))
        return Format::Html;
    if (n == QLatin1String("pdf"))
        return Format::Pdf;
    return std::nullopt;
}

std::optional<ExportRequest::Page> ExportRequest::pageNamed(const QString &name)
{
    const QString n = name.toLower();
    if (n == QLatin1String("a4"))
        return Page::A4;
    if (n == QLatin1String("letter"))
        return Page::Letter;
    return std::nullopt;
}
