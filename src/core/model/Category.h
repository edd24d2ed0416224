#pragma once

#include "model/Json.h"

#include <QMetaType>
#include <QString>

#include <cstdint>

// A named group of notes with a cover picture.
struct Category
{
    int64_t id;
    QString categoryName;
    QString categoryCover;
    QString categoryDesc;
    int noteCount = 0;
    int64_t bgColor = 0xFFFFFF; // a stored field of the record, not a display colour
    int isDefault = 1;
    int isLock = 0;
    int64_t time;
    int64_t parentCategoryId = -1;

    Category();

    static Category from(int64_t id, const QString &categoryName, const QString &categoryCover,
                         const QString &categoryDesc, int noteCount, int64_t bgColor, int isDefault, int isLock,
                         int64_t time, int64_t parentCategoryId);
    // Throws TypeError on a missing required key or a value of the wrong kind.
    static Category fromJson(const Json &map);

    Json toJson() const;
    // Short text for console lines.
    QString toShortString() const;

    bool operator==(const Category &other) const = default;
};

Q_DECLARE_METATYPE(Category)
