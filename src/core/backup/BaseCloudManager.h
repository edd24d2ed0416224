#pragma once

#include "backup/BackupJobRunner.h"
#include "backup/InterceptorResp.h"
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
    // Runs the restore that asked for a passphrase (passphraseNeeded) again with `passphrase`.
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

protected:
    void reportSuccess(const QString &message = QStringLiteral("操作成功"));
    void reportFailure(const QString &message);
    // When `e` says an encrypted archive needs its passphrase, keeps `retry` and emits
    // passphraseNeeded(); true when it did.
    bool askPassphrase(const std::exception &e, std::function<void(const Secret &)> retry);

private:
    // Follows the progress of a job's future; returns it unchanged. A future that is already
    // finished (a refused request) is not followed: the job that is running stays followed.
    QFuture<InterceptorResp> track(QFuture<InterceptorResp> future);

    BackupJobRunner &m_jobs;
    DiaryTables m_tables;
    QFutureWatcher<InterceptorResp> m_watcher;
    bool m_running = false;
    std::function<std::optional<CipherKey>()> m_keySource;
    std::function<void(const Secret &)> m_retry;
};
