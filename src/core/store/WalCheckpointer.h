#pragma once

#include <QString>

#include <atomic>
#include <cstdint>

class DbWorker;
class SqliteDb;

// Keeps the copying of the write-ahead log out of the commits. SQLite's own checkpoints run inside
// a commit; with them off, the database worker runs checkpoint() on its own connection as its idle
// task, once it has been idle for `quietMs`: a passive checkpoint between two tasks. When the log
// file has grown past `limitBytes` it is then emptied (a truncating checkpoint that never waits for
// a reader elsewhere: a log still in use is emptied at a later idle time), so the log stays bounded.
class WalCheckpointer final
{
public:
    static constexpr int quietMs = 100;
    static constexpr int64_t limitBytes = 8 * 1024 * 1024;

    // `db` is the worker's connection, open on a database in WAL mode.
    WalCheckpointer(DbWorker *worker, SqliteDb *db);
    WalCheckpointer(const WalCheckpointer &) = delete;
    WalCheckpointer &operator=(const WalCheckpointer &) = delete;

    // Run on the database worker, between tasks.
    void checkpoint();
    // Checkpoints run so far.
    int checkpoints() const { return m_checkpoints.load(); }

private:
    DbWorker *m_worker;
    SqliteDb *m_db;
    QString m_walPath;
    std::atomic<int> m_checkpoints{0};
};
