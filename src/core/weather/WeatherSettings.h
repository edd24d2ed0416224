#pragma once

#include <QString>

class NoteHive;

// The weather look-up's settings: the service's base URL (fixed at build time as
// ORVALEN_WEATHER_URL, overridden by the environment variable of the same name; empty means no
// service) and the default place of new notes, kept in the "setting" box.
class WeatherSettings final
{
public:
    static QString serviceUrl();

    // The default place, or an empty text when none is set (or the stored value is not a text).
    static QString defaultPlace(NoteHive &hive);
    // Stores the place trimmed; an empty text removes the default.
    static void putDefaultPlace(NoteHive &hive, const QString &place);

    static inline const QString placeKey = QStringLiteral("weatherDefaultPlace");
};
