#pragma once

#include "store/SqliteDb.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <cstdint>

class NoteRepositoryImpl;

// The entries this diary imported, by their source keys, kept in "imports.db" beside note.db (its own
// SQLite file, so the diary's tables stay as they are; a diary that never imported has none).
//
// The notes and their keys live in two files, so an import records its keys as pending, with the row
// and time of each new note, before note.db commits, and marks them done after. A pending key found
// later (the import was killed between the two) counts only when its note is there: the commit went
// through. Used on the database worker thread only, like the diary's connection.
class ImportLedger final
{
public:
    static QString fileName() { return QStringLiteral("imports.db"); }

    struct Row
    {
        QByteArray sourceKey;
        int64_t noteId = 0;
        int64_t time = 0;
    };

    ImportLedger() = default;
    Q_DISABLE_COPY_MOVE(ImportLedger)

    // The keys imported before into the diary whose note.db is in `folder`, read without writing
    // anything but the roll-back of a killed import's transaction (none when the file is missing).
    static QSet<QByteArray> knownKeys(const QString &folder, NoteRepositoryImpl &notes);

    // Opens (creating) the file in `folder`, settles pending keys against `notes` and yields every
    // key imported before. Called inside note.db's write transaction, so that no other import is
    // between its two commits meanwhile.
    QSet<QByteArray> open(const QString &folder, NoteRepositoryImpl &notes);
    // Records `rows` as pending, committed and synced to the disk before it returns.
    void addPending(const QList<Row> &rows);
    // After note.db committed: the pending `keys` are done.
    void markDone(const QList<QByteArray> &keys);
    // After note.db did not commit: the pending `keys` go.
    void dropPending(const QList<QByteArray> &keys);
    bool isOpen() const { return m_db.isOpen(); }
    void close() { m_db.close(); }

private:
    // Every key of the open file; pending ones whose note is missing are left out (and, when
    // `settle`, removed, while those whose note is there are marked done).
    static QSet<QByteArray> keys(SqliteDb &db, NoteRepositoryImpl &notes, bool settle);

    SqliteDb m_db;
};
