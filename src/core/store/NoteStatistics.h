#pragma once

#include "model/FunctionInfo.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// What the statistics need of one live note: its time, the UTF-16 lengths of content and title, its
// mood, and how much of it is the user's writing (WritingCount of title and content).
struct NoteStatRow
{
    int64_t id;
    int64_t time;
    int contentLength;
    int titleLength;
    QString mood;
    QString moodLevel;
    int written = 0;
};

using StatSeries = QList<FunctionInfo<QString, int64_t>>;
using MoodCounts = QList<QPair<QString, int>>;

// A mood of the mood card and the level it was last written with, which picks its face.
struct MoodFace
{
    QString mood;
    QString level;

    bool operator==(const MoodFace &) const = default;
};
using MoodFaces = QList<MoodFace>;

// Every figure the statistics page and the `stats` command show, taken from one read of the live notes.
// Every count is the WritingCount of the notes' titles and texts.
struct StatisticsSnapshot
{
    QDate day;                        // the local day the figures end with
    int today = 0;                    // today's notes
    int currentWeek = 0;              // this week, Monday to Sunday
    int previousWeek = 0;             // the seven days before it
    StatSeries days;                  // the 30 dates ending today
    StatSeries weeks;                 // the 10 weeks ending with this one
    StatSeries months;                // the 12 months ending with this one
    StatSeries years;                 // the years from the first with notes to this one
    MoodFaces weekMoods;              // the top three moods from this Monday to today
    MoodFaces monthMoods;             // the top three moods from the first of this month to today
    int currentStreak = 0;            // days in a row written, ending today (or yesterday while today has no note)
    int longestStreak = 0;            // the longest such run
    QMap<QDate, int64_t> writtenDays; // each day up to today with live notes, and its count
};

// The writing statistics, computed from live notes sorted newest first. Every window is made of
// whole local calendar days (a day that daylight saving shortens or lengthens is still one day);
// a window includes its start and excludes its end. The series end with today: a note dated
// later than today counts in none of them. Every figure adds up the rows' `written`.
class NoteStatistics final
{
public:
    // The years chart goes back at most this far (a note dated in a distant year).
    static constexpr int maxYears = 100;

    // The first instant of a local date, in milliseconds.
    static int64_t dayStart(QDate date);
    static QDate today(int64_t nowMs);
    static QDate mondayOf(QDate date) { return date.addDays(1 - date.dayOfWeek()); }

    // The writing of the notes in [start, end).
    static int64_t sum(const QList<NoteStatRow> &rows, int64_t start, int64_t end);

    // The writing of today's notes.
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
    // The 10 Monday-based weeks ending with this one, each labelled by its Monday and Sunday, "06/10–06/16".
    static StatSeries tenWeeks(const QList<NoteStatRow> &rows, int64_t nowMs);
    static QString weekLabel(QDate monday);
    // The 12 calendar months ending with this one, "<month>月".
    static StatSeries twelveMonths(const QList<NoteStatRow> &rows, int64_t nowMs);
    // The calendar years from the first with a note up to this one (this one alone in an empty
    // diary; at most `maxYears`), "<year>年".
    static StatSeries years(const QList<NoteStatRow> &rows, int64_t nowMs);

    // Notes per mood over the `days` local days ending today, in the order first met walking newest first.
    static MoodCounts emoji(const QList<NoteStatRow> &rows, int64_t nowMs, int days);
    // At most three moods, most frequent first; equal counts keep their first-met order.
    static QStringList top3(const MoodCounts &counts);
    // The top three moods of the `days` local days ending today, each with the level of its newest note.
    static MoodFaces topMoods(const QList<NoteStatRow> &rows, int64_t nowMs, int days);
    // A span in milliseconds as a number of whole days (at least one).
    static int spanDays(int64_t spanMs);

    // Every figure of the snapshot, each as its own function above gives it.
    static StatisticsSnapshot snapshot(const QList<NoteStatRow> &rows, int64_t nowMs);
};
