/*
 * Serves the time in milliseconds from the system clock, or from a pinned value that tests set and
 * clear.
 */
#include "base/Clock.h"

#include <atomic>

namespace {
std::atomic<bool> g_fixed{false};
std::atomic<bool> g_ticking{false};
std::atomic<int64_t> g_value{0};
} // namespace

int64_t Clock::nowMs()
{
    if (!g_fixed.load())
        return QDateTime::currentMSecsSinceEpoch();
    if (g_ticking.load())
        return g_value.fetch_add(1);
    return g_value.load();
}

void Clock::setFixed(int64_t ms, bool ticking)
{
    g_value.store(ms);
    g_ticking.store(ticking);
    // Stored last, so a reader that sees the clock fixed also sees the new value.
    g_fixed.store(true);
}

void Clock::reset()
{
    g_fixed.store(false);
}
