#pragma once

#include <QSet>
#include <QString>

#include <cstdint>

class SqliteDb;

// Which notes of note.db were written since the last sync through one connection, so that an
// incremental sync reads those rows only. Temporary triggers (they live with the connection and
// are never stored in note.db) note the id of every note an insert, update or delete reaches,
// whoever on this connection writes it. PRAGMA data_version tells whether another connection (the
// command line, another process) committed since: then nothing is known and the whole diary is read.
class SyncChangeLog final
{
public:
    // Above this many notes written, reading the whole diary costs no more.
    static constexpr qsizetype fewRows = 2000;

    struct Since
    {
        bool everything = true; // read every row: no earlier sync on this connection, or others wrote
        QSet<int64_t> notes;    // else the notes written since (rows read for their records come on top)
        int64_t mark = 0;       // the last write noted when read
        int64_t dataVersion = 0;
    };

    // Starts noting writes on `db` (once per connection). Outside of a transaction.
    static void track(SqliteDb &db);
    // What was written since the last settle() of `device` on `db`.
    static Since read(SqliteDb &db, const QString &device);
    // Every row not noted since `since` was read holds what was last agreed (or is still to go up):
    // the next sync of `device` may start from here.
    static void settle(SqliteDb &db, const QString &device, const Since &since);

    // The last write noted so far; 0 when none is.
    static int64_t lastMark(SqliteDb &db);
    // Forgets the writes noted after `from` up to `to`, the sync's own, which hold what it agreed;
    // the rows `kept` stay noted.
    static void forget(SqliteDb &db, int64_t from, int64_t to, const QSet<int64_t> &kept);
    // Every row was read at `since` and the writes noted up to `to` are accounted for: from here on
    // only the rows `differing` (found unlike what was agreed) and the rows written later are noted.
    static void rebase(SqliteDb &db, const QString &device, const Since &since, int64_t to,
                       const QSet<int64_t> &differing);
};
