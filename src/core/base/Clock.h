#pragma once

#include <QDateTime>

#include <cstdint>
#include <functional>

// The source of "now" for the whole application. Tests pin it with setFixed().
class Clock final
{
public:
    static int64_t nowMs();
    static QDateTime now() { return QDateTime::fromMSecsSinceEpoch(nowMs()); }

    // Pins the clock at a fixed instant (advancing by one millisecond per reading when
    // `ticking` is set, so consecutive ids differ), or restores the system clock with reset().
    static void setFixed(int64_t ms, bool ticking = false);
    static void reset();
};
