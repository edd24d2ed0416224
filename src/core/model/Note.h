#pragma once

#include "model/Json.h"

#include <QMetaType>
#include <QString>

#include <cstdint>

// One diary entry. `categoryName` is never stored and never part of the map form.
struct Note
{
    int64_t id;
    QString title;
    QString content;
    int64_t categoryId = -1;
    int weather = 1;
    int weatherLevel = 0;
    QString location;
    QString categoryName;
    int isRemove = 0;
    int64_t time;
    QString mood = QStringLiteral("MOOD_HAPPY");
    QString moodLevel = QStringLiteral("LOW");
    int contentType = 2;
    // Never stored: set on the light form a note list holds, whose `content` keeps only what a card
    // shows (NoteRowTraits::lightFromRow). Such a note is never written back.
    bool partial = false;

    // Every default; `id` and `time` are two separate readings of the clock, `id` first.
    Note();

    static Note from(int64_t id, const QString &title, const QString &content, int64_t categoryId, int weather,
                     int weatherLevel, const QString &location, int isRemove, int64_t time, const QString &mood,
                     const QString &moodLevel);
    // Throws TypeError on a missing required key or a value of the wrong kind.
    static Note fromJson(const Json &map);

    Json toJson() const;
    QString toString() const;

    bool operator==(const Note &other) const = default;
};

Q_DECLARE_METATYPE(Note)
