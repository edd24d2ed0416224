#pragma once

#include <QDate>
#include <QList>
#include <QMap>
#include <QPoint>

#include <cstdint>
#include <optional>

struct NoteStatRow;

// The days on which the user wrote: the streaks and the year heat map of the statistics page.
// A day is a local calendar day however long it is (23 or 25 hours where the clocks change).
class WritingDays final
{
public:
    // The shades of the heat map: 0 for a day without notes, then 1 to 4 by the day's characters.
    static constexpr int levels = 5;
    // The least characters of a day for shades 2, 3 and 4.
    static constexpr int64_t levelFloors[] = {200, 500, 1000};

    struct Streaks
    {
        int current = 0; // the run of days ending today, or yesterday while today has no note yet
        int longest = 0;

        bool operator==(const Streaks &) const = default;
    };

    // Every local day from the first note to `today` that holds a live note, with the WritingCount of
    // its notes (0 for a day of empty notes). Notes dated after `today` are left out.
    static QMap<QDate, int64_t> collect(const QList<NoteStatRow> &rows, QDate today);
    static Streaks streaks(const QMap<QDate, int64_t> &days, QDate today);

    // The shade of a day: 0 without notes, otherwise 1 to 4.
    static int level(std::optional<int64_t> written);
    // Where a day sits in its year's heat map: the column is the week (weeks start on Monday, the
    // first column holds 1 January), the row the weekday (0 Monday … 6 Sunday).
    static QPoint cell(QDate day);
    // The columns of a year's heat map (53 or 54).
    static int columns(int year) { return cell(QDate(year, 12, 31)).x() + 1; }
    // The day at a cell of `year`'s map; invalid outside the year.
    static QDate dayAt(int year, QPoint cell);
};
