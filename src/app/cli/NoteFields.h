#pragma once

#include "model/Category.h"
#include "model/Note.h"

#include <QCommandLineParser>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace CliCommands {

// The note fields a writing command takes as options (--title, --date, --mood, --weather, --place,
// --category), read and checked before anything is written: a bad value is refused with a message
// naming the choices, so that a command changes either everything asked for or nothing.
class NoteFields final
{
public:
    // Adds the field options to `parser`.
    static void addOptions(QCommandLineParser &parser);
    // Reads the options set in `parser`; `categories` are the diary's, for --category NAME.
    // False, with `error` set to a message for the user, when a value is not accepted.
    bool read(const QCommandLineParser &parser, const QList<Category> &categories, QString *error);

    // Whether any field was given.
    bool isEmpty() const;
    // Writes the given fields into `note`; the others stay.
    void applyTo(Note &note) const;

    // "YYYY-MM-DD HH:MM" in local time, as milliseconds since the epoch.
    static std::optional<int64_t> parseDate(const QString &text);
    // A mood: a name from the pickers (开心) or a stored code with an optional level
    // (MOOD_HAPPY, happy:high, MOOD_SAD:LOW); a code alone takes its lowest level. Yields code and level.
    static std::optional<std::pair<QString, QString>> parseMood(const QString &text);
    // A weather: a name from the pickers (小雨) or a stored code with an optional level (4, 4:2);
    // a code alone takes its lowest level; 0 is "no weather".
    static std::optional<std::pair<int, int>> parseWeather(const QString &text);
    // The id of the category `name` among `categories` (the first of that name), -1 for "" (no
    // category); none, with `error` naming the choices, when there is no such category.
    static std::optional<int64_t> categoryNamed(const QString &name, const QList<Category> &categories, QString *error);
    // The texts of the error messages: every accepted name with its code.
    static QString moodChoices();
    static QString weatherChoices();

    std::optional<QString> title;
    std::optional<int64_t> time;
    std::optional<std::pair<QString, QString>> mood;
    std::optional<std::pair<int, int>> weather;
    std::optional<QString> place;
    std::optional<int64_t> categoryId;
};

} // namespace CliCommands
