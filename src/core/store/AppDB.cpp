/*
 * AppDB owns the SQLite connection, the worker that runs the database tasks, and the objects built
 * on them. open queues one task on the worker that opens or creates note.db, sets up the tables,
 * index and WAL settings when writable, and then builds the search index, writing counts,
 * repositories and DAOs. The accessors throw until that task has built what they return. close
 * stops the index build, drains the worker, removes its idle and periodic tasks and destroys the
 * objects, the connection last. checkDataVersion, run at open and then periodically on the worker,
 * announces through DiaryChanges the commits of other connections.
 */
#include "store/AppDB.h"

#include "base/Errors.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

AppDB::AppDB()
    : m_changes(std::make_unique<DiaryChanges>()), m_worker(std::make_unique<DbWorker>()),
      m_db(std::make_unique<SqliteDb>())
{
}

AppDB::~AppDB()
{
    // Teardown goes through close, so destroying an AppDB follows the same order.
    close();
}

QString AppDB::noteTableSql()
{
    return QStringLiteral(
        "CREATE TABLE IF NOT EXISTS `note` (`id` INTEGER PRIMARY KEY AUTOINCREMENT, `title` TEXT, `content` TEXT, "
        "`contentType` INTEGER NOT NULL, `music` TEXT, `weather` INTEGER NOT NULL,`weatherLevel` INTEGER NOT NULL, "
        "`mood` TEXT, `moodLevel` TEXT,`location` TEXT, `time` INTEGER NOT NULL, `categoryId` INTEGER, `isRemove` "
        "INTEGER NOT NULL)");
}

QString AppDB::categoryTableSql()
{
    return QStringLiteral(
        "CREATE TABLE IF NOT EXISTS `category` (`id` INTEGER PRIMARY KEY AUTOINCREMENT, `categoryName` TEXT, "
        "`categoryCover` TEXT, `categoryDesc` TEXT, `noteCount` INTEGER NOT NULL, `parentCategoryId` INTEGER NOT "
        "NULL, `bgColor` INTEGER NOT NULL, `isDefault` INTEGER NOT NULL, `isLock` INTEGER NOT NULL, `time` INTEGER "
        "NOT NULL)");
}

