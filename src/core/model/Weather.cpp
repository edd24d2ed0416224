/*
 * Holds a fixed table of weather codes, levels, icon paths and labels. It picks an icon for a code
 * and level by scanning that table in two passes.
 */
#include "model/Weather.h"

namespace {
QString icon(const char *name)
{
    return QStringLiteral("assets/images/ic_weather_%1.svg").arg(QLatin1String(name));
}
} // namespace

Weather::Weather()
    : m_list{
          {icon("sunny_low"), 1, 0, QStringLiteral("晴")},
          {icon("rain_high"), 4, 2, QStringLiteral("大雨")},
          {icon("rain_mid"), 4, 1, QStringLiteral("中雨")},
          {icon("rain_low"), 4, 0, QStringLiteral("小雨")},
          {icon("snow_low"), 5, 0, QStringLiteral("小雪")},
          {icon("snow_high"), 5, 2, QStringLiteral("大雪")},
          {icon("windy_high"), 8, 2, QStringLiteral("大风")},
          {icon("windy_mid"), 8, 1, QStringLiteral("有风")},
          {icon("lightning_high"), 9, 2, QStringLiteral("雷暴")},
          {icon("lightning_low"), 9, 0, QStringLiteral("雷阵雨")},
          {icon("sunny_low"), 0, 0},
      }
{
}

QString Weather::getWeather(int weather, int level) const
{
    // The default has code 0, so after the exact pass it also signals "no exact match" for the
    // fallback pass.
    WeatherInfo result{icon("sunny_low"), 0, 0};
    for (const WeatherInfo &w : m_list) {
        if (w.code == weather && w.level == level)
            result = w;
    }
    // In the fallback pass the last row with the same code wins. For example, (4, 5) matches no
    // row and gets rain_low, the last rain row.
    if (result.code == 0) {
        for (const WeatherInfo &w : m_list) {
            if (w.code == weather)
                result = w;
        }
    }
    return result.icon;
}
