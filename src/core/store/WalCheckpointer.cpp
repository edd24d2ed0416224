#include "store/WalCheckpointer.h"

#include "base/Errors.h"
#include "store/DbWorker.h"

#include <QFileInfo>

#include <sqlite3.h>

#include <chrono>

WalCheckpointer::WalCheckpointer(DbWorker *worker, const QString &path)
    : m_worker(worker), m_walPath(path + QStringLiteral("-wal"))
{
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        const QString reason = QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : "out of memory");
        sqlite3_close(m_db);
        throw DatabaseError(QStringLiteral("cannot open database %1 for checkpoints: %2").arg(path, reason));
    }
    // A truncating checkpoint waits for a write under way to end.
    sqlite3_busy_timeout(m_db, 5000);
    // Until it has read the database once, a connection does not know the file is in WAL mode, and
    // a checkpoint on it does nothing.
    if (sqlite3_exec(m_db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const QString reason = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_close(m_db);
        throw DatabaseError(QStringLiteral("cannot open database %1 for checkpoints: %2").arg(path, reason));
    }
    m_thread = std::thread([this] { loop(); });
}

WalCheckpointer::~WalCheckpointer()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
    sqlite3_close(m_db);
}

void WalCheckpointer::workerIdle()
{
    {
        std::lock_guard lock(m_mutex);
        m_idle = true;
    }
    m_wake.notify_all();
}

int WalCheckpointer::checkpoints() const
{
    std::lock_guard lock(m_mutex);
    return m_checkpoints;
}

// Still idle, with nothing issued, over a whole quiet period.
bool WalCheckpointer::quiet()
{
    std::unique_lock lock(m_mutex);
    const uint64_t seen = m_worker->issued();
    m_wake.wait_for(lock, std::chrono::milliseconds(quietMs), [this] { return m_stop; });
    return !m_stop && m_worker->issued() == seen && m_worker->pending() == 0;
}

void WalCheckpointer::loop()
{
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || m_idle; });
            if (m_stop)
                return;
            m_idle = false;
        }
        // Work issued during the quiet period ends with another idle call.
        if (quiet())
            checkpoint();
    }
}

void WalCheckpointer::checkpoint()
{
    sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    if (QFileInfo(m_walPath).size() > limitBytes && m_worker->pending() == 0)
        sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    std::lock_guard lock(m_mutex);
    ++m_checkpoints;
}
