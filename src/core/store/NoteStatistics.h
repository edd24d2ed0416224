#pragma once

#include "model/FunctionInfo.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// What the statistics need of one live note: its time, the UTF-16 lengths of content and title, its mood.
struct NoteStatRow
{
    int64_t id;
    int64_t time;
    int contentLength;
    int titleLength;
    QString mood;
};

using StatSeries = QList<FunctionInfo<QString, int64_t>>;
using MoodCounts = QList<QPair<QString, int>>;

// Every figure the statistics page and the `stats` command show, taken from one read of the live notes.
struct StatisticsSnapshot
{
    int today = 0;          // content and title units of today's notes
    int currentWeek = 0;    // content units of this week
    int previousWeek = 0;   // content units of the seven days before it
    StatSeries days;        // the 30 dates ending today
    StatSeries weeks;       // the 10 weeks ending with this one
    StatSeries months;      // the 12 months ending with this one
    StatSeries years;       // the 10 years ending with this one
    QStringList weekMoods;  // the top three moods from this Monday to today
    QStringList monthMoods; // the top three moods of the 30 days ending today
};

// The writing statistics, computed from live notes sorted newest first. Every window is made of
// whole local calendar days (a day that daylight saving shortens or lengthens is still one day);
// a window includes its start and excludes its end. The series end with today: a note dated
// later than today counts in none of them.
class NoteStatistics final
{
public:
    // The days of the month's mood count: the 30 ending today.
    static constexpr int monthDays = 30;

    // The first instant of a local date, in milliseconds.
    static int64_t dayStart(QDate date);
    static QDate today(int64_t nowMs);
    static QDate mondayOf(QDate date) { return date.addDays(1 - date.dayOfWeek()); }

    // Content lengths of the notes in [start, end); titles are added when `withTitles` is set.
    static int64_t sum(const QList<NoteStatRow> &rows, int64_t start, int64_t end, bool withTitles = false);

    // Content and title lengths of today's notes.
    static int todayWordCount(const QList<NoteStatRow> &rows, int64_t nowMs);
    // This week: this Monday's midnight up to next Monday's. Writes "weekday = " and "start = … to = …".
    static int curWeekWordCount(const QList<NoteStatRow> &rows, int64_t nowMs);
    // The seven days before this week.
    static int preWeekWordCount(const QList<NoteStatRow> &rows, int64_t nowMs);

    // One entry per bucket [bounds[k], bounds[k+1]), oldest first, keyed by `label(k, bounds[k])`;
    // 0 for a bucket without notes.
    static StatSeries functionList(const QList<NoteStatRow> &rows, const QList<int64_t> &bounds,
                                   const std::function<QString(int, int64_t)> &label);
    // The 30 dates ending today, labelled "dd"; no value for a date without notes.
    static StatSeries last30(const QList<NoteStatRow> &rows, int64_t nowMs);
    // The 10 Monday-based weeks ending with this one, "第1周" … "第10周".
    static StatSeries tenWeeks(const QList<NoteStatRow> &rows, int64_t nowMs);
    // The 12 calendar months ending with this one, "<month>月".
    static StatSeries twelveMonths(const QList<NoteStatRow> &rows, int64_t nowMs);
    // The 10 calendar years ending with this one, "<year>年".
    static StatSeries tenYears(const QList<NoteStatRow> &rows, int64_t nowMs);

    // Notes per mood over the `days` local days ending today, in the order first met walking newest first.
    static MoodCounts emoji(const QList<NoteStatRow> &rows, int64_t nowMs, int days);
    // At most three moods, most frequent first; equal counts keep their first-met order.
    static QStringList top3(const MoodCounts &counts);
    // A span in milliseconds as a number of whole days (at least one).
    static int spanDays(int64_t spanMs);

    // Every figure of the snapshot, each as its own function above gives it.
    static StatisticsSnapshot snapshot(const QList<NoteStatRow> &rows, int64_t nowMs);
};
