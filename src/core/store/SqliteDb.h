#pragma once

#include "base/OpenMode.h"
#include "model/Json.h"

#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <cstdint>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

// A prepared statement borrowed from the connection's cache. Binding is by value only.
class Statement final
{
public:
    explicit Statement(sqlite3_stmt *stmt, sqlite3 *db) : m_stmt(stmt), m_db(db) {}
    ~Statement();
    Statement(Statement &&other) noexcept : m_stmt(std::exchange(other.m_stmt, nullptr)), m_db(other.m_db) {}
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Statement &bind(int index, int64_t value);
    Statement &bind(int index, const QString &value);
    // Binds UTF-8 bytes as a text, copied.
    Statement &bindText(int index, QByteArrayView utf8);
    Statement &bindNull(int index);
    // Binds a JSON integer, text or null.
    Statement &bind(int index, const Json &value);

    // Steps once; true while a row is available. Throws DatabaseError on failure.
    bool step();
    // Runs to completion (for statements without rows).
    void exec();

    // Column readers refuse a NULL or a value of another kind with a TypeError.
    int64_t intAt(int column) const;
    QString textAt(int column) const;
    // The UTF-8 bytes of a text column, without conversion; valid until the next step.
    QByteArrayView textView(int column) const;
    bool isNull(int column) const;

private:
    sqlite3_stmt *m_stmt;
    sqlite3 *m_db;
};

// One SQLite connection. Used only on the database worker thread.
class SqliteDb final
{
public:
    // How long a statement waits for a lock another connection holds before it fails.
    static constexpr int busyTimeoutMs = 5000;

    SqliteDb() = default;
    ~SqliteDb();
    Q_DISABLE_COPY_MOVE(SqliteDb)

    // Opens (creating when missing) the file; throws DatabaseError naming the path and the reason.
    // Read-only: the file must exist, and the connection refuses every write.
    void open(const QString &path, OpenMode mode = OpenMode::ReadWrite);
    void close();
    bool isOpen() const { return m_db != nullptr; }

    void exec(const QString &sql);
    Statement prepare(const QString &sql);
    int changes() const;
    int64_t lastInsertRowId() const;
    int64_t userVersion();
    QString path() const { return m_path; }
    sqlite3 *handle() const { return m_db; }

    // Runs `body` inside BEGIN/COMMIT; rolls back and rethrows on any failure.
    template <typename F> void transaction(F &&body) { inTransaction(QStringLiteral("BEGIN IMMEDIATE"), body); }

    // Runs `body` inside one read transaction: every statement in it sees the same snapshot of
    // the file, whatever other connections commit meanwhile.
    template <typename F> void readSnapshot(F &&body) { inTransaction(QStringLiteral("BEGIN DEFERRED"), body); }

    [[noreturn]] void fail(const QString &what) const;

private:
    template <typename F> void inTransaction(const QString &begin, F &body)
    {
        exec(begin);
        try {
            body();
            exec(QStringLiteral("COMMIT"));
        } catch (...) {
            rollbackQuietly();
            throw;
        }
    }

    void rollbackQuietly();

    sqlite3 *m_db = nullptr;
    QString m_path;
    QHash<QString, sqlite3_stmt *> m_cache;
};
