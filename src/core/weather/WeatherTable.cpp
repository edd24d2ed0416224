/*
 * Turns a service code and an optional wind speed into a weather entry. Dry skies can become wind
 * first, and the switch then maps each known code to a weather and level, whose icon comes from
 * the shared asset table.
 */
#include "weather/WeatherTable.h"

#include "model/AssetImages.h"

namespace {

WeatherTable::Result mapped(int code, int level)
{
    WeatherInfo info;
    info.icon = AssetImages::weather().getWeather(code, level);
    info.code = code;
    info.level = level;
    return {WeatherTable::Kind::Mapped, info};
}

} // namespace

WeatherTable::Result WeatherTable::fromService(int serviceCode, std::optional<double> windKmh)
{
    // Fog counts as dry, so strong wind on a foggy day gives a wind entry even though fog alone is
    // Unmapped. Example: code 2 at 50 km/h gives (8, 1), at 70 km/h (8, 2); code 61 at 70 km/h
    // stays rain (4, 0).
    const bool dry = (serviceCode >= 0 && serviceCode <= 3) || serviceCode == 45 || serviceCode == 48;
    if (dry && windKmh && *windKmh >= galeKmh)
        return mapped(8, 2);
    if (dry && windKmh && *windKmh >= strongBreezeKmh)
        return mapped(8, 1);
    switch (serviceCode) {
    case 0:
    case 1:
    case 2:
    case 3:
        return mapped(1, 0);
    case 45:
    case 48:
        return {Kind::Unmapped, {}};
    case 51:
    case 53:
    case 55:
    case 56:
    case 57:
    case 61:
    case 66:
    case 80:
        return mapped(4, 0);
    case 63:
    case 81:
        return mapped(4, 1);
    case 65:
    case 67:
    case 82:
        return mapped(4, 2);
    case 71:
    case 73:
    case 77:
    case 85:
        return mapped(5, 0);
    case 75:
    case 86:
        return mapped(5, 2);
    case 95:
        return mapped(9, 0);
    case 96:
    case 99:
        return mapped(9, 2);
    default:
        return {Kind::Unknown, {}};
    }
}
