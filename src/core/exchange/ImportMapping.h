#pragma once

#include <QString>

#include <optional>

// The words of other diaries that name a weather or a mood this diary has. Every word is compared
// without case, with "-", "_" and runs of spaces alike, and with a trailing "night" or "day" left off
// ("partly-cloudy-night" is "partly cloudy"). A word the tables do not hold maps to nothing; the
// readers then keep it as text. The tables are listed in the README ("从其他日记导入时的对应").
namespace ImportMapping {

struct WeatherCode
{
    int code = 0;  // 1 sunny, 4 rain, 5 snow, 8 wind, 9 thunder
    int level = 0; // 0 low, 1 middle, 2 high
    bool operator==(const WeatherCode &) const = default;
};
struct MoodCode
{
    QString mood;  // "MOOD_HAPPY", "MOOD_ANGRY", "MOOD_GLOOMY", "MOOD_SAD"
    QString level; // "HIGH", "MID", "LOW"
    bool operator==(const MoodCode &) const = default;
};

std::optional<WeatherCode> weatherFromWord(const QString &word);
std::optional<MoodCode> moodFromWord(const QString &word);

// Imported entries that name no mood or weather get these: the diary's "not set" values.
inline const QString noMood = QStringLiteral("MOOD_UNKNOWN");
inline const QString noMoodLevel = QStringLiteral("LOW");
constexpr int noWeather = 0;

} // namespace ImportMapping
