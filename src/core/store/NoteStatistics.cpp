/*
 * Turns the statistics rows (newest first) into the figures of the statistics view: totals written
 * today, this week and last week, series per day, week, month and year, the most frequent moods,
 * and the writing days with their streaks. Every period is a run of local calendar days turned
 * into millisecond bounds by dayStart, and a row counts in a period when its time lies in the
 * half-open range [start, end). The series build a list of ascending bounds, and bucketTotals
 * finds each row's bucket by binary search. snapshot runs each of them with the same nowMs, so
 * they all agree on which day is today.
 */
#include "store/NoteStatistics.h"

#include "base/DateUtil.h"
#include "store/WritingDays.h"

#include <QDateTime>
#include <QDebug>

#include <algorithm>

namespace {
// A fixed 24 hours, used only by spanDays; the calendar periods come from dayStart instead.
constexpr int64_t kDayMs = 86400000;
}

int64_t NoteStatistics::dayStart(QDate date)
{
    // Local midnight of `date`. Building each bound from a date keeps periods on the local
    // calendar even when a day is not kDayMs long.
    return date.startOfDay(Qt::LocalTime).toMSecsSinceEpoch();
}

QDate NoteStatistics::today(int64_t nowMs)
{
    return QDateTime::fromMSecsSinceEpoch(nowMs, Qt::LocalTime).date();
}

int64_t NoteStatistics::sum(const QList<NoteStatRow> &rows, int64_t start, int64_t end)
{
    // A row timed exactly at `end` belongs to the next period, not this one.
    int64_t total = 0;
    for (const NoteStatRow &r : rows)
        if (r.time >= start && r.time < end)
            total += r.written;
    return total;
}

int NoteStatistics::todayWordCount(const QList<NoteStatRow> &rows, int64_t nowMs)
{
    const QDate d = today(nowMs);
    return int(sum(rows, dayStart(d), dayStart(d.addDays(1))));
}

int NoteStatistics::curWeekWordCount(const QList<NoteStatRow> &rows, int64_t nowMs)
{
    const QDate d = today(nowMs);
    const QDate monday = mondayOf(d);
    const int64_t start = dayStart(monday);
    const int64_t end = dayStart(monday.addDays(7));
    const QString pattern = QStringLiteral("yyyy-MM-dd dddd");
    qInfo().noquote() << "weekday = " + QString::number(d.dayOfWeek());
    qInfo().noquote() << "start = " + DateUtil::format(start, pattern) + "  to = " + DateUtil::format(end, pattern);
    return int(sum(rows, start, end));
}

int NoteStatistics::preWeekWordCount(const QList<NoteStatRow> &rows, int64_t nowMs)
{
    const QDate monday = mondayOf(today(nowMs));
    // The week before this one: from the Monday seven days earlier up to, but not including, this
    // Monday.
    return int(sum(rows, dayStart(monday.addDays(-7)), dayStart(monday)));
}

namespace {

// Totals per bucket and whether any note fell in it; rows outside [front, back) are skipped.
void bucketTotals(const QList<NoteStatRow> &rows, const QList<int64_t> &bounds, QList<int64_t> &totals,
                  QList<bool> &seen)
{
    // n + 1 bounds make n buckets, so fewer than two bounds give no buckets and leave both lists
    // empty.
    const qsizetype n = std::max<qsizetype>(0, bounds.size() - 1);
    totals = QList<int64_t>(n, 0);
    seen = QList<bool>(n, false);
    if (n == 0)
        return;
    for (const NoteStatRow &r : rows) {
        if (r.time < bounds.front() || r.time >= bounds.back())
            continue;
        // With bounds {0, 10, 20}, a time of 10 makes upper_bound return index 2, so k = 1.
        // Because of the range check above, k always lies in 0..n-1.
        const auto k = std::upper_bound(bounds.begin(), bounds.end(), r.time) - bounds.begin() - 1;
        totals[k] += r.written;
        seen[k] = true;
    }
}

// The current bucket ends with today: notes dated later count in no series.
void endToday(QList<int64_t> &bounds, int64_t nowMs)
{
    // Needs at least one bound. The last bound becomes the start of tomorrow, so the current
    // bucket ends with today.
    bounds.last() = NoteStatistics::dayStart(NoteStatistics::today(nowMs).addDays(1));
}

} // namespace

StatSeries NoteStatistics::functionList(const QList<NoteStatRow> &rows, const QList<int64_t> &bounds,
                                        const std::function<QString(int, int64_t)> &label)
{
    QList<int64_t> totals;
    QList<bool> seen;
    bucketTotals(rows, bounds, totals, seen);
    StatSeries out;
    for (int k = 0; k < totals.size(); ++k)
        out.append({label(k, bounds[k]), totals[k]});
    return out;
}

StatSeries NoteStatistics::last30(const QList<NoteStatRow> &rows, int64_t nowMs)
{
    // 29 days back plus today makes 30 days, which takes 31 bounds.
    const QDate first = today(nowMs).addDays(-29);
    QList<int64_t> bounds;
    for (int k = 0; k <= 30; ++k)
        bounds.append(dayStart(first.addDays(k)));
    QList<int64_t> totals;
    QList<bool> seen;
    bucketTotals(rows, bounds, totals, seen);
    StatSeries out;
    for (int k = 0; k < 30; ++k) {
        FunctionInfo<QString, int64_t> entry{first.addDays(k).toString(QStringLiteral("dd")), std::nullopt};
        // A day with no note keeps an empty value. A day whose notes all count 0 shows 0 instead.
        if (seen[k])
            entry.value = totals[k];
        out.append(entry);
    }
    return out;
}

