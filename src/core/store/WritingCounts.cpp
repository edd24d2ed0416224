/*
 * Keeps a per-note cache of writing counts in its own file, attached to the store's connection as
 * schema `counts`. Temporary triggers on main.note delete a note's cached row whenever the note is
 * inserted, its id, title or content change, or it is deleted, so only counts of unchanged texts
 * survive. keptNow hands back what is cached, throwing all of it away once another connection has
 * committed to note.db; keepNow stores new counts in one transaction. Failures are logged and
 * leave the store working without the cache.
 */
#include "store/WritingCounts.h"

#include "base/Errors.h"
#include "store/SqliteDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcWritingCounts, "orvalen.stats.counts")

namespace {

// Temporary: they live with the connection and leave note.db's schema as it is.
const char *const triggerSql[] = {
    "CREATE TEMP TRIGGER IF NOT EXISTS counts_note_insert AFTER INSERT ON main.note BEGIN "
    "DELETE FROM note_counts WHERE id = new.id; END",
    "CREATE TEMP TRIGGER IF NOT EXISTS counts_note_update AFTER UPDATE OF id, title, content ON main.note BEGIN "
    "DELETE FROM note_counts WHERE id IN (old.id, new.id); END",
    "CREATE TEMP TRIGGER IF NOT EXISTS counts_note_delete AFTER DELETE ON main.note BEGIN "
    "DELETE FROM note_counts WHERE id = old.id; END",
};

} // namespace

// A writable store whose file cannot be attached deletes it, with its log and shared-memory files,
// and attaches a fresh one; a read-only store goes without.
void WritingCounts::openNow(const QString &databaseDir, bool readOnly)
{
    m_path = QDir(databaseDir).filePath(fileName());
    m_readOnly = readOnly;
    if (attachNow(readOnly) || readOnly)
        return;
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(m_path + suffix);
    attachNow(false);
}

void WritingCounts::closeNow()
{
    detachNow();
}

bool WritingCounts::attachNow(bool readOnly)
{
    // A read-only store has nothing to attach when no file exists yet.
    if (readOnly && !QFileInfo::exists(m_path))
        return false;
    try {
        m_db->prepare(QStringLiteral("ATTACH DATABASE ? AS counts")).bind(1, m_path).exec();
        m_attached = true;
        if (!readOnly) {
            m_db->exec(QStringLiteral("PRAGMA counts.journal_mode = WAL"));
            m_db->exec(QStringLiteral("PRAGMA counts.synchronous = NORMAL"));
            // `bytes`: the UTF-8 bytes of the title and the text that were counted.
            m_db->exec(QStringLiteral("CREATE TABLE IF NOT EXISTS counts.note_counts (id INTEGER PRIMARY KEY, bytes "
                                      "INTEGER NOT NULL, written INTEGER NOT NULL)"));
            // The triggers' unqualified note_counts resolves to the attached table; IF NOT EXISTS
            // lets a second attach on the same connection pass.
            for (const char *sql : triggerSql)
                m_db->exec(QString::fromUtf8(sql));
        }
        // Reading the table makes the attach fail here, rather than at first use, when the file is
        // not a database or (read-only) lacks the table.
        m_db->exec(QStringLiteral("SELECT count(*) FROM counts.note_counts WHERE id = 0"));
        return true;
    } catch (const OrvalenError &e) {
        qCInfo(lcWritingCounts).noquote() << "writing counts not usable:" << e.message();
        // Undoes the partial attach, so m_attached is true only while the cache is usable.
        detachNow();
        return false;
    }
}

void WritingCounts::detachNow()
{
    if (!m_attached)
        return;
    // Cleared first, so a detach that fails is not tried again.
    m_attached = false;
    try {
        // If the triggers stayed, a note write after the detach would fire triggers on a table
        // that is no longer there.
        m_db->exec(QStringLiteral("DROP TRIGGER IF EXISTS temp.counts_note_insert; "
                                  "DROP TRIGGER IF EXISTS temp.counts_note_update; "
                                  "DROP TRIGGER IF EXISTS temp.counts_note_delete"));
        m_db->exec(QStringLiteral("DETACH DATABASE counts"));
    } catch (const OrvalenError &e) {
        qCWarning(lcWritingCounts).noquote() << "cannot detach the writing counts:" << e.message();
    }
}

QHash<int64_t, WritingCounts::Kept> WritingCounts::keptNow()
{
    QHash<int64_t, Kept> kept;
    if (!m_attached)
        return kept;
    try {
        // Changes only when another connection commits to note.db (or to the counts).
        Statement version = m_db->prepare(QStringLiteral("PRAGMA main.data_version"));
        // Example: the last call saw 5 and this one sees 7, so another connection committed and
        // any kept count may be stale. The first call has nothing to compare against and trusts
        // the cache.
        const std::optional<int64_t> now = version.step() ? std::optional<int64_t>(version.intAt(0)) : std::nullopt;
        const bool elsewhere = !now || (m_dataVersion && *m_dataVersion != *now);
        m_dataVersion = now;
        // A writable store empties the cache; a read-only one cannot, so it returns nothing each
        // time this happens.
        if (elsewhere && !m_readOnly) {
            m_db->exec(QStringLiteral("DELETE FROM counts.note_counts"));
            return kept;
        }
        if (elsewhere)
            return kept;
        Statement st = m_db->prepare(QStringLiteral("SELECT id, bytes, written FROM counts.note_counts"));
        while (st.step())
            kept.insert(st.intAt(0), Kept{st.intAt(1), int(st.intAt(2))});
    } catch (const OrvalenError &e) {
        qCInfo(lcWritingCounts).noquote() << "writing counts unreadable:" << e.message();
        // A partly read cache is dropped whole, so the caller gets either every kept count or
        // none.
        kept.clear();
    }
    return kept;
}

void WritingCounts::keepNow(const QList<std::pair<int64_t, Kept>> &counted)
{
    if (!m_attached || m_readOnly || counted.isEmpty())
        return;
    try {
        // All rows go in one transaction. INSERT OR REPLACE overwrites a note's earlier row, and
        // the cached statement is compiled only once for the whole loop.
        m_db->transaction([this, &counted] {
            for (const auto &[id, kept] : counted)
                m_db->prepare(QStringLiteral("INSERT OR REPLACE INTO counts.note_counts VALUES (?, ?, ?)"))
                    .bind(1, id)
                    .bind(2, kept.bytes)
                    .bind(3, int64_t(kept.written))
                    .exec();
        });
    } catch (const OrvalenError &e) {
        // The transaction has rolled back, so the cache stays as it was before this call.
        qCInfo(lcWritingCounts).noquote() << "writing counts not kept:" << e.message();
    }
}
