/*
 * Keeps, per connection, temporary tables: one logs the note ids that each insert, update or
 * delete reaches, the other holds each device's data_version at its last settle. track() must run
 * before the others. read() chooses between a full read and the logged ids. settle(), forget() and
 * rebase() trim the log by its rising sequence `n`, so any write noted after a mark sorts above
 * it.
 */
#include "sync/SyncChangeLog.h"

#include "store/SqliteDb.h"

void SyncChangeLog::track(SqliteDb &db)
{
    // AUTOINCREMENT keeps `n` rising and never reused, even after deletes, so a mark from read()
    // or lastMark() splits older writes from later ones.
    db.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS sync_written (n INTEGER PRIMARY KEY AUTOINCREMENT, "
                           "id INTEGER NOT NULL)"));
    db.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS sync_settled (device TEXT PRIMARY KEY, "
                           "dataVersion INTEGER NOT NULL)"));
    db.exec(QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS sync_note_insert AFTER INSERT ON main.note BEGIN "
                           "INSERT INTO sync_written (id) VALUES (new.id); END"));
    // An update that changes the id notes both ids, so neither row is missed.
    db.exec(QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS sync_note_update AFTER UPDATE ON main.note BEGIN "
                           "INSERT INTO sync_written (id) VALUES (old.id); "
                           "INSERT INTO sync_written (id) SELECT new.id WHERE new.id <> old.id; END"));
    db.exec(QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS sync_note_delete AFTER DELETE ON main.note BEGIN "
                           "INSERT INTO sync_written (id) VALUES (old.id); END"));
}

SyncChangeLog::Since SyncChangeLog::read(SqliteDb &db, const QString &device)
{
    Since since;
    // data_version changes only when another connection commits; this connection's own commits
    // leave it as it was.
    Statement version = db.prepare(QStringLiteral("PRAGMA data_version"));
    version.step();
    since.dataVersion = version.intAt(0);
    Statement mark =
        db.prepare(QStringLiteral("SELECT coalesce(max(n), 0), count(DISTINCT id) FROM temp.sync_written"));
    mark.step();
    since.mark = mark.intAt(0);
    const int64_t written = mark.intAt(1);
    Statement settled = db.prepare(QStringLiteral("SELECT dataVersion FROM temp.sync_settled WHERE device = ?"));
    settled.bind(1, device);
    // Any of three cases keeps `everything` true: no settle yet for the device, another connection
    // committed since (stored 7, now 8), or more than fewRows distinct notes are noted (2001 reads
    // all, 2000 does not).
    if (!settled.step() || settled.intAt(0) != since.dataVersion || written > fewRows)
        return since;
    since.everything = false;
    Statement ids = db.prepare(QStringLiteral("SELECT DISTINCT id FROM temp.sync_written"));
    while (ids.step())
        since.notes.insert(ids.intAt(0));
    return since;
}

void SyncChangeLog::settle(SqliteDb &db, const QString &device, const Since &since)
{
    // The mark first: should the clean-up fail, more rows are read next time, never fewer.
    db.prepare(QStringLiteral("INSERT OR REPLACE INTO temp.sync_settled (device, dataVersion) VALUES (?, ?)"))
        .bind(1, device)
        .bind(2, since.dataVersion)
        .exec();
    // Only rows up to the mark taken at read() go; writes noted after it wait for the next sync.
    db.prepare(QStringLiteral("DELETE FROM temp.sync_written WHERE n <= ?")).bind(1, since.mark).exec();
}

int64_t SyncChangeLog::lastMark(SqliteDb &db)
{
    Statement mark = db.prepare(QStringLiteral("SELECT coalesce(max(n), 0) FROM temp.sync_written"));
    mark.step();
    return mark.intAt(0);
}

namespace {

void note(SqliteDb &db, const QSet<int64_t> &ids)
{
    for (const int64_t id : ids)
        db.prepare(QStringLiteral("INSERT INTO temp.sync_written (id) VALUES (?)")).bind(1, id).exec();
}

} // namespace

void SyncChangeLog::forget(SqliteDb &db, int64_t from, int64_t to, const QSet<int64_t> &kept)
{
    // The kept ids are noted first. Their new `n` lies above `to` when `to` is the last mark, so
    // the delete below spares them.
    note(db, kept);
    db.prepare(QStringLiteral("DELETE FROM temp.sync_written WHERE n > ? AND n <= ?")).bind(1, from).bind(2, to).exec();
}

void SyncChangeLog::rebase(SqliteDb &db, const QString &device, const Since &since, int64_t to,
                           const QSet<int64_t> &differing)
{
    // The rows first, then the mark: should this stop half-way, more rows are read next time, never fewer.
    note(db, differing);
    db.prepare(QStringLiteral("DELETE FROM temp.sync_written WHERE n <= ?")).bind(1, to).exec();
    // A mark of 0 deletes nothing more, since `n` starts at 1; only the data_version is stored.
    settle(db, device, Since{false, {}, 0, since.dataVersion});
}
