#pragma once

#include <QString>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class DbWorker;
struct sqlite3;

// Keeps the copying of the write-ahead log out of the commits. SQLite's own checkpoints run inside
// a commit; with them off, this copies the log into the database once the database worker has been
// idle for `quietMs`: a passive checkpoint on a connection and thread of its own, which never holds
// up a write. When the log file has grown past `limitBytes` it is then emptied (a truncating
// checkpoint, still only while the worker is idle), so the log stays bounded.
class WalCheckpointer final
{
public:
    static constexpr int quietMs = 100;
    static constexpr int64_t limitBytes = 8 * 1024 * 1024;

    // Opens its own connection to the database at `path`; throws DatabaseError when it cannot.
    WalCheckpointer(DbWorker *worker, const QString &path);
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer &) = delete;
    WalCheckpointer &operator=(const WalCheckpointer &) = delete;

    // Called when the worker has run its last queued task.
    void workerIdle();
    // Checkpoints run so far.
    int checkpoints() const;

private:
    void loop();
    void checkpoint();
    bool quiet();

    DbWorker *m_worker;
    QString m_walPath;
    sqlite3 *m_db = nullptr;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_idle = false;
    bool m_stop = false;
    int m_checkpoints = 0;
    std::thread m_thread;
};