QFuture<void> AppDB::open(const QString &databaseDir, OpenMode mode)
{
    qInfo().noquote() << "open_dbpath = " + databaseDir;
    const QString path = QDir(databaseDir).filePath(QStringLiteral("note.db"));
    // m_path is set on the calling thread at once; everything else is set up later by the queued
    // task.
    m_path = path;
    // The task captures `this`, so the AppDB must outlive it.
    return m_worker->run([this, databaseDir, path, mode] {
        const QFileInfo info(path);
        // ReadOnly holds only for a diary that exists; a missing one is created read-write.
        const bool readOnly = mode == OpenMode::ReadOnly && info.exists();
        // mkpath also returns true when the folder already exists.
        if (!readOnly && !QDir().mkpath(databaseDir))
            throw DatabaseError(QStringLiteral("cannot create the database folder %1").arg(databaseDir));
        if (info.exists() && !info.isFile())
            throw DatabaseError(QStringLiteral("cannot open database %1: not a file").arg(path));
        m_db->open(path, readOnly ? OpenMode::ReadOnly : OpenMode::ReadWrite);
        // A failure during setup closes the connection again and is rethrown as a DatabaseError
        // naming the path; a failure of m_db->open itself is outside this block.
        try {
            if (!readOnly) {
                m_db->exec(noteTableSql());
                m_db->exec(categoryTableSql());
                // The live notes in time order, without reading their texts (a note's `time` and
                // `isRemove` are stored after its text). Built once on a diary that lacks it.
                m_db->exec(
                    QStringLiteral("CREATE INDEX IF NOT EXISTS `note_isRemove_time` ON `note` (`isRemove`, `time`)"));
                // Written only when it differs: opening a diary writes nothing, so the first idle
                // checkpoint of a start-up has no log to copy.
                if (m_db->userVersion() != 1)
                    m_db->exec(QStringLiteral("PRAGMA user_version = 1"));
                // With WAL, synchronous NORMAL skips the sync on each commit: a power loss may
                // drop the latest commits but leaves the file consistent.
                m_db->exec(QStringLiteral("PRAGMA journal_mode = WAL"));
                m_db->exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
                // Commits never copy the log; the worker does between tasks (WalCheckpointer).
                m_db->exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
                // Caps the size the log file keeps on disk after a checkpoint.
                m_db->exec(QStringLiteral("PRAGMA journal_size_limit = %1").arg(WalCheckpointer::limitBytes));
                m_checkpointer = std::make_unique<WalCheckpointer>(m_worker.get(), m_db.get());
                // The idle task holds a raw pointer to the checkpointer; close clears the task
                // before resetting the checkpointer.
                m_worker->setIdleTask([cp = m_checkpointer.get()] { cp->checkpoint(); },
                                      std::chrono::milliseconds(WalCheckpointer::quietMs));
                // Cleared so the first check after opening only records the number and announces
                // nothing.
                m_dataVersion.reset();
                checkDataVersion();
                m_worker->setPeriodicTask([this] { checkDataVersion(); },
                                          std::chrono::milliseconds(DiaryChanges::checkEveryMs));
            }
        } catch (const OrvalenError &e) {
            m_db->close();
            throw DatabaseError(QStringLiteral("cannot open database %1: %2").arg(path, e.message()));
        }
        // These are built for read-only diaries as well; each is told through openNow whether it
        // may write.
        m_searchIndex = std::make_unique<SearchIndex>(m_worker.get(), m_db.get());
        m_searchIndex->openNow(databaseDir, readOnly);
        m_writingCounts = std::make_unique<WritingCounts>(m_db.get());
        m_writingCounts->openNow(databaseDir, readOnly);
        m_noteRepository = std::make_unique<NoteRepositoryImpl>(m_worker.get(), m_db.get());
        // The repository keeps a pointer to the writing counts; close resets the repository before
        // the writing counts.
        m_noteRepository->setWritingCounts(m_writingCounts.get());
        m_categoryRepository = std::make_unique<CategoryRepositoryImpl>(m_worker.get(), m_db.get());
        m_noteDao =
            std::make_unique<NoteDao>(m_worker.get(), m_noteRepository.get(), m_changes.get(), m_searchIndex.get());
        m_categoryDao = std::make_unique<CategoryDao>(m_worker.get(), m_categoryRepository.get());
    });
}

void AppDB::close()
{
    if (m_searchIndex)
        m_searchIndex->stopBuild();
    // Draining the worker first ensures no queued task still uses the objects reset below.
    m_worker->waitForDone();
    // Returns once a checkpoint under way has ended: nothing uses the connection after this.
    m_worker->setIdleTask({});
    m_worker->setPeriodicTask({});
    m_checkpointer.reset();
    // The DAOs go before the search index and repositories they point at, and the connection
    // closes after everything that uses it.
    m_noteDao.reset();
    m_searchIndex.reset();
    m_categoryDao.reset();
    m_noteRepository.reset();
    m_writingCounts.reset();
    m_categoryRepository.reset();
    m_db->close();
}

void AppDB::checkDataVersion()
{
    // The number changes only when another connection commits; this connection's own writes keep it.
    Statement st = m_db->prepare(QStringLiteral("PRAGMA data_version"));
    // With no row the last known version is kept and nothing is announced.
    if (!st.step())
        return;
    const int64_t version = st.intAt(0);
    // The first reading only stores the number; a change is announced only against an earlier
    // reading.
    if (m_dataVersion && *m_dataVersion != version)
        m_changes->announce();
    m_dataVersion = version;
}

SqliteDb &AppDB::getDB()
{
    // Throws both before the open task has run and after close.
    if (!m_db->isOpen())
        throw NotInitializedError(QStringLiteral("the database field has not been initialized"));
    return *m_db;
}

NoteDao &AppDB::noteDao()
{
    if (!m_noteDao)
        throw NotInitializedError(QStringLiteral("the field noteDao has not been initialized"));
    return *m_noteDao;
}

SearchIndex &AppDB::searchIndex()
{
    if (!m_searchIndex)
        throw NotInitializedError(QStringLiteral("the field searchIndex has not been initialized"));
    return *m_searchIndex;
}

CategoryDao &AppDB::categoryDao()
{
    if (!m_categoryDao)
        throw NotInitializedError(QStringLiteral("the field categoryDao has not been initialized"));
    return *m_categoryDao;
}
