/*
 * Keeps a separate SQLite ledger of imported source keys beside the diary and reconciles it with
 * note.db. An import calls open inside note.db's write transaction to settle leftover pending rows
 * and get the known keys. It then calls addPending before note.db commits, and markDone or
 * dropPending after. knownKeys reads the same table through a short-lived connection and does not
 * settle. Both paths go through keys, where a done row always counts and a pending row counts only
 * if its note exists with the recorded time.
 */
#include "exchange/ImportLedger.h"

#include "store/NoteRepositoryImpl.h"

#include <QDir>
#include <QFileInfo>

namespace {

// These are the values of the state column; the literals 0 and 1 in the SQL below must agree with
// them.
enum State { Pending = 0, Done = 1 };

// Runs `sql`, whose one parameter is a key, for each of `keys`.
void eachKey(SqliteDb &db, const QString &sql, const QList<QByteArray> &keys)
{
    // Prepares one statement per key, and an empty list runs none; every caller runs this inside a
    // transaction, so all the changes commit together.
    for (const QByteArray &key : keys)
        db.prepare(sql).bindText(1, key).exec();
}

} // namespace

QSet<QByteArray> ImportLedger::knownKeys(const QString &folder, NoteRepositoryImpl &notes)
{
    const QString path = QDir(folder).filePath(fileName());
    if (!QFileInfo::exists(path))
        return {};
    // Opened for writing although nothing is written: an import killed inside the ledger's transaction
    // leaves a hot journal, which only a connection that may write rolls back (a read-only one fails).
    SqliteDb db;
    db.open(path, OpenMode::ReadWrite);
    QSet<QByteArray> out;
    db.readSnapshot([&] {
        // A file made by an import killed before its table was: nothing imported yet.
        if (db.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'imported'")).step())
            out = keys(db, notes, false);
    });
    return out;
}

QSet<QByteArray> ImportLedger::open(const QString &folder, NoteRepositoryImpl &notes)
{
    m_db.open(QDir(folder).filePath(fileName()));
    m_db.exec(QStringLiteral("PRAGMA synchronous = FULL"));
    m_db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS imported (sourceKey BLOB PRIMARY KEY, noteId INTEGER NOT "
                             "NULL, time INTEGER NOT NULL, state INTEGER NOT NULL)"));
    QSet<QByteArray> out;
    // Settling and reading share one transaction, so the confirmations and deletions commit
    // together or not at all.
    m_db.transaction([&] { out = keys(m_db, notes, true); });
    return out;
}

QSet<QByteArray> ImportLedger::keys(SqliteDb &db, NoteRepositoryImpl &notes, bool settle)
{
    QSet<QByteArray> out;
    QList<QByteArray> confirmed, gone;
    Statement st = db.prepare(QStringLiteral("SELECT sourceKey, noteId, time, state FROM imported"));
    while (st.step()) {
        const QByteArray key = st.textView(0).toByteArray();
        if (st.intAt(3) != Pending) {
            out.insert(key);
            continue;
        }
        const std::optional<Note> note = notes.getByIdNow(st.intAt(1));
        // Both the id and the time must match. For example, a pending row with noteId 42 and time
        // 1000 is gone when note 42 exists with time 2000.
        const bool committed = note && note->time == st.intAt(2);
        (committed ? confirmed : gone).append(key);
        if (committed)
            out.insert(key);
    }
    // knownKeys stops here, leaving pending rows as they are.
    if (!settle)
        return out;
    // Both lists are applied only after the SELECT has finished stepping, so the table is not
    // changed while it is being read.
    eachKey(db, QStringLiteral("UPDATE imported SET state = 1 WHERE sourceKey = ?"), confirmed);
    eachKey(db, QStringLiteral("DELETE FROM imported WHERE sourceKey = ?"), gone);
    return out;
}

void ImportLedger::addPending(const QList<Row> &rows)
{
    m_db.transaction([&] {
        for (const Row &row : rows)
            m_db.prepare(QStringLiteral("INSERT OR REPLACE INTO imported (sourceKey, noteId, time, state) "
                                        "VALUES (?, ?, ?, 0)"))
                .bindText(1, row.sourceKey)
                .bind(2, row.noteId)
                .bind(3, row.time)
                .exec();
    });
}

void ImportLedger::markDone(const QList<QByteArray> &keys)
{
    m_db.transaction([&] {
        // The state = 0 condition leaves keys that are already done, or absent, untouched.
        eachKey(m_db, QStringLiteral("UPDATE imported SET state = 1 WHERE sourceKey = ? AND state = 0"), keys);
    });
}

void ImportLedger::dropPending(const QList<QByteArray> &keys)
{
    m_db.transaction(
        [&] { eachKey(m_db, QStringLiteral("DELETE FROM imported WHERE sourceKey = ? AND state = 0"), keys); });
}
