#include "weather/WeatherSettings.h"

#include "BuildConfig.h"
#include "base/AppConfig.h"
#include "prefs/Box.h"
#include "prefs/BoxValue.h"
#include "prefs/NoteHive.h"

QString WeatherSettings::serviceUrl()
{
    return AppConfig::value("ORVALEN_WEATHER_URL", ORVALEN_DEFAULT_WEATHER_URL);
}

QString WeatherSettings::defaultPlace(NoteHive &hive)
{
    // Anything but a text (a value some other version wrote) counts as no default place: a new
    // note must never fail over it.
    const auto stored = hive.getSettingBox().get(placeKey);
    if (!stored || stored->kind() != BoxValue::Kind::Text)
        return QString();
    return stored->toText().trimmed();
}

void WeatherSettings::putDefaultPlace(NoteHive &hive, const QString &place)
{
    const QString trimmed = place.trimmed();
    if (trimmed.isEmpty())
        hive.getSettingBox().deleteKey(placeKey);
    else
        hive.getSettingBox().put(placeKey, BoxValue::text(trimmed));
}
