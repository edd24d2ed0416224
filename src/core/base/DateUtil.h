#pragma once

#include <QString>

#include <cstdint>

// Date texts of a time in milliseconds since the Unix epoch, in local time.
class DateUtil final
{
public:
    static QString getTimeText(int64_t ms); // "yyyy/MM/dd"
    static QString getMonth(int64_t ms);    // "1" … "12"
    static QString getYear(int64_t ms);     // "yyyy"
    static QString format(int64_t ms, const QString &pattern);
};
