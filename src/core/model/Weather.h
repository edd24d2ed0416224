#pragma once

#include "model/FunctionInfo.h"

#include <QList>
#include <QString>

using WeatherInfo = FunctionInfo2<int, int>;

// The weather table: a weather code (0 none, 1 sunny, 4 rain, 5 snow, 8 wind, 9 thunder) with a
// level (0 low, 1 middle, 2 high), and the icon that shows them.
class Weather final
{
public:
    Weather();
    Q_DISABLE_COPY_MOVE(Weather)

    const QList<WeatherInfo> &getWeatherList() const { return m_list; }
    // The icon of (weather, level); a known weather with a level outside the table gets that
    // weather's last entry, anything else the sunny icon.
    QString getWeather(int weather, int level) const;

private:
    QList<WeatherInfo> m_list;
};
