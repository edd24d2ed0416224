#pragma once

#include "store/SqliteDb.h"
#include "sync/SyncItem.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

// What this device last agreed with the server, kept in "sync.db" beside note.db (its own SQLite
// file, so the diary's tables stay as they are): this device's id, name and batch counter, the
// last batch read of every device, and per synced item its local row, the version last agreed and
// whether it still has to go up. Used on the database worker thread only, like the diary's connection.
class SyncState final
{
public:
    static QString fileName() { return QStringLiteral("sync.db"); }

    struct Record
    {
        SyncItem agreed;                // the version last agreed (no fields); an empty vector when never agreed
        std::optional<int64_t> localId; // the row in note.db; none once deleted
        bool pending = false;           // the local row must go up even when its hash is the agreed one
    };

    SyncState() = default;
    Q_DISABLE_COPY_MOVE(SyncState)

    // Opens (creating) the sidecar in `folder`; a new one gets a random device id and `deviceName`.
    void open(const QString &folder, const QString &deviceName);
    void close() { m_db.close(); }
    bool isOpen() const { return m_db.isOpen(); }
    template <typename F> void transaction(F &&body) { m_db.transaction(std::forward<F>(body)); }

    QString deviceId() const { return m_deviceId; }
    QString deviceName() const { return m_deviceName; }
    // The sequence number the next batch of this device takes.
    int64_t nextSeq();
    void setNextSeq(int64_t seq);
    QString meta(const QString &key);
    void setMeta(const QString &key, const QString &value);

    // The last batch read per device.
    QMap<QString, int64_t> seen();
    void setSeen(const QString &device, int64_t seq);

    QHash<QString, Record> records();
    // Only the records an incremental sync needs: those of the items `gids`, those of the note rows
    // `noteIds`, every category's and every one still to go up.
    QHash<QString, Record> records(const QSet<QString> &gids, const QSet<int64_t> &noteIds);
    void put(const Record &record);
    void remove(const QString &gid);

    bool hasPicture(const QString &stored);
    void addPicture(const QString &stored);

private:
    static Record recordAt(const Statement &st);

    SqliteDb m_db;
    QString m_deviceId;
    QString m_deviceName;
};
