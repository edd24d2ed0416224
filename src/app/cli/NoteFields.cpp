/*
 * Reads the note-field options of the writing commands into optional members and checks them
 * against the mood and weather tables and the diary's categories. read fills only the options that
 * were set and stops at the first refused value, with a message that lists the accepted choices.
 * isEmpty tells whether any option was set, and applyTo copies only the set ones onto a note. The
 * mood and weather parsers accept either a display name or a stored code with an optional level.
 */
#include "cli/NoteFields.h"

#include "model/Emoji.h"
#include "model/Weather.h"

#include <QDateTime>
#include <QRegularExpression>

namespace CliCommands {

namespace {

// The option names are shared by addOptions and read, so the two stay in step.
const QString kTitle = QStringLiteral("title");
const QString kDate = QStringLiteral("date");
const QString kMood = QStringLiteral("mood");
const QString kWeather = QStringLiteral("weather");
const QString kPlace = QStringLiteral("place");
const QString kCategory = QStringLiteral("category");

// "CODE" or "CODE:LEVEL".
std::pair<QString, QString> splitLevel(const QString &text)
{
    // The text is split at the first colon. "4:2" gives ("4", "2"); "4" gives ("4", null); "4:"
    // gives ("4", ""). The callers treat both of the last two as "no level".
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return {text.trimmed(), QString()};
    return {text.left(colon).trimmed(), text.mid(colon + 1).trimmed()};
}

// The row without a name stands for "no weather".
QString nameOf(const WeatherInfo &w)
{
    // The unnamed row gets a fixed display name, so it can be chosen by name and appears among the
    // choices.
    return w.name.isEmpty() ? QStringLiteral("无") : w.name;
}

} // namespace

void NoteFields::addOptions(QCommandLineParser &parser)
{
    parser.addOption({kTitle, QStringLiteral("The title."), QStringLiteral("T")});
    parser.addOption({kDate, QStringLiteral("The local time, \"YYYY-MM-DD HH:MM\"."), QStringLiteral("DATE")});
    parser.addOption({kMood, QStringLiteral("The mood: a name (开心) or CODE[:LEVEL]."), QStringLiteral("MOOD")});
    parser.addOption(
        {kWeather, QStringLiteral("The weather: a name (小雨) or CODE[:LEVEL]."), QStringLiteral("WEATHER")});
    parser.addOption({kPlace, QStringLiteral("The place."), QStringLiteral("P")});
    parser.addOption({kCategory, QStringLiteral("The category's name (\"\": none)."), QStringLiteral("NAME")});
}

bool NoteFields::read(const QCommandLineParser &parser, const QList<Category> &categories, QString *error)
{
    // The title and the place are taken as given, and an empty string is allowed.
    if (parser.isSet(kTitle))
        title = parser.value(kTitle);
    if (parser.isSet(kPlace))
        place = parser.value(kPlace);
    if (parser.isSet(kDate)) {
        time = parseDate(parser.value(kDate));
        if (!time) {
            *error = QStringLiteral("无效的日期“%1”：应为 \"YYYY-MM-DD HH:MM\"（本地时间），例如 \"2024-05-01 08:30\"")
                         .arg(parser.value(kDate));
            return false;
        }
    }
    if (parser.isSet(kMood)) {
        mood = parseMood(parser.value(kMood));
        if (!mood) {
            *error = QStringLiteral("未知的心情“%1”，可选：%2").arg(parser.value(kMood), moodChoices());
            return false;
        }
    }
    if (parser.isSet(kWeather)) {
        weather = parseWeather(parser.value(kWeather));
        if (!weather) {
            *error = QStringLiteral("未知的天气“%1”，可选：%2").arg(parser.value(kWeather), weatherChoices());
            return false;
        }
    }
    if (parser.isSet(kCategory)) {
        // categoryNamed writes the error message itself.
        categoryId = categoryNamed(parser.value(kCategory), categories, error);
        if (!categoryId)
            return false;
    }
    return true;
}

std::optional<int64_t> NoteFields::categoryNamed(const QString &name, const QList<Category> &categories, QString *error)
{
    // An empty name means no category (-1), even when the diary has no categories.
    if (name.isEmpty())
        return -1;
    QStringList names;
    for (const Category &c : categories) {
        // The names are collected along the way for the message; the first category with a
        // matching name wins.
        names << QStringLiteral("“%1”").arg(c.categoryName);
        if (c.categoryName == name)
            return c.id;
    }
    *error = QStringLiteral("没有名为“%1”的分类，可选：%2（\"\" 表示不分类）")
                 .arg(name, names.isEmpty() ? QStringLiteral("（还没有分类）") : names.join(u'、'));
    return std::nullopt;
}

bool NoteFields::isEmpty() const
{
    // An option set to an empty string still counts as given; only options left unset make this
    // true.
    return !title && !time && !mood && !weather && !place && !categoryId;
}

void NoteFields::applyTo(Note &note) const
{
    if (title)
        note.title = *title;
    if (time)
        note.time = *time;
    if (mood) {
        note.mood = mood->first;
        note.moodLevel = mood->second;
    }
    if (weather) {
        note.weather = weather->first;
        note.weatherLevel = weather->second;
    }
    if (place)
        note.location = *place;
    if (categoryId)
        note.categoryId = *categoryId;
}

std::optional<int64_t> NoteFields::parseDate(const QString &text)
{
    // The shape check rejects forms such as "2024-5-1 8:30" before any date parsing.
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}$"));
    const QString trimmed = text.trimmed();
    if (!shape.match(trimmed).hasMatch())
        return std::nullopt;
    const QDateTime when = QDateTime::fromString(trimmed, QStringLiteral("yyyy-MM-dd HH:mm"));
    // A time skipped by a change of the clocks comes back moved; it names no local moment.
    if (!when.isValid() || when.toString(QStringLiteral("yyyy-MM-dd HH:mm")) != trimmed)
        return std::nullopt;
    return when.toMSecsSinceEpoch();
}

