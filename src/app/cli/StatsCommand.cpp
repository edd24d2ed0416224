#include "cli/CliCommands.h"

#include "app/AppContext.h"

#include "model/Json.h"
#include "store/AppDB.h"

namespace CliCommands {

namespace {

Json seriesJson(const StatSeries &series)
{
    Json array = Json::array();
    for (const auto &entry : series) {
        Json item = Json::object();
        item["label"] = toStd(entry.key);
        item["value"] = entry.value ? Json(*entry.value) : Json(nullptr);
        array.push_back(item);
    }
    return array;
}

QString seriesLine(const StatSeries &series)
{
    QStringList parts;
    for (const auto &entry : series)
        parts << entry.key + QLatin1Char(' ') + (entry.value ? QString::number(*entry.value) : QStringLiteral("-"));
    return parts.join(QStringLiteral(", "));
}

constexpr int64_t kThirtyDaysMs = 2592000000;

} // namespace

int stats(AppContext &ctx, const QStringList &args)
{
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("json"), QStringLiteral("Print one JSON object.")});
    if (!parser.parse(QStringList{QStringLiteral("stats")} + args)) {
        err(parser.errorText());
        return 2;
    }
    if (!parser.positionalArguments().isEmpty()) {
        err(QStringLiteral("stats takes no arguments"));
        return 2;
    }
    NoteDao &dao = ctx.notes();
    auto today = dao.getTodayWordCount();
    auto current = dao.getCurWeekWordCount();
    auto previous = dao.getPreWeekWordCount();
    auto moods = dao.getTop3Emoji(kThirtyDaysMs);
    auto days = dao.getLast30WordCount();
    auto weeks = dao.get10Week();
    auto months = dao.get12Month();
    auto years = dao.get10Year();

    if (parser.isSet(QStringLiteral("json"))) {
        Json j = Json::object();
        j["today"] = today.result();
        j["currentWeek"] = current.result();
        j["previousWeek"] = previous.result();
        Json top = Json::array();
        for (const QString &m : moods.result())
            top.push_back(toStd(m));
        j["topMoods"] = top;
        j["days"] = seriesJson(days.result());
        j["weeks"] = seriesJson(weeks.result());
        j["months"] = seriesJson(months.result());
        j["years"] = seriesJson(years.result());
        out(fromStd(j.dump()));
        return 0;
    }
    out(QStringLiteral("Today:          %1").arg(today.result()));
    out(QStringLiteral("This week:      %1").arg(current.result()));
    out(QStringLiteral("Previous week:  %1").arg(previous.result()));
    const QStringList top = moods.result();
    out(QStringLiteral("Top moods:      %1").arg(top.isEmpty() ? QStringLiteral("-") : top.join(QStringLiteral(", "))));
    out(QStringLiteral("Days:           %1").arg(seriesLine(days.result())));
    out(QStringLiteral("Weeks:          %1").arg(seriesLine(weeks.result())));
    out(QStringLiteral("Months:         %1").arg(seriesLine(months.result())));
    out(QStringLiteral("Years:          %1").arg(seriesLine(years.result())));
    return 0;
}

} // namespace CliCommands
