#pragma once

#include "backup/BackupJobRunner.h"
#include "backup/InterceptorResp.h"
#include "crypto/PassphraseCheck.h"
#include "store/DiaryTables.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

#include <functional>
#include <optional>

// Base of the managers that run backup and restore jobs for a page: runs them on the application's
// job runner over the diary's tables, tells the page how far a running job has come and reports
// every outcome the same way, through reported().
class BaseCloudManager : public QObject
{
    Q_OBJECT
public:
    BaseCloudManager(BackupJobRunner &jobs, DiaryTables tables, QObject *parent = nullptr);
    ~BaseCloudManager() override;

    bool isRunning() const { return m_running; }
    BackupJobRunner &jobs() const { return m_jobs; }
    DiaryTables tables() const { return m_tables; }

    // Runs a job (BackupJobRunner::run) and follows it like the manager's own backups and restores.
    // A job without a key gets the key source's: backups are encrypted and restores opened with it.
    QFuture<InterceptorResp> run(AssetItem item, BackupJobRunner::Stages stages, BackupJobRunner::Prepare prepare = {});

    // Where the diary's encryption key comes from (read on the UI thread when a job starts).
    void setKeySource(std::function<std::optional<CipherKey>()> source) { m_keySource = std::move(source); }
    // Where the check of a passphrase asked each time comes from (nothing when it is not asked): a
    // backup then asks for it first (backupPassphraseNeeded) and encrypts with the key it gives.
    void setCheckSource(std::function<std::optional<PassphraseCheck>()> source) { m_checkSource = std::move(source); }
    // Runs the job that asked for a passphrase (passphraseNeeded, backupPassphraseNeeded) again with `passphrase`.
    void retryWithPassphrase(const Secret &passphrase);

signals:
    // From 0 to 1000 while a job of this manager runs.
    void progressChanged(int permille);
    void runningChanged(bool running);
    // The outcome of an operation the page started, as the sentence to show ("操作成功" unless the
    // operation has more to tell).
    void reported(const QString &message, bool success);
    // A restore met an encrypted archive that the stored key does not open: the page asks for the
    // passphrase and calls retryWithPassphrase(); `wrong` when the one given before did not open it.
    void passphraseNeeded(bool wrong);
    // A backup needs the passphrase that is asked each time: the page asks for it and calls
    // retryWithPassphrase(); `wrong` when the one given before is not the passphrase.
    void backupPassphraseNeeded(bool wrong);

protected:
    void reportSuccess(const QString &message = QStringLiteral("操作成功"));
    void reportFailure(const QString &message);
    // When `e` says an encrypted archive needs its passphrase, keeps `retry` and emits
    // passphraseNeeded(); true when it did.
    bool askPassphrase(const std::exception &e, std::function<void(const Secret &)> retry);
    // Calls `go` with the key a backup is to be encrypted with: nothing when the passphrase is not
    // asked each time (the job then takes the key source's); otherwise, once the passphrase asked for
    // (or `given`) has given the key, off the UI thread, that key.
    void withBackupKey(std::function<void(std::optional<CipherKey>)> go, const Secret &given = {});

private:
    // Follows the progress of a job's future; returns it unchanged. A future that is already
    // finished (a refused request) is not followed: the job that is running stays followed.
    QFuture<InterceptorResp> track(QFuture<InterceptorResp> future);

    BackupJobRunner &m_jobs;
    DiaryTables m_tables;
    QFutureWatcher<InterceptorResp> m_watcher;
    bool m_running = false;
    std::function<std::optional<CipherKey>()> m_keySource;
    std::function<std::optional<PassphraseCheck>()> m_checkSource;
    std::function<void(const Secret &)> m_retry;
};
