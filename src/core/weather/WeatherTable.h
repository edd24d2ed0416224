#pragma once

#include "model/Weather.h"

#include <optional>

// How the weather service's answer becomes one of the note's weather entries. The service
// reports the sky as a WMO weather interpretation code ("weather_code") and, optionally, the
// wind speed in km/h ("wind_speed"):
//
// | service code            | meaning                                   | weather | level |
// |-------------------------|-------------------------------------------|---------|-------|
// | 0, 1, 2, 3              | clear to overcast (the table has no cloud) | 1 sunny | 0     |
// | 45, 48                  | fog                                       | none: the note keeps its weather |
// | 51, 53, 55, 56, 57      | drizzle, freezing drizzle                 | 4 rain  | 0     |
// | 61, 66, 80              | slight rain, freezing rain, showers       | 4 rain  | 0     |
// | 63, 81                  | moderate rain, moderate showers           | 4 rain  | 1     |
// | 65, 67, 82              | heavy rain, heavy freezing rain, violent showers | 4 rain | 2 |
// | 71, 73, 77, 85          | slight or moderate snow, grains, showers  | 5 snow  | 0     |
// | 75, 86                  | heavy snow, heavy snow showers            | 5 snow  | 2     |
// | 95                      | thunderstorm                              | 9 thunder | 0   |
// | 96, 99                  | thunderstorm with hail                    | 9 thunder | 2   |
// | any other               | unknown: the note keeps its weather       |         |       |
//
// Wind replaces a dry sky (codes 0–3, 45, 48) from 39 km/h on (a strong breeze): 8 wind at level
// 1, and at level 2 from 62 km/h (a gale). Rain, snow and thunder are never replaced by wind.
class WeatherTable final
{
public:
    enum class Kind { Mapped, Unmapped, Unknown };
    struct Result
    {
        Kind kind = Kind::Unknown;
        WeatherInfo weather{}; // the entry to store when `kind` is Mapped
    };

    static Result fromService(int serviceCode, std::optional<double> windKmh);

    static constexpr double strongBreezeKmh = 39.0;
    static constexpr double galeKmh = 62.0;
};
