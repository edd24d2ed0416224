#pragma once

#include "model/Note.h"

#include <QDate>
#include <QList>
#include <QString>

#include <cstdint>

// "那年今日": the live notes written on today's month and day in earlier years, by local time. A note
// of Feb 29 comes back only on Feb 29; a note dated later than today never does.
namespace OnThisDay {

// One local day of an earlier year with today's month and day: [start, end) in milliseconds.
struct Day
{
    int yearsAgo = 0;
    int64_t start = 0;
    int64_t end = 0;
    bool operator==(const Day &) const = default;
};

// The days from last year back to `firstYear`, the most recent first (years without such a day,
// Feb 29 outside leap years, are left out).
QList<Day> earlierDays(QDate today, int firstYear);

// How many years before `today` the local day of `time` lies on today's month and day; 0 when it
// does not (another day, this year, a later year).
int yearsAgo(int64_t time, QDate today);

// The memories among `notes`: live notes for which yearsAgo() is set, the most recent year first
// and, within a year, the newest note first.
QList<Note> pick(const QList<Note> &notes, QDate today);

// The line that offers a memory, "1 年前的今天 · 标题"; a note without a title shows its text's
// first words instead.
QString lineText(const Note &note, QDate today);

} // namespace OnThisDay