StatSeries NoteStatistics::tenWeeks(const QList<NoteStatRow> &rows, int64_t nowMs)
{
    // The Monday nine weeks before this week's, so the ten weeks end with the current one (63 = 9
    // × 7).
    const QDate first = mondayOf(today(nowMs)).addDays(-63);
    QList<int64_t> bounds;
    for (int k = 0; k <= 10; ++k)
        bounds.append(dayStart(first.addDays(7 * k)));
    endToday(bounds, nowMs);
    return functionList(rows, bounds, [first](int k, int64_t) { return weekLabel(first.addDays(7 * k)); });
}

QString NoteStatistics::weekLabel(QDate monday)
{
    const QString pattern = QStringLiteral("MM/dd");
    return monday.toString(pattern) + QChar(0x2013) + monday.addDays(6).toString(pattern);
}

StatSeries NoteStatistics::twelveMonths(const QList<NoteStatRow> &rows, int64_t nowMs)
{
    const QDate d = today(nowMs);
    // The first day of the month eleven months back, so twelve months end with this one; in month
    // 3 the series starts at month 4 of the previous year.
    const QDate first = QDate(d.year(), d.month(), 1).addMonths(-11);
    QList<int64_t> bounds;
    for (int k = 0; k <= 12; ++k)
        bounds.append(dayStart(first.addMonths(k)));
    endToday(bounds, nowMs);
    return functionList(rows, bounds,
                        [](int, int64_t start) { return DateUtil::getMonth(start) + QStringLiteral("月"); });
}

StatSeries NoteStatistics::years(const QList<NoteStatRow> &rows, int64_t nowMs)
{
    const int year = today(nowMs).year();
    const int64_t end = dayStart(today(nowMs).addDays(1));
    // Rows come newest first: the oldest note is the last one dated up to today.
    int first = year;
    // Walks from the oldest row and skips rows dated after today, which sit at the front of the
    // list.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        if (it->time < end) {
            first = QDateTime::fromMSecsSinceEpoch(it->time, Qt::LocalTime).date().year();
            break;
        }
    }
    // Keeps at most maxYears years ending with this year. With no rows dated up to today, only
    // this year is shown.
    first = std::clamp(first, year - maxYears + 1, year);
    QList<int64_t> bounds;
    // 1 January of each year up to the year after this one; endToday then replaces the last bound.
    for (int y = first; y <= year + 1; ++y)
        bounds.append(dayStart(QDate(y, 1, 1)));
    endToday(bounds, nowMs);
    return functionList(rows, bounds,
                        [](int, int64_t start) { return DateUtil::getYear(start) + QStringLiteral("年"); });
}

MoodCounts NoteStatistics::emoji(const QList<NoteStatRow> &rows, int64_t nowMs, int days)
{
    const QDate d = today(nowMs);
    // `days` is raised to at least 1: 1 means today only, 7 means today and the six days before
    // it.
    const int64_t start = dayStart(d.addDays(1 - std::max(1, days)));
    const int64_t end = dayStart(d.addDays(1));
    MoodCounts counts;
    for (const NoteStatRow &r : rows) {
        if (r.time < start || r.time >= end)
            continue;
        // Moods are counted in the order first met, which is newest first.
        auto it = std::find_if(counts.begin(), counts.end(), [&](const auto &c) { return c.first == r.mood; });
        if (it == counts.end())
            counts.append({r.mood, 1});
        else
            ++it->second;
    }
    return counts;
}

QStringList NoteStatistics::top3(const MoodCounts &counts)
{
    MoodCounts sorted = counts;
    // Stable, so among equal counts the mood met first (the newest) ranks higher.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    QStringList out;
    for (const auto &c : sorted) {
        if (out.size() == 3)
            break;
        out.append(c.first);
    }
    return out;
}

int NoteStatistics::spanDays(int64_t spanMs)
{
    // Whole days, rounded down and at least 1: 36 hours gives 1.
    return int(std::max<int64_t>(1, spanMs / kDayMs));
}

MoodFaces NoteStatistics::topMoods(const QList<NoteStatRow> &rows, int64_t nowMs, int days)
{
    const int64_t start = dayStart(today(nowMs).addDays(1 - std::max(1, days)));
    const int64_t end = dayStart(today(nowMs).addDays(1));
    MoodFaces faces;
    for (const QString &mood : top3(emoji(rows, nowMs, days))) {
        // Rows run newest first, so this finds the newest note with that mood in the same range
        // emoji counted. Its mood level stands for the mood.
        const auto newest = std::find_if(rows.cbegin(), rows.cend(), [&](const NoteStatRow &r) {
            return r.time >= start && r.time < end && r.mood == mood;
        });
        faces.append({mood, newest->moodLevel});
    }
    return faces;
}

StatisticsSnapshot NoteStatistics::snapshot(const QList<NoteStatRow> &rows, int64_t nowMs)
{
    StatisticsSnapshot s;
    s.day = today(nowMs);
    s.today = todayWordCount(rows, nowMs);
    s.currentWeek = curWeekWordCount(rows, nowMs);
    s.previousWeek = preWeekWordCount(rows, nowMs);
    s.days = last30(rows, nowMs);
    s.weeks = tenWeeks(rows, nowMs);
    s.months = twelveMonths(rows, nowMs);
    s.years = years(rows, nowMs);
    // dayOfWeek is 1 on Monday, so the range runs from this week's Monday to today; monthMoods
    // likewise runs from the first of the month.
    s.weekMoods = topMoods(rows, nowMs, s.day.dayOfWeek());
    s.monthMoods = topMoods(rows, nowMs, s.day.day());
    s.writtenDays = WritingDays::collect(rows, s.day);
    const WritingDays::Streaks streaks = WritingDays::streaks(s.writtenDays, s.day);
    s.currentStreak = streaks.current;
    s.longestStreak = streaks.longest;
    return s;
}
