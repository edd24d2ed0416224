#pragma once

#include "crypto/ArchiveCipher.h"
#include "sync/SyncItem.h"
#include "sync/SyncReport.h"
#include "sync/SyncState.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMultiHash>
#include <QString>

class AppDB;

// The local side of a sync, run on the database worker: reading the diary into items, settling the
// pulled versions against it in one transaction of note.db, and preparing what goes up. Every step
// can run again after an interruption without duplicating anything: a row the server already knows
// by its content is adopted rather than sent or written twice, and conflict copies carry ids that
// every device derives alike. With a key, batches go up encrypted and pictures are named by a keyed
// hash, so the server learns neither the text nor which pictures a diary holds.
class SyncDiary final
{
public:
    SyncDiary(AppDB &db, SyncState &state, QString imageDir, std::optional<CipherKey> key = std::nullopt)
        : m_db(&db), m_state(&state), m_imageDir(std::move(imageDir)), m_key(std::move(key))
    {
    }

    // One device's batch as downloaded.
    struct Batch
    {
        QString device;
        int64_t seq = 0;
        QByteArray bytes;
    };
    // The pulled batches read and folded per item.
    struct Pulled
    {
        QList<SyncItem> items; // categories first
        QList<SyncItem> copies;
        QMap<QString, int64_t> lastSeq;  // per device
        QMap<QString, QString> pictures; // file name to stored name, missing locally
    };
    // Throws SyncError for a batch that cannot be read or has a format newer than this one, and
    // CipherError for an encrypted batch without the key (NoPassphrase) or that the key does not open.
    Pulled read(const QList<Batch> &batches) const;

    // Settles `pulled` against the diary in one transaction, then records the outcome in the
    // sidecar. Counts what came down and the copies made into `report`; true when note.db changed.
    bool merge(const Pulled &pulled, SyncReport &report);

    struct Push
    {
        int64_t seq = 0;
        QByteArray batch;
        QList<SyncItem> items;                      // what the batch holds (fields dropped)
        QList<std::pair<QString, QString>> uploads; // local picture file, stored name
    };
    // Gives every unsynced row an id and reserves the batch's number (both kept in the sidecar), then
    // builds the batch of everything changed since last agreed. No items: nothing to push.
    Push preparePush();
    // Records a batch the server now holds as agreed.
    void pushed(const Push &push);

    // The picture file names a note's text links to ("assets:///image/NAME").
    static QStringList pictureNames(const QString &content);
    // "SHA256.ext" of a picture file; with a key, the HMAC-SHA256 of its bytes under the key, without
    // the file's ending. Empty when it cannot be read.
    static QString storedName(const QString &path, const std::optional<CipherKey> &key = std::nullopt);

private:
    struct Local
    {
        QHash<QString, SyncItem> byGid;                  // mapped rows, as items of now
        QMultiHash<QString, int64_t> unmappedNotes;      // hash to local id
        QMultiHash<QString, int64_t> unmappedCategories; // hash to local id
        QHash<int64_t, QString> noteGid, categoryGid;    // local id to gid
    };
    Local scan(QHash<QString, SyncState::Record> &records, bool assignIds);
    // The batch's JSON, opened with the key when it is encrypted.
    QByteArray openBatch(const QByteArray &bytes) const;
    // Writes `item` to its row (`localId`, or a new one); yields the row, none once deleted.
    std::optional<int64_t> write(const SyncItem &item, std::optional<int64_t> localId,
                                 const QHash<QString, SyncState::Record> &records);

    AppDB *m_db;
    SyncState *m_state;
    QString m_imageDir;
    std::optional<CipherKey> m_key;
};
