#pragma once

#include "base/Secret.h"
#include "crypto/ArchiveCipher.h"
#include "crypto/PassphraseCheck.h"
#include "sync/SyncDiary.h"
#include "sync/SyncReport.h"
#include "webdav/WebDavClient.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class AppDB;
class NoteHive;
class QNetworkAccessManager;
struct WebDavInfo;

// Two-way sync of one diary with the account's "orvalen/sync/" folder: pull the batches other
// devices wrote since the last sync, settle them into note.db in one transaction (and announce the
// change), then push this device's changes as one batch of its own, pictures first. One sync at a
// time per diary: a lock file beside the sidecar refuses a second one, in this process or another.
// Lives on the thread of the network manager (the UI thread); database work runs on the diary's worker.
class SyncEngine final : public QObject
{
    Q_OBJECT
public:
    struct Setup
    {
        QString sidecarDir; // where sync.db and its lock live: the database folder
        QString imageDir;   // the diary's pictures
        QString tempDir;    // downloads land here first
        QString deviceName; // shown in conflict copies made from this device's edits
        // The encryption key of this computer ("加密密码"); none: it encrypts nothing. An account
        // that is encrypted already is opened with this key when it has the account's salt, else
        // with `passphrase`; the key that passphrase gives is handed to `adoptKey`.
        std::optional<CipherKey> key = std::nullopt;
        Secret passphrase = {};
        std::function<void(const CipherKey &)> adoptKey = {};
        // Encryption with the passphrase asked each time: no key is kept, only this check. The key is
        // made from `passphrase` for this sync alone; without one the sync asks for it, and never
        // goes up unencrypted.
        std::optional<PassphraseCheck> askedCheck = std::nullopt;
    };
    // Stage ("下载"/"上传"), done and total.
    using Progress = std::function<void(const QString &stage, int done, int total)>;

    SyncEngine(AppDB &db, QNetworkAccessManager &network, WebDavClient::Account account, Setup setup,
               QObject *parent = nullptr);
    ~SyncEngine() override;
    Q_DISABLE_COPY_MOVE(SyncEngine)

    // Fails with SyncError (another sync runs, a newer or damaged remote format) or WebDavError; a
    // failed sync leaves both sides consistent and the next one completes it.
    QFuture<SyncReport> run(Progress progress = {});

    // The engine for the diary of the data folder in use, the stored account `info` and the stored
    // encryption key, which a key opened with `passphrase` replaces.
    static std::unique_ptr<SyncEngine> forDiary(AppDB &db, QNetworkAccessManager &network, NoteHive &hive,
                                                const WebDavInfo &info, const Secret &passphrase = {});
    // The name this device shows in conflict copies: ORVALEN_DEVICE_NAME, else the host name.
    static QString deviceName();

    // The Chinese sentence for a failed sync.
    static QString describe(const std::exception &e);
    // Whether the sync failed because the account is encrypted and no key or passphrase opened it.
    static bool needsPassphrase(const std::exception &e);

private:
    struct Run;
    void fail(const std::shared_ptr<Run> &run, std::exception_ptr error);
    void readFormat(std::shared_ptr<Run> run);
    void readKey(std::shared_ptr<Run> run);
    void encryptAccount(std::shared_ptr<Run> run);
    void useKey(const std::shared_ptr<Run> &run, const std::optional<CipherKey> &key);
    void listBatches(std::shared_ptr<Run> run);
    void listSnapshots(std::shared_ptr<Run> run, bool joining);
    void fetchBatches(std::shared_ptr<Run> run);
    static bool startsAfterSnapshot(const std::shared_ptr<Run> &run, int index);
    void settleGroup(std::shared_ptr<Run> run);
    void downloadPictures(std::shared_ptr<Run> run);
    // The plain picture file a download `part` gives, checked against its name `stored`; throws
    // SyncError for a body that does not match and CipherError for one the key does not open.
    static QString openPicture(const QString &part, const QString &stored, const std::optional<CipherKey> &key);
    void mergePulled(std::shared_ptr<Run> run);
    void preparePush(std::shared_ptr<Run> run);
    void pushNext(std::shared_ptr<Run> run);
    void pushDone(std::shared_ptr<Run> run);
    void listPictures(std::shared_ptr<Run> run);
    // Up to this many pictures in a batch go up without listing the picture folder first.
    static constexpr int fewPictures = 4;
    void uploadPictures(std::shared_ptr<Run> run);
    // Runs `start(i)` for every i below `count`, a few at once; each calls the function it is given
    // when it has ended (a failure fails the run instead). `all` runs after the last has ended.
    struct Spread;
    void spread(const std::shared_ptr<Run> &run, int count, std::function<void(int, std::function<void()>)> start,
                std::function<void()> all);
    void pump(const std::shared_ptr<Run> &run, const std::shared_ptr<Spread> &s);
    void uploadBatch(std::shared_ptr<Run> run);
    void writeSnapshot(std::shared_ptr<Run> run);
    void placeSnapshot(std::shared_ptr<Run> run, SyncDiary::Snapshot snapshot, int index);
    void finish(std::shared_ptr<Run> run);
    // Puts `localFile` at `remotePath` through a temporary name and a MOVE that never overwrites;
    // yields false when the name was taken already.
    QFuture<bool> placeFile(const std::shared_ptr<Run> &run, const QString &localFile, const QString &remotePath);
    template <typename T, typename F> void then(const std::shared_ptr<Run> &run, QFuture<T> future, F &&next);
    template <typename F> void listFolder(const std::shared_ptr<Run> &run, const QString &folder, F &&next);

    AppDB *m_db;
    QNetworkAccessManager *m_network;
    WebDavClient::Account m_account;
    Setup m_setup;
};
