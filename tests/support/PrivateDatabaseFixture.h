#pragma once

#include "Records.h"
#include "TestDataDir.h"

#include "model/Category.h"
#include "model/Note.h"
#include "store/AppDB.h"

#include <QDateTime>

#include <memory>

// A database of its own (a private AppDB, not the application's instance, and no preference boxes)
// in a fresh data folder, opened for one test and closed with the object. For tests of the storage
// layer alone; widgets never see it (they use AppInstanceFixture).
class PrivateDatabaseFixture final
{
public:
    PrivateDatabaseFixture();
    ~PrivateDatabaseFixture();
    Q_DISABLE_COPY_MOVE(PrivateDatabaseFixture)

    AppDB &db() { return *m_db; }
    NoteDao &notes() { return m_db->noteDao(); }
    CategoryDao &categories() { return m_db->categoryDao(); }
    const TestDataDir &dir() const { return m_dir; }

    // Inserts and waits.
    void add(const Note &note);
    void add(const QList<Note> &notes);
    // Runs raw SQL on the database worker and waits (to plant rows this system never writes).
    void execRaw(const QString &sql);

    // Builds the search index of `db` whole, batch after batch; false when that took more batches
    // than a small diary needs or the index is not current afterwards.
    static bool buildSearchIndex(AppDB &db);

    // Milliseconds of a local date and time.
    static int64_t localMs(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0);

private:
    TestDataDir m_dir;
    std::unique_ptr<AppDB> m_db;
};
