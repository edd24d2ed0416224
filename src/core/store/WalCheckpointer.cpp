#include "store/WalCheckpointer.h"

#include "store/DbWorker.h"
#include "store/SqliteDb.h"

#include <QFileInfo>

#include <sqlite3.h>

WalCheckpointer::WalCheckpointer(DbWorker *worker, SqliteDb *db)
    : m_worker(worker), m_db(db), m_walPath(db->path() + QStringLiteral("-wal"))
{
}

void WalCheckpointer::checkpoint()
{
    sqlite3 *handle = m_db->handle();
    // A transaction left open across tasks keeps its pages to itself; the next idle time copies them.
    if (!handle || !sqlite3_get_autocommit(handle))
        return;
    sqlite3_wal_checkpoint_v2(handle, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    // A task issued meanwhile goes first; the log is emptied at a later idle time.
    if (QFileInfo(m_walPath).size() > limitBytes && m_worker->pending() == 0) {
        // Emptying waits for readers of the log on other connections (a command reading beside the
        // window); without a busy handler it gives up at once instead of holding up the next task.
        sqlite3_busy_timeout(handle, 0);
        sqlite3_wal_checkpoint_v2(handle, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        sqlite3_busy_timeout(handle, SqliteDb::busyTimeoutMs);
    }
    m_checkpoints.fetch_add(1);
}
