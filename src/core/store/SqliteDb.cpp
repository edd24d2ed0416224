/*
 * Wraps one SQLite connection and the statements run on it. prepare compiles each distinct SQL
 * text once and keeps it in m_cache; every Statement borrows that cached handle and, when
 * destroyed, resets it and clears its bindings so the next prepare of the same text starts clean.
 * close finalizes the cache before closing the connection. Failures surface as DatabaseError with
 * SQLite's message, and wrong column kinds as TypeError.
 */
#include "store/SqliteDb.h"

#include "base/Errors.h"

#include <sqlite3.h>

// Resetting rather than finalizing hands the handle back to the cache ready to run again; a
// moved-from Statement holds null and touches nothing.
Statement::~Statement()
{
    if (m_stmt) {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
}

Statement &Statement::bind(int index, int64_t value)
{
    sqlite3_bind_int64(m_stmt, index, value);
    return *this;
}

// toUtf8 makes a temporary buffer; bindText has SQLite copy it (SQLITE_TRANSIENT), so the buffer
// may die when this call returns.
Statement &Statement::bind(int index, const QString &value)
{
    return bindText(index, value.toUtf8());
}

Statement &Statement::bindText(int index, QByteArrayView utf8)
{
    // An empty text is a text, never NULL (which a null pointer would bind).
    sqlite3_bind_text(m_stmt, index, utf8.data() ? utf8.data() : "", int(utf8.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement &Statement::bindNull(int index)
{
    sqlite3_bind_null(m_stmt, index);
    return *this;
}

// Any other kind of JSON value (a boolean, a float, an array, an object) is refused with TypeError
// rather than bound.
Statement &Statement::bind(int index, const Json &value)
{
    if (value.is_number_integer()) {
        sqlite3_bind_int64(m_stmt, index, value.get<int64_t>());
    } else if (value.is_string()) {
        const auto &s = value.get_ref<const std::string &>();
        sqlite3_bind_text(m_stmt, index, s.data(), int(s.size()), SQLITE_TRANSIENT);
    } else if (value.is_null()) {
        sqlite3_bind_null(m_stmt, index);
    } else {
        throw TypeError(QStringLiteral("cannot bind a value of kind %1").arg(QString::fromUtf8(value.type_name())));
    }
    return *this;
}

// A lock still held after the busy timeout, a constraint failure and every other error code end up
// as DatabaseError.
bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(m_db)));
}

void Statement::exec()
{
    while (step()) {
    }
}

// Checking the type first means a NULL is refused instead of being read as 0.
int64_t Statement::intAt(int column) const
{
    if (sqlite3_column_type(m_stmt, column) != SQLITE_INTEGER)
        throw TypeError(
            QStringLiteral("column %1 is not an integer").arg(QString::fromUtf8(sqlite3_column_name(m_stmt, column))));
    return sqlite3_column_int64(m_stmt, column);
}

QString Statement::textAt(int column) const
{
    const QByteArrayView bytes = textView(column);
    return QString::fromUtf8(bytes.data(), bytes.size());
}

QByteArrayView Statement::textView(int column) const
{
    if (sqlite3_column_type(m_stmt, column) != SQLITE_TEXT)
        throw TypeError(
            QStringLiteral("column %1 is not a text").arg(QString::fromUtf8(sqlite3_column_name(m_stmt, column))));
    // The text is fetched before its length, so the byte count is that of the UTF-8 form just
    // produced.
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return QByteArrayView(data, sqlite3_column_bytes(m_stmt, column));
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

SqliteDb::~SqliteDb()
{
    close();
}

// Any earlier connection is closed first, releasing its cached statements. ReadOnly leaves out
// SQLITE_OPEN_CREATE, so a missing file fails instead of being created.
void SqliteDb::open(const QString &path, OpenMode mode)
{
    close();
    m_path = path;
    sqlite3 *db = nullptr;
    const int flags = mode == OpenMode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    // SQLite usually hands back a handle even when opening fails; the message is taken from it,
    // and it is then closed (closing a null handle does nothing).
    if (rc != SQLITE_OK) {
        const QString reason = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db);
        throw DatabaseError(QStringLiteral("cannot open database %1: %2").arg(path, reason));
    }
    m_db = db;
    // The busy timeout makes a statement wait up to busyTimeoutMs for another connection's lock
    // instead of failing at once.
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, busyTimeoutMs);
    try {
        // Reading the schema fails here, before anything is written, when the file is not a database.
        exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    } catch (const OrvalenError &e) {
        close();
        throw DatabaseError(QStringLiteral("cannot open database %1: %2").arg(path, e.message()));
    }
}

// Every cached statement is finalized first, because sqlite3_close refuses to close a connection
// that still has unfinalized statements.
void SqliteDb::close()
{
    for (sqlite3_stmt *stmt : std::as_const(m_cache))
        sqlite3_finalize(stmt);
    m_cache.clear();
    if (m_db) {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
}

void SqliteDb::fail(const QString &what) const
{
    throw DatabaseError(QStringLiteral("%1: %2").arg(what, QString::fromUtf8(sqlite3_errmsg(m_db))));
}

// sqlite3_exec runs every statement of a text separated by semicolons; the error text it allocates
// is freed with sqlite3_free.
void SqliteDb::exec(const QString &sql)
{
    if (!m_db)
        throw NotInitializedError(QStringLiteral("database is not open"));
    char *err = nullptr;
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString reason = QString::fromUtf8(err ? err : sqlite3_errmsg(m_db));
        sqlite3_free(err);
        throw DatabaseError(reason);
    }
}

Statement SqliteDb::prepare(const QString &sql)
{
    if (!m_db)
        throw NotInitializedError(QStringLiteral("database is not open"));
    // The cache is keyed by the exact SQL text, so two texts that differ only in spacing compile
    // twice. A failed prepare throws before anything is cached.
    sqlite3_stmt *stmt = m_cache.value(sql, nullptr);
    if (!stmt) {
        const QByteArray utf8 = sql.toUtf8();
        if (sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) !=
            SQLITE_OK)
            fail(QStringLiteral("prepare"));
        m_cache.insert(sql, stmt);
    }
    return Statement(stmt, m_db);
}

int SqliteDb::changes() const
{
    return sqlite3_changes(m_db);
}

int64_t SqliteDb::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int64_t SqliteDb::userVersion()
{
    Statement st = prepare(QStringLiteral("PRAGMA user_version"));
    st.step();
    return st.intAt(0);
}

// Rolls back only while a transaction is open (autocommit off). Its result is ignored, so the
// failure that led here is the one inTransaction rethrows.
void SqliteDb::rollbackQuietly()
{
    if (m_db && !sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}
