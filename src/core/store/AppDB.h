#pragma once

#include "store/CategoryDao.h"
#include "store/CategoryRepositoryImpl.h"
#include "store/DbWorker.h"
#include "store/DiaryChanges.h"
#include "store/NoteDao.h"
#include "store/NoteRepositoryImpl.h"
#include "store/SearchIndex.h"
#include "store/SqliteDb.h"
#include "store/WalCheckpointer.h"
#include "store/WritingCounts.h"

#include <QFuture>
#include <QString>

#include <memory>
#include <optional>

// Owns the one SQLite database "note.db" with the tables `note` and `category`.
// The application context owns the application's one; tests may make their own.
class AppDB final
{
public:
    AppDB();
    ~AppDB();
    Q_DISABLE_COPY_MOVE(AppDB)

    static QString noteTableSql();
    static QString categoryTableSql();

    // Opens (creating when missing) "note.db" in `databaseDir`, creates both tables, sets the
    // user version to 1 and sets up the two data access objects. Fails with a DatabaseError
    // naming the path and the reason; a file that is not a database is left untouched.
    // Read-only, an existing "note.db" is opened as one more reader beside the running window: no
    // schema or setting is written and every write fails. A diary that has no database yet is created
    // as on a first start, so the readers find empty tables.
    QFuture<void> open(const QString &databaseDir, OpenMode mode = OpenMode::ReadWrite);
    // Stops the search index's background build, finishes every queued statement and closes the connection.
    void close();

    bool isOpen() const { return m_noteDao != nullptr; }
    QString databasePath() const { return m_path; }

    // The connection, for code running on the database worker. Throws NotInitializedError before open.
    SqliteDb &getDB();
    NoteDao &noteDao();
    // The search index beside the database ("search.db"). Throws NotInitializedError before open.
    SearchIndex &searchIndex();
    CategoryDao &categoryDao();
    DbWorker &worker() { return *m_worker; }
    // The worker's idle task that copies the write-ahead log into the database; null when read-only.
    WalCheckpointer *checkpointer() const { return m_checkpointer.get(); }
    // Tells the pages when another connection committed to the database (opened read-write, the
    // worker compares `PRAGMA data_version` every DiaryChanges::checkEveryMs), or a writer announced it.
    DiaryChanges &changes() { return *m_changes; }

private:
    // On the worker: announces a commit made by another connection since the last look.
    void checkDataVersion();

    std::unique_ptr<DiaryChanges> m_changes;
    std::optional<int64_t> m_dataVersion; // used on the worker only
    std::unique_ptr<DbWorker> m_worker;
    std::unique_ptr<SqliteDb> m_db;
    std::unique_ptr<WalCheckpointer> m_checkpointer;
    std::unique_ptr<NoteRepositoryImpl> m_noteRepository;
    std::unique_ptr<CategoryRepositoryImpl> m_categoryRepository;
    std::unique_ptr<SearchIndex> m_searchIndex;
    std::unique_ptr<WritingCounts> m_writingCounts;
    std::unique_ptr<NoteDao> m_noteDao;
    std::unique_ptr<CategoryDao> m_categoryDao;
    QString m_path;
};
