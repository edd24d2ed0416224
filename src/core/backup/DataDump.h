#pragma once

#include "model/Category.h"
#include "model/Json.h"
#include "model/Note.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <iosfwd>
#include <optional>

class QIODevice;

// The table dump "data.json": {"version":2,"platform":…,"tables":[note table, category table]},
// compact UTF-8 with every row's keys in record order.
class DataDump final
{
public:
    static constexpr int version = 2;
    // The most text (the UTF-8 bytes of its strings together) one row may hold; a dump with a
    // larger row is refused as a whole (BackupError RowTooLarge).
    static constexpr qint64 maxRowTextBytes = 16 * 1024 * 1024;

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
    // Hands each row of a table to the function it is given, in the dump's order.
    template <typename T> using RowSource = std::function<void(const std::function<void(const T &)> &)>;
    // The same text again, each row written as the source hands it over, so that the rows never
    // need to be held all at once.
    static void write(QIODevice &out, const RowSource<Note> &notes, const RowSource<Category> &categories);
    // The rows of `list`; the list must outlive the source.
    template <typename T> static RowSource<T> rowsOf(const QList<T> &list)
    {
        return [&list](const std::function<void(const T &)> &each) {
            for (const T &row : list)
                each(row);
        };
    }

    // Where the rows of a dump go as they are read. `beginNotes` tells that the dump holds a note
    // table (its rows follow; a later note table begins again); likewise for categories.
    struct Sink
    {
        std::function<void()> beginNotes;
        std::function<void(const Note &)> note;
        std::function<void()> beginCategories;
        std::function<void(const Category &)> category;
        // When set, the rows of that table come as parsed JSON, not yet checked, with their place in
        // the table (from 1), in place of `note` or `category`; checkedRow() turns them into records.
        std::function<void(Json &&row, qsizetype index)> noteRow;
        std::function<void(Json &&row, qsizetype index)> categoryRow;
    };

    // Runs `use` for row `index` (from 1) of `table` ("note" or "category"); any fault it throws
    // but a BackupError becomes BackupError (BadDump) "TABLE row INDEX: …".
    static void checkedRow(const QString &table, qsizetype index, const std::function<void()> &use);

    // Decodes and checks every row of every table; throws BackupError (BadDump) naming the
    // first fault. Unknown keys are ignored, null table elements skipped, "version" and
    // "platform" not looked at.
    static Tables read(const QByteArray &utf8);
    // read() of a file; a missing file is BackupError (NoDump).
    static Tables readFile(const QString &path);
    // read() of a file that hands each row to `sink` as soon as it is parsed and checked, holding
    // one row at a time. A fault can come after rows were handed out: the caller undoes them.
    static void readFile(const QString &path, const Sink &sink);
    // The same for a dump read from a stream (a read fault of the stream passes through).
    static void read(std::istream &in, const Sink &sink);

private:
    static Sink collectInto(Tables &tables);
};
