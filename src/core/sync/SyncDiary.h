#pragma once

#include "crypto/ArchiveCipher.h"
#include "sync/SyncChangeLog.h"
#include "sync/SyncItem.h"
#include "sync/SyncReport.h"
#include "sync/SyncState.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMultiHash>
#include <QSet>
#include <QString>

#include <memory>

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
        int64_t seq = 0; // 0 for a part of a snapshot
        QByteArray bytes;
        QString path = {}; // below the sync folder; empty for the batch file of `device` and `seq`
        QString remotePath() const;
    };
    // The pulled batches read and folded per item.
    struct Pulled
    {
        QList<SyncItem> items; // categories first
        QList<SyncItem> copies;
        QMap<QString, int64_t> lastSeq;  // per device
        QMap<QString, int64_t> covers;   // the last batch per device a snapshot read covers
        QMap<QString, QString> pictures; // file name to stored name, missing locally
    };
    // One batch read into its items, on any thread. Throws SyncError for a batch that cannot be read
    // or has a format newer than this one, and CipherError for an encrypted batch without the key
    // (NoPassphrase) or that the key does not open.
    struct Parsed
    {
        QString device;
        int64_t seq = 0;
        QList<SyncItem> items;
        std::optional<VersionVector> covers; // a snapshot's last part: the batches it covers
    };
    static Parsed parse(const Batch &batch, const std::optional<CipherKey> &key);
    // The batches read, in order, folded per item (their items are moved out); on any thread (it
    // touches no database).
    Pulled read(const QList<std::shared_ptr<Parsed>> &batches) const;
    // Both steps at once.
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
    // Gives every unsynced row an id (kept in the sidecar) and finds every item changed since last
    // agreed, reading only the rows written since the last sync where that is known. Yields how many
    // items have to go up.
    int preparePush();
    // The next batch of at most `limit` of them, its number reserved, each row read as it is now; no
    // items once all were taken. A batch may be made while the one before still goes up.
    Push nextPush(int limit);
    // Records a batch the server now holds as agreed.
    void pushed(const Push &push);
    // Every batch went up and was recorded: what preparePush() read counts as agreed from now on.
    void pushDone();

    // A snapshot of every item as agreed, in parts of at most `limit` items, for computers that join
    // later. Made only right after everything went up, when every row holds what was agreed: none
    // (no parts) otherwise. Each part is made when asked for, so memory stays bounded; an empty part
    // means a row was written meanwhile and the snapshot is given up. The last part names the last
    // batch of every device it covers.
    struct Snapshot
    {
        int parts = 0;
        int64_t covered = 0; // the sum of the covered batch numbers: larger is newer
    };
    Snapshot startSnapshot(int limit);
    QByteArray snapshotPart(int index);

    // The picture file names a note's text links to ("assets:///image/NAME").
    static QStringList pictureNames(const QString &content);
    // "SHA256.ext" of a picture file; with a key, the HMAC-SHA256 of its bytes under the key, without
    // the file's ending. Empty when it cannot be read.
    static QString storedName(const QString &path, const std::optional<CipherKey> &key = std::nullopt);

private:
    struct Local
    {
        QHash<QString, SyncItem> byGid;                  // mapped rows read, as items of now
        QMultiHash<QString, int64_t> unmappedNotes;      // hash to local id
        QMultiHash<QString, int64_t> unmappedCategories; // hash to local id
        QHash<int64_t, QString> noteGid, categoryGid;    // local id to gid
        QSet<QString> candidates; // when not every row was read: the items whose rows were looked at
    };
    // Makes sure the records of `gids` and of the rows `since` names are at hand (all of them when
    // `since` knows nothing); each is read from the sidecar once per sync.
    void loadRecords(const SyncChangeLog::Since &since, const QSet<QString> &gids);
    // The rows `since` names and those of the items `read` (every row when it knows nothing), as
    // items with their hashes; only the items `withFields` keep their fields. `assignIds` gives
    // unmapped rows a global id.
    Local scan(const SyncChangeLog::Since &since, bool assignIds, const QSet<QString> &withFields,
               const QSet<QString> &read);
    // Writes `item` to its row (`localId`, or a new one); yields the row, none once deleted.
    std::optional<int64_t> write(const SyncItem &item, std::optional<int64_t> localId);
    // The stored name of a picture file, each file hashed once per sync.
    QString storedNameOnce(const QString &path);
    // The text of the fields of the row of `rec` as it is now, with a note's text in `content`;
    // none once the row is gone.
    std::optional<QByteArray> rowText(const SyncState::Record &rec, const QHash<int64_t, QString> &categoryGids,
                                      QString *content);
    // Names in `item` the pictures its text `content` links to; those the server may lack, each once
    // per sync, go to `uploads`.
    void linkPictures(SyncItem &item, const QString &content, QList<std::pair<QString, QString>> *uploads);
    // A batch-like file: `head` (an object's opening and members) closed by the format and `items`
    // (the text of a JSON array), encrypted with the key when there is one.
    QByteArray fileOf(QByteArray head, QByteArrayView items) const;

    AppDB *m_db;
    SyncState *m_state;
    QString m_imageDir;
    std::optional<CipherKey> m_key;
    QHash<QString, SyncState::Record> m_records; // read once per sync, kept up to date as it writes
    bool m_allRecords = false;
    SyncChangeLog::Since m_pushSince;                     // what preparePush() read
    QStringList m_queue;                                  // still to go up, categories first
    QHash<int64_t, QString> m_categoryGids;               // local category id to gid, as preparePush() left them
    QHash<QString, QString> m_storedNames;                // picture file to stored name
    QHash<QString, bool> m_pictureThere;                  // stored name: on the server or queued in this sync
    std::optional<QHash<int64_t, Category>> m_categories; // read once per batch made
    struct SnapshotRun
    {
        QHash<QString, SyncState::Record> records;
        QStringList order; // categories first
        Json covers;
        int limit = 0;
    };
    SnapshotRun m_snapshot;
    // After the first group of batches settled in this sync, the later groups read only their own
    // items' rows; the rows without a global id found then wait here to be adopted.
    bool m_settledOnce = false;
    QSet<int64_t> m_movedOut; // notes a merge left without their deleted category
    QMultiHash<QString, int64_t> m_unmappedNotes;
};
