/*
 * Keeps this device's sync bookkeeping in its own SQLite file. open() creates the meta, seen, item
 * and picture tables and, on the first open only, stores a new device id, the given name and a
 * batch counter of 1. The meta key-value table backs the device id, name and counter; seen holds
 * the last batch read per device; each item row becomes a Record through recordAt() and is written
 * back by put(), with kind stored as 0 for a note and 1 for a category. open() has to run before
 * any other call.
 */
#include "sync/SyncState.h"

#include <QDir>

void SyncState::open(const QString &folder, const QString &deviceName)
{
    m_db.open(QDir(folder).filePath(fileName()));
    // WAL lets reads of the file go on while a write is in progress.
    m_db.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    m_db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)"));
    m_db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS seen (device TEXT PRIMARY KEY, seq INTEGER NOT NULL)"));
    m_db.exec(
        QStringLiteral("CREATE TABLE IF NOT EXISTS item (gid TEXT PRIMARY KEY, kind INTEGER NOT NULL, localId INTEGER, "
                       "vv TEXT NOT NULL, hash TEXT NOT NULL, deleted INTEGER NOT NULL, editedAt INTEGER NOT NULL, "
                       "byDevice TEXT NOT NULL, byName TEXT NOT NULL, pending INTEGER NOT NULL)"));
    // One item per kind for each local row. SQLite treats NULLs as distinct in a unique index, so
    // any number of deleted items without a localId can coexist.
    m_db.exec(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS item_local ON item (kind, localId)"));
    m_db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS picture (stored TEXT PRIMARY KEY)"));
    // The id, name and counter are written together or not at all. The name is stored only when
    // the file is new, so a later open() ignores its `deviceName` argument and m_deviceName is
    // read back from the stored value.
    m_db.transaction([&] {
        m_deviceId = meta(QStringLiteral("deviceId"));
        if (m_deviceId.isEmpty()) {
            m_deviceId = SyncItem::newGid();
            setMeta(QStringLiteral("deviceId"), m_deviceId);
            setMeta(QStringLiteral("deviceName"), deviceName);
            setMeta(QStringLiteral("nextSeq"), QStringLiteral("1"));
        }
        m_deviceName = meta(QStringLiteral("deviceName"));
    });
}

QString SyncState::meta(const QString &key)
{
    Statement st = m_db.prepare(QStringLiteral("SELECT value FROM meta WHERE key = ?"));
    st.bind(1, key);
    // A missing key gives an empty QString; open() takes that to mean no device id yet.
    return st.step() ? st.textAt(0) : QString();
}

void SyncState::setMeta(const QString &key, const QString &value)
{
    m_db.prepare(QStringLiteral("INSERT OR REPLACE INTO meta (key, value) VALUES (?, ?)"))
        .bind(1, key)
        .bind(2, value)
        .exec();
}

int64_t SyncState::nextSeq()
{
    // toLongLong() returns 0 for a missing or non-numeric value, so the clamp yields at least 1:
    // missing gives 1, "0" gives 1, "-5" gives 1, "42" gives 42.
    return std::max<int64_t>(1, meta(QStringLiteral("nextSeq")).toLongLong());
}

void SyncState::setNextSeq(int64_t seq)
{
    setMeta(QStringLiteral("nextSeq"), QString::number(seq));
}

QMap<QString, int64_t> SyncState::seen()
{
    QMap<QString, int64_t> out;
    Statement st = m_db.prepare(QStringLiteral("SELECT device, seq FROM seen"));
    while (st.step())
        out.insert(st.textAt(0), st.intAt(1));
    return out;
}

void SyncState::setSeen(const QString &device, int64_t seq)
{
    m_db.prepare(QStringLiteral("INSERT OR REPLACE INTO seen (device, seq) VALUES (?, ?)"))
        .bind(1, device)
        .bind(2, seq)
        .exec();
}

namespace {
// The column order is the one recordAt() reads by index, 0 to 9.
const QString recordColumns =
    QStringLiteral("SELECT gid, kind, localId, vv, hash, deleted, editedAt, byDevice, byName, pending FROM item");
}

