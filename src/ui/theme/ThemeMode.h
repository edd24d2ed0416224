#pragma once

#include <optional>

// The look the user chose; the numbers are the ones stored in the "setting" box and accepted by
// "--theme". They never change.
enum class ThemeMode : int {
    Light = 0,
    Night = 1,
    System = 2, // light or night after the system's own look
};

// The mode numbered `number`, or none for a number that names no mode.
inline std::optional<ThemeMode> themeModeFromNumber(int number)
{
    if (number < int(ThemeMode::Light) || number > int(ThemeMode::System))
        return std::nullopt;
    return ThemeMode(number);
}
