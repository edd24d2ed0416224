#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// The day goal of the statistics page: what the goal dialog accepts and what a stored goal means.
class DayGoalUtil final
{
public:
    static constexpr int defaultGoal = 5000;
    static constexpr int minGoal = 1;
    static constexpr int maxGoal = 1000000;

    // A whole number from 1 to 1,000,000 written in ASCII digits (blanks around it allowed);
    // nothing for any other text.
    static std::optional<int> parse(const QString &text);
    // The goal to show and divide by: a stored goal of 0 or less counts as the default.
    static int effective(int stored);
    // today × 100 / goal with the fraction dropped; `goal` is first made effective.
    static int percentage(int64_t today, int goal);
};
