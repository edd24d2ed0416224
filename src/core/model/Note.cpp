/*
 * Builds Note values as defaults, from fields, or from a JSON map, and writes them back as a map
 * with the same twelve keys. categoryName and partial are never read or written there. toString
 * does include categoryName.
 */
#include "model/Note.h"

#include "base/Clock.h"

// id is read from the clock first, then time in a second reading.
Note::Note() : id(Clock::nowMs()), time(Clock::nowMs()) {}

Note Note::from(int64_t id, const QString &title, const QString &content, int64_t categoryId, int weather,
                int weatherLevel, const QString &location, int isRemove, int64_t time, const QString &mood,
                const QString &moodLevel)
{
    Note n;
    n.id = id;
    n.title = title;
    n.content = content;
    n.categoryId = categoryId;
    n.weather = weather;
    n.weatherLevel = weatherLevel;
    n.location = location;
    n.isRemove = isRemove;
    n.time = time;
    n.mood = mood;
    n.moodLevel = moodLevel;
    return n;
}

Note Note::fromJson(const Json &map)
{
    using namespace JsonRead;
    Note n;
    n.id = requiredInt(map, "id");
    n.title = requiredText(map, "title");
    n.content = requiredText(map, "content");
    n.categoryId = requiredInt(map, "categoryId");
    n.weather = requiredInt<int>(map, "weather");
    // weatherLevel and moodLevel are the only optional keys: missing or null gives 0 and "LOW".
    n.weatherLevel = optionalInt<int>(map, "weatherLevel", 0);
    n.location = requiredText(map, "location");
    n.isRemove = requiredInt<int>(map, "isRemove");
    n.time = requiredInt(map, "time");
    n.mood = requiredText(map, "mood");
    n.moodLevel = optionalText(map, "moodLevel", QStringLiteral("LOW"));
    // contentType is required on read even though it has a default of 2.
    n.contentType = requiredInt<int>(map, "contentType");
    return n;
}

Json Note::toJson() const
{
    Json j = Json::object();
    j["id"] = id;
    j["title"] = toStd(title);
    j["content"] = toStd(content);
    j["categoryId"] = categoryId;
    j["weather"] = weather;
    j["weatherLevel"] = weatherLevel;
    j["location"] = toStd(location);
    j["isRemove"] = isRemove;
    j["time"] = time;
    j["mood"] = toStd(mood);
    j["moodLevel"] = toStd(moodLevel);
    j["contentType"] = contentType;
    return j;
}

QString Note::toString() const
{
    // The first arg fills %1 to %9. The second fills the lowest placeholders left, %10 to %13, in
    // order.
    return QStringLiteral("Note{id: %1, title: %2, content: %3, categoryId: %4, weather: %5, weatherLevel: %6, "
                          "location: %7, categoryName: %8, isRemove: %9, time: %10, mood: %11, moodLevel: %12, "
                          "contentType: %13}")
        .arg(QString::number(id), title, content, QString::number(categoryId), QString::number(weather),
             QString::number(weatherLevel), location, categoryName, QString::number(isRemove))
        .arg(QString::number(time), mood, moodLevel, QString::number(contentType));
}