SyncState::Record SyncState::recordAt(const Statement &st)
{
    Record r;
    r.agreed.gid = st.textAt(0);
    // Only 0 reads as a note; any other stored value reads as a category.
    r.agreed.kind = st.intAt(1) == 0 ? SyncItem::Kind::Note : SyncItem::Kind::Category;
    // A NULL localId leaves the optional empty, the state of a deleted item.
    if (!st.isNull(2))
        r.localId = st.intAt(2);
    r.agreed.vv = VersionVector::fromText(st.textAt(3));
    r.agreed.hash = st.textAt(4);
    r.agreed.deleted = st.intAt(5) != 0;
    r.agreed.editedAt = st.intAt(6);
    r.agreed.by = st.textAt(7);
    r.agreed.byName = st.textAt(8);
    r.pending = st.intAt(9) != 0;
    return r;
}

QHash<QString, SyncState::Record> SyncState::records()
{
    QHash<QString, Record> out;
    Statement st = m_db.prepare(recordColumns);
    while (st.step()) {
        const Record r = recordAt(st);
        out.insert(r.agreed.gid, r);
    }
    return out;
}

QHash<QString, SyncState::Record> SyncState::records(const QSet<QString> &gids, const QSet<int64_t> &noteIds)
{
    QHash<QString, Record> out;
    const auto add = [&out](Statement &st) {
        while (st.step()) {
            const Record r = recordAt(st);
            out.insert(r.agreed.gid, r);
        }
    };
    // Every category row and every pending row is read first. The gid loop then skips gids already
    // gathered. Rows found again through noteIds replace themselves, because insert() is keyed by
    // gid.
    Statement always = m_db.prepare(recordColumns + QStringLiteral(" WHERE kind = 1 OR pending = 1"));
    add(always);
    // Statements come from the connection's cache: preparing one per lookup costs no parse.
    for (const QString &gid : gids) {
        if (out.contains(gid))
            continue;
        Statement st = m_db.prepare(recordColumns + QStringLiteral(" WHERE gid = ?"));
        st.bind(1, gid);
        add(st);
    }
    for (const int64_t id : noteIds) {
        Statement st = m_db.prepare(recordColumns + QStringLiteral(" WHERE kind = 0 AND localId = ?"));
        st.bind(1, id);
        add(st);
    }
    return out;
}

void SyncState::put(const Record &r)
{
    // INSERT OR REPLACE replaces the row with the same gid. Because of the unique (kind, localId)
    // index, it also deletes any other row of the same kind that held this localId.
    Statement st = m_db.prepare(QStringLiteral(
        "INSERT OR REPLACE INTO item (gid, kind, localId, vv, hash, deleted, editedAt, byDevice, byName, pending) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    st.bind(1, r.agreed.gid).bind(2, int64_t(r.agreed.kind == SyncItem::Kind::Note ? 0 : 1));
    // An empty localId is stored as NULL, which recordAt() reads back as none.
    if (r.localId)
        st.bind(3, *r.localId);
    else
        st.bindNull(3);
    st.bind(4, r.agreed.vv.toText())
        .bind(5, r.agreed.hash)
        .bind(6, int64_t(r.agreed.deleted ? 1 : 0))
        .bind(7, r.agreed.editedAt)
        .bind(8, r.agreed.by)
        .bind(9, r.agreed.byName)
        .bind(10, int64_t(r.pending ? 1 : 0));
    st.exec();
}

void SyncState::remove(const QString &gid)
{
    m_db.prepare(QStringLiteral("DELETE FROM item WHERE gid = ?")).bind(1, gid).exec();
}

bool SyncState::hasPicture(const QString &stored)
{
    Statement st = m_db.prepare(QStringLiteral("SELECT 1 FROM picture WHERE stored = ?"));
    st.bind(1, stored);
    // step() is true exactly when a row exists for `stored`.
    return st.step();
}

void SyncState::addPicture(const QString &stored)
{
    // OR IGNORE makes adding a picture that is already recorded a no-op.
    m_db.prepare(QStringLiteral("INSERT OR IGNORE INTO picture (stored) VALUES (?)")).bind(1, stored).exec();
}
