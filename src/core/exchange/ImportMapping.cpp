/*
 * Maps weather and mood words from other diaries to this diary's codes through two tables, each
 * built once on first use. Table keys and looked-up words pass through the same normalisation, so
 * "Light_Rain" and "light-rain night" both find "light rain". Each table is filled first from
 * fixed word lists and then from the names the pickers show. Because QHash::insert replaces an
 * existing key, a picker name equal to a listed word takes the picker's code.
 */
#include "exchange/ImportMapping.h"

#include "model/AssetImages.h"
#include "model/Emoji.h"
#include "model/Weather.h"

#include <QHash>
#include <QRegularExpression>

namespace {

using ImportMapping::MoodCode;
using ImportMapping::WeatherCode;

QString normalised(const QString &word)
{
    // Each run of whitespace, underscores or hyphens becomes a single space.
    static const QRegularExpression separators(QStringLiteral("[\\s_-]+"));
    // A leading space is required, so a word that is only "day" or "night" stays as it is.
    static const QRegularExpression timeOfDay(QStringLiteral(" (night|day)$"));
    // Lowercasing, collapsing and trimming happen before the suffix removal, so
    // "Partly-Cloudy-Night " becomes "partly cloudy night" and then "partly cloudy".
    QString w = word.toLower().replace(separators, QStringLiteral(" ")).trimmed();
    w.remove(timeOfDay);
    return w;
}

// Clouds, fog, haze, sleet and hail are not here: the weather table has no picture for them.
const QHash<QString, WeatherCode> &weatherWords()
{
    // The lambda runs once, on the first call; C++ guarantees that this static initialisation is
    // thread-safe.
    static const QHash<QString, WeatherCode> words = [] {
        QHash<QString, WeatherCode> w;
        // Names are normalised as they are inserted, so they match normalised lookups. When the
        // same name appears twice, the later insert wins.
        const auto add = [&w](std::initializer_list<const char16_t *> names, int code, int level) {
            for (const char16_t *name : names)
                w.insert(normalised(QString::fromUtf16(name)), {code, level});
        };
        add({u"clear", u"sunny", u"fair", u"mostly clear", u"mostly sunny", u"hot", u"晴天", u"晴朗"}, 1, 0);
        add({u"drizzle", u"light rain", u"showers", u"scattered showers", u"rain showers", u"freezing drizzle", u"阵雨",
             u"毛毛雨"},
            4, 0);
        add({u"rain", u"moderate rain", u"freezing rain", u"雨", u"下雨"}, 4, 1);
        add({u"heavy rain", u"downpour", u"暴雨"}, 4, 2);
        add({u"snow", u"light snow", u"flurries", u"snow showers", u"snow flurries", u"雪", u"下雪", u"中雪"}, 5, 0);
        add({u"heavy snow", u"blizzard", u"暴雪"}, 5, 2);
        add({u"wind", u"windy", u"breezy", u"风"}, 8, 1);
        add({u"strong wind", u"gale", u"tornado", u"hurricane", u"tropical storm", u"狂风", u"台风"}, 8, 2);
        add({u"thunderstorm", u"thunderstorms", u"tstorms", u"thunder", u"lightning", u"scattered thunderstorms",
             u"雷雨"},
            9, 0);
        add({u"severe thunderstorm", u"severe thunderstorms", u"heavy thunderstorm"}, 9, 2);
        // The names the weather picker shows ("晴", "小雨" … "雷暴").
        for (const WeatherInfo &info : AssetImages::weather().getWeatherList()) {
            // A nameless picker entry adds no key.
            if (!info.name.isEmpty())
                w.insert(normalised(info.name), {info.code, info.level});
        }
        return w;
    }();
    return words;
}

const QHash<QString, MoodCode> &moodWords()
{
    static const QHash<QString, MoodCode> words = [] {
        QHash<QString, MoodCode> m;
        // The mood is prefixed with "MOOD_", so add(..., "HAPPY", "HIGH") stores {"MOOD_HAPPY",
        // "HIGH"}.
        const auto add = [&m](std::initializer_list<const char16_t *> names, const char *mood, const char *level) {
            for (const char16_t *name : names)
                m.insert(normalised(QString::fromUtf16(name)),
                         {QStringLiteral("MOOD_") + QLatin1String(mood), QLatin1String(level)});
        };
        add({u"ecstatic", u"elated", u"excited", u"thrilled", u"amazing", u"awesome", u"great", u"超开心"}, "HAPPY",
            "HIGH");
        add({u"happy", u"glad", u"joyful", u"good", u"高兴", u"快乐"}, "HAPPY", "MID");
        add({u"content", u"pleased", u"fine", u"ok", u"okay", u"relaxed", u"calm", u"平静"}, "HAPPY", "LOW");
        add({u"furious", u"enraged", u"livid", u"愤怒"}, "ANGRY", "HIGH");
        add({u"angry", u"mad"}, "ANGRY", "MID");
        add({u"annoyed", u"irritated", u"frustrated", u"烦躁"}, "ANGRY", "LOW");
        add({u"depressed", u"miserable"}, "GLOOMY", "HIGH");
        add({u"gloomy", u"bored", u"无聊"}, "GLOOMY", "MID");
        add({u"meh", u"blah", u"dull"}, "GLOOMY", "LOW");
        add({u"devastated", u"heartbroken", u"crying"}, "SAD", "HIGH");
        add({u"sad", u"upset", u"unhappy", u"伤心"}, "SAD", "MID");
        add({u"down", u"disappointed", u"lonely", u"低落"}, "SAD", "LOW");
        // The names the mood picker shows ("狂喜", "开心" … "失落").
        for (const EmojiInfo &info : AssetImages::emoji().getEmojiList()) {
            if (!info.name.isEmpty())
                m.insert(normalised(info.name), {info.code, info.level});
        }
        return m;
    }();
    return words;
}

} // namespace

std::optional<WeatherCode> ImportMapping::weatherFromWord(const QString &word)
{
    // weatherWords returns the same static table on each call, so comparing its iterators across
    // the two calls is valid.
    const auto it = weatherWords().constFind(normalised(word));
    if (it == weatherWords().constEnd())
        return std::nullopt;
    return *it;
}

std::optional<MoodCode> ImportMapping::moodFromWord(const QString &word)
{
    const auto it = moodWords().constFind(normalised(word));
    if (it == moodWords().constEnd())
        return std::nullopt;
    return *it;
}
