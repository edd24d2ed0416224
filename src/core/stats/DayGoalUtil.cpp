/*
 * Parses and applies the daily writing goal: parse accepts only plain digits within the goal
 * range, effective falls back to the default for unset goals, and percentage measures today's
 * count against the goal.
 */
#include "stats/DayGoalUtil.h"

#include <algorithm>
#include <limits>

std::optional<int> DayGoalUtil::parse(const QString &text)
{
    const QString digits = text.trimmed();
    // Seven digits hold every accepted goal; longer runs (leading zeros aside) are refused below.
    if (digits.isEmpty() || digits.size() > 16)
        return std::nullopt;
    // At most 16 digits keep the value below the int64_t limit, so the accumulation cannot
    // overflow.
    int64_t value = 0;
    for (QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    if (value < minGoal || value > maxGoal)
        return std::nullopt;
    return int(value);
}

int DayGoalUtil::effective(int stored)
{
    // Zero or negative stored values mean "unset" and map to the default goal.
    return stored > 0 ? stored : defaultGoal;
}

int DayGoalUtil::percentage(int64_t today, int goal)
{
    // Integer division truncates: 999 of a goal of 1000 gives 99, not 100.
    const int64_t p = today * 100 / effective(goal);
    // The result is clamped into int, so a very large count does not wrap.
    return int(std::clamp<int64_t>(p, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
