/*
 * Implements the stats command. It takes one statistics snapshot from the note store and prints it
 * either as a single JSON object or as labelled lines. The two helpers render each series of the
 * snapshot (days, weeks, months, years) in the matching form, keeping the order of its entries.
 */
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
        // An entry without a value becomes JSON null rather than 0, so a missing value stays
        // distinct from zero.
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
    // Both output forms read this one snapshot.
    const StatisticsSnapshot s = dao.getStatisticsSnapshot().result();

    if (parser.isSet(QStringLiteral("json"))) {
        Json j = Json::object();
        j["today"] = s.today;
        j["currentWeek"] = s.currentWeek;
        j["previousWeek"] = s.previousWeek;
        Json top = Json::array();
        // Only each MoodFace's mood text is kept, in the snapshot's order.
        for (const MoodFace &m : s.monthMoods)
            top.push_back(toStd(m.mood));
        j["topMoods"] = top;
        j["currentStreak"] = s.currentStreak;
        j["longestStreak"] = s.longestStreak;
        j["days"] = seriesJson(s.days);
        j["weeks"] = seriesJson(s.weeks);
        j["months"] = seriesJson(s.months);
        j["years"] = seriesJson(s.years);
        out(fromStd(j.dump()));
        return 0;
    }
    out(QStringLiteral("Today:          %1").arg(s.today));
    out(QStringLiteral("This week:      %1").arg(s.currentWeek));
    out(QStringLiteral("Previous week:  %1").arg(s.previousWeek));
    QStringList top;
    for (const MoodFace &m : s.monthMoods)
        top << m.mood;
    // An empty mood list prints "-", matching a missing series value.
    out(QStringLiteral("Top moods:      %1").arg(top.isEmpty() ? QStringLiteral("-") : top.join(QStringLiteral(", "))));
    out(QStringLiteral("Current streak: %1").arg(s.currentStreak));
    out(QStringLiteral("Longest streak: %1").arg(s.longestStreak));
    out(QStringLiteral("Days:           %1").arg(seriesLine(s.days)));
    out(QStringLiteral("Weeks:          %1").arg(seriesLine(s.weeks)));
    out(QStringLiteral("Months:         %1").arg(seriesLine(s.months)));
    out(QStringLiteral("Years:          %1").arg(seriesLine(s.years)));
    return 0;
}

} // namespace CliCommands
