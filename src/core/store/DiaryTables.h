#pragma once

#include "model/Category.h"
#include "model/Note.h"

#include <QFuture>
#include <QList>

#include <functional>

class AppDB;
class CategoryDao;
class NoteDao;
class SqliteDb;

// Both tables of the diary taken as one: the store side of a backup (every row of both tables read
// in one snapshot) and of a restore (both tables replaced in one transaction). Holds references
// into an open AppDB and is cheap to copy; every operation runs on the database worker.
class DiaryTables final
{
public:
    explicit DiaryTables(AppDB &db) : m_db(&db) {}

    // Hands every note (live ones first, then those in the trash) to the callback it is given, one
    // at a time, without holding them all.
    using EachNote = std::function<void(const std::function<void(const Note &)> &each)>;
    using DumpWriter = std::function<void(const EachNote &notes, const QList<Category> &categories)>;

    // Runs `write` on the database worker inside one read transaction, with the notes and every
    // category (newest `time` first): what it sees is one state of the diary, whatever other
    // connections commit meanwhile. The future fails with whatever `write` or the read threw.
    QFuture<void> dump(DumpWriter write);

    // What a restore may do inside its transaction.
    class Writer
    {
    public:
        virtual ~Writer() = default;
        // Empties the note table; later notes go into the empty table.
        virtual void clearNotes() = 0;
        virtual void insertNote(const Note &note) = 0;
        virtual void clearCategories() = 0;
        virtual void insertCategory(const Category &category) = 0;
    };
    using Fill = std::function<void(Writer &writer)>;
    using BeforeCommit = std::function<void(SqliteDb &connection)>;

    // Runs `fill` on the database worker inside one write transaction, then `beforeCommit` (which
    // may write rows of its own into the same transaction), then commits with the commit synced to
    // the disk. Any exception rolls every change back and fails the future; a table `fill` never
    // clears keeps its rows.
    QFuture<void> replaceAll(Fill fill, BeforeCommit beforeCommit = {});

    // Runs `append` on the database worker inside one write transaction that adds rows and clears none
    // (the search index follows through its triggers), then commits with the commit synced to the
    // disk. Any exception rolls every change back and fails the future.
    QFuture<void> append(std::function<void(AppDB &db)> append);

    // Runs `read` with the connection on the database worker (for the few rows the restore keeps
    // beside the tables) and yields what it returns.
    QFuture<QString> readText(std::function<QString(SqliteDb &connection)> read);

    // A digest of every row of both tables, trash included: it changes whenever anything of the
    // diary does, whoever wrote it (the automatic backup's "changed since the last one").
    QFuture<QString> fingerprint();

    // The two tables' own operations.
    NoteDao &notes() const;
    CategoryDao &categories() const;

private:
    // `body` inside one write transaction of `db`, the commit synced to the disk: it must reach the
    // disk before anything that counts on it (the pictures of a restore or an import) may change.
    static void syncedTransaction(SqliteDb &db, const std::function<void()> &body);

    AppDB *m_db;
};
