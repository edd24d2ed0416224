#pragma once

#include "model/Note.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <optional>
#include <utility>

// One note as a Markdown folder holds it: a YAML front matter that carries every field of the note,
// then the note's text exactly as stored, apart from its picture links, which point into the
// folder. The front matter lists each such link with the diary reference it stands for, so that
// reading the file back gives the note as it was.
//
//   ---
//   id: 1709644020000
//   title: "晚饭"
//   date: "2024-03-05T21:07:00+08:00"
//   mood: "MOOD_HAPPY"
//   mood_level: "HIGH"
//   weather: 4
//   weather_level: 2
//   place: "上海"
//   category: "生活"
//   category_id: 3
//   trashed: false
//   content_type: 2
//   pictures:
//     "../assets/a.png": "assets:///image/a.png"
//   ---
struct NoteMarkdownFile
{
    // The note; `categoryName` carries its category's name.
    Note note;
    // Link in the text → the reference it replaced, in the order the text first uses them.
    QList<std::pair<QString, QString>> pictures;
    // Keys of the front matter that name no field (read only; writing never makes any).
    QStringList unknownKeys;
    // The zone the date is written in: the system's, read once by a writer of many files (reading the
    // local time through the C library for each would ask the disk each time); none: the local time.
    std::optional<QTimeZone> zone;

    // The whole file.
    QString toText() const;
    // Reads a file written by toText, or a plain Markdown file whose front matter holds only some of
    // the keys (a missing key keeps the note's default). Throws ExchangeFormatError naming the line
    // of a front matter it cannot read; a file without front matter is all text.
    static NoteMarkdownFile parse(const QString &text);
    // The text as the diary stores it: every listed link back to its reference.
    QString diaryContent() const;

    // `text` as a YAML double-quoted scalar: quotes, backslashes and every character YAML does not
    // print (controls, line and paragraph separators, non-characters) escaped.
    static QString yamlQuoted(const QString &text);
    // The local time of `timeMs` in ISO 8601 with its UTC offset, milliseconds only when not zero; in
    // `zone` when it is valid.
    static QString isoDate(int64_t timeMs, const QTimeZone &zone = QTimeZone());
};
