#pragma once

#include "model/Category.h"
#include "model/Json.h"
#include "model/Note.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class QIODevice;

// The table dump "data.json": {"version":2,"platform":…,"tables":[note table, category table]},
// compact UTF-8 with every row's keys in record order.
class DataDump final
{
public:
    static constexpr int version = 2;

    // What a dump holds: a table that is absent (or whose "data" is null) stays unchanged.
    struct Tables
    {
        std::optional<QList<Note>> notes;
        std::optional<QList<Category>> categories;
    };

    // The lower-case name of this operating system ("linux", "windows", "macos", …).
    static QString platformName();

    // The dump as one JSON object.
    static Json toJson(const QList<Note> &notes, const QList<Category> &categories);
    // Writes the same text as toJson(…).dump(), row by row, without building the whole object.
    // Throws BackupError (DiskFull / FileIo) when the device refuses the bytes.
    static void write(QIODevice &out, const QList<Note> &notes, const QList<Category> &categories);

    // Decodes and checks every row of every table; throws BackupError (BadDump) naming the
    // first fault. Unknown keys are ignored, null table elements skipped, "version" and
    // "platform" not looked at.
    static Tables read(const QByteArray &utf8);
    // read() of a file; a missing file is BackupError (NoDump).
    static Tables readFile(const QString &path);

    static QList<Note> readNotes(const Json &data);
    static QList<Category> readCategories(const Json &data);
};
