#pragma once

#include <QDate>

#include <cstdint>

// Moving a note to another day.
class EditorDateUtil final
{
public:
    // The instant on local calendar date `day` at the local time of day of `timeMs`.
    // A time of day that does not exist on that day (a daylight-saving gap) moves forward.
    static int64_t moveToDate(int64_t timeMs, QDate day);
    // The days the calendar offers.
    static QDate firstDay() { return QDate(2010, 10, 16); }
    static QDate lastDay() { return QDate(2030, 3, 14); }
};