std::optional<std::pair<QString, QString>> NoteFields::parseMood(const QString &text)
{
    const Emoji table;
    const QList<EmojiInfo> &moods = table.getEmojiList();
    for (const EmojiInfo &e : moods) {
        // Names are compared exactly with the trimmed input, case included; rows without a name
        // never match.
        if (!e.name.isEmpty() && e.name == text.trimmed())
            return std::make_pair(e.code, e.level);
    }
    auto [code, level] = splitLevel(text);
    // Example: "happy:high" becomes code "MOOD_HAPPY" with level "HIGH"; "MOOD_SAD:LOW" stays as
    // written.
    code = code.toUpper();
    if (!code.startsWith(QLatin1String("MOOD_")))
        code.prepend(QLatin1String("MOOD_"));
    level = level.toUpper();
    std::optional<std::pair<QString, QString>> found;
    // The table lists each mood's levels high to low: the last one met is its lowest.
    for (const EmojiInfo &e : moods) {
        // With no level given, each matching row overwrites `found`, so the last matching row
        // wins.
        if (!e.name.isEmpty() && e.code == code && (level.isEmpty() || e.level == level))
            found = std::make_pair(e.code, e.level);
    }
    return found;
}

std::optional<std::pair<int, int>> NoteFields::parseWeather(const QString &text)
{
    const Weather table;
    const QList<WeatherInfo> &weathers = table.getWeatherList();
    for (const WeatherInfo &w : weathers) {
        // This name match includes the placeholder name of the unnamed row.
        if (nameOf(w) == text.trimmed())
            return std::make_pair(w.code, w.level);
    }
    const auto [codeText, levelText] = splitLevel(text);
    bool codeOk = false;
    bool levelOk = levelText.isEmpty();
    const int code = codeText.toInt(&codeOk);
    // A level of -1 stands for "any level" in the loop below.
    const int level = levelOk ? -1 : levelText.toInt(&levelOk);
    if (!codeOk || !levelOk)
        return std::nullopt;
    std::optional<std::pair<int, int>> found;
    for (const WeatherInfo &w : weathers) {
        if (w.code != code || (level >= 0 && w.level != level))
            continue;
        // The smallest matching level is kept whatever the table's order. Example: "4" with levels
        // 1, 2 and 3 gives (4, 1).
        if (!found || w.level < found->second)
            found = std::make_pair(w.code, w.level);
    }
    return found;
}

QString NoteFields::moodChoices()
{
    QStringList choices;
    const Emoji table;
    for (const EmojiInfo &e : table.getEmojiList()) {
        // Unnamed mood rows are left out, since parseMood cannot match them by name.
        if (!e.name.isEmpty())
            choices << QStringLiteral("%1 (%2:%3)").arg(e.name, e.code, e.level);
    }
    return choices.join(u'、');
}

QString NoteFields::weatherChoices()
{
    QStringList choices;
    const Weather table;
    for (const WeatherInfo &w : table.getWeatherList()) {
        // Every weather row is listed, the unnamed one under its placeholder name.
        choices << QStringLiteral("%1 (%2:%3)").arg(nameOf(w)).arg(w.code).arg(w.level);
    }
    return choices.join(u'、');
}

} // namespace CliCommands
