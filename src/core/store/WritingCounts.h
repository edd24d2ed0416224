#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

class SqliteDb;

// Each note's WritingCount, kept in "counts.db" beside "note.db" (attached to the store's connection as
// schema `counts`), so the statistics count only the notes written since they last read.
//
// A kept count belongs to the note's title and text of the byte lengths stored with it. Temporary
// triggers of the connection forget a note's count in the transaction of every write of its title or
// text (from any store with the file attached); a program that does not know the file is met by the
// lengths, and, while the store is open, by `PRAGMA data_version`: when another connection committed
// since the last read, every count is read again. The counts are never trusted beyond that: a count
// missing, of other lengths or unreadable is counted again from the note.
class WritingCounts final
{
public:
    static QString fileName() { return QStringLiteral("counts.db"); }

    explicit WritingCounts(SqliteDb *db) : m_db(db) {}

    // On the worker, once the connection is open: attaches the file of the folder `databaseDir`, made
    // when missing and made again when it cannot be read. Never fails: without it every note is counted.
    void openNow(const QString &databaseDir, bool readOnly);
    void closeNow();

    struct Kept
    {
        int64_t bytes;
        int written;
    };
    // On the worker, at the start of a statistics read: the counts kept, by note id (nothing kept when
    // another connection committed since the last read).
    QHash<int64_t, Kept> keptNow();
    // On the worker, after the read: keeps the counts of the notes that were counted.
    void keepNow(const QList<std::pair<int64_t, Kept>> &counted);

private:
    bool attachNow(bool readOnly);
    void detachNow();

    SqliteDb *m_db;
    QString m_path;
    bool m_attached = false;
    bool m_readOnly = true;
    std::optional<int64_t> m_dataVersion;
};
