/*
 * Builds Category values in three ways: as defaults, from fields, or from a JSON map. toJson
 * writes back the same keys that fromJson reads.
 */
#include "model/Category.h"

#include "base/Clock.h"

// id and time come from two separate readings of the clock.
Category::Category() : id(Clock::nowMs()), time(Clock::nowMs()) {}

Category Category::from(int64_t id, const QString &categoryName, const QString &categoryCover,
                        const QString &categoryDesc, int noteCount, int64_t bgColor, int isDefault, int isLock,
                        int64_t time, int64_t parentCategoryId)
{
    Category c;
    c.id = id;
    c.categoryName = categoryName;
    c.categoryCover = categoryCover;
    c.categoryDesc = categoryDesc;
    c.noteCount = noteCount;
    c.bgColor = bgColor;
    c.isDefault = isDefault;
    c.isLock = isLock;
    c.time = time;
    c.parentCategoryId = parentCategoryId;
    return c;
}

Category Category::fromJson(const Json &map)
{
    using namespace JsonRead;
    Category c;
    c.id = requiredInt(map, "id");
    c.categoryName = requiredText(map, "categoryName");
    // categoryCover is the only optional key: missing or null reads as an empty string, but toJson
    // always writes it.
    c.categoryCover = optionalText(map, "categoryCover", QString());
    c.categoryDesc = requiredText(map, "categoryDesc");
    // The <int> form rejects a value outside int's range instead of narrowing it.
    c.noteCount = requiredInt<int>(map, "noteCount");
    c.bgColor = requiredInt(map, "bgColor");
    c.isDefault = requiredInt<int>(map, "isDefault");
    c.isLock = requiredInt<int>(map, "isLock");
    c.time = requiredInt(map, "time");
    c.parentCategoryId = requiredInt(map, "parentCategoryId");
    return c;
}

Json Category::toJson() const
{
    Json j = Json::object();
    j["id"] = id;
    j["categoryName"] = toStd(categoryName);
    j["categoryCover"] = toStd(categoryCover);
    j["categoryDesc"] = toStd(categoryDesc);
    j["noteCount"] = noteCount;
    j["bgColor"] = bgColor;
    j["isDefault"] = isDefault;
    j["isLock"] = isLock;
    j["time"] = time;
    j["parentCategoryId"] = parentCategoryId;
    return j;
}

QString Category::toShortString() const
{
    return QStringLiteral("Category{id: %1, categoryName: %2}").arg(QString::number(id), categoryName);
}
