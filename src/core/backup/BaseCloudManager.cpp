/*
 * Drives the page-facing side of jobs. run() fills in a missing key and hands the job to the
 * shared runner. track() points a single watcher at the job's future and turns its progress and
 * end into signals. The passphrase flows keep one pending retry callback, which the page fires
 * through retryWithPassphrase(). withBackupKey() derives a backup key from an asked passphrase on
 * the pool before going on.
 */
#include "backup/BaseCloudManager.h"

#include <QtConcurrent/QtConcurrentRun>

BaseCloudManager::BaseCloudManager(BackupJobRunner &jobs, DiaryTables tables, QObject *parent)
    : QObject(parent), m_jobs(jobs), m_tables(tables)
{
    // Progress values (0–1000, set by the runner) pass straight through to the page.
    connect(&m_watcher, &QFutureWatcher<InterceptorResp>::progressValueChanged, this,
            &BaseCloudManager::progressChanged);
    // Only a followed future's end clears the flag.
    connect(&m_watcher, &QFutureWatcher<InterceptorResp>::finished, this, [this] {
        m_running = false;
        emit runningChanged(false);
    });
}

BaseCloudManager::~BaseCloudManager() = default;

QFuture<InterceptorResp> BaseCloudManager::run(AssetItem item, BackupJobRunner::Stages stages,
                                               BackupJobRunner::Prepare prepare)
{
    // A key the caller already put in the item is kept.
    if (!item.cipherKey && m_keySource)
        item.cipherKey = m_keySource();
    return track(m_jobs.run(std::move(item), std::move(stages), std::move(prepare)));
}

bool BaseCloudManager::askPassphrase(const std::exception &e, std::function<void(const Secret &)> retry)
{
    const std::optional<CipherError> cipher = CipherError::carriedBy(e);
    // Any other error, cipher or not, is left to the caller to report.
    if (!cipher ||
        (cipher->kind() != CipherError::Kind::NoPassphrase && cipher->kind() != CipherError::Kind::WrongPassphrase))
        return false;
    // A newer retry replaces one still waiting.
    m_retry = std::move(retry);
    emit passphraseNeeded(cipher->kind() == CipherError::Kind::WrongPassphrase);
    return true;
}

void BaseCloudManager::withBackupKey(std::function<void(std::optional<CipherKey>)> go, const Secret &given)
{
    const std::optional<PassphraseCheck> check = m_checkSource ? m_checkSource() : std::nullopt;
    // With no check source, or a source that gives none, the backup goes on with no key of its
    // own.
    if (!check) {
        go(std::nullopt);
        return;
    }
    // Each retry runs this method again with the new passphrase, so a wrong passphrase is asked
    // for again.
    const auto again = [this, go](const Secret &passphrase) { withBackupKey(go, passphrase); };
    if (given.isEmpty()) {
        m_retry = again;
        emit backupPassphraseNeeded(false);
        return;
    }
    // Argon2id takes about a second: the key is derived on the pool and comes back here.
    QtConcurrent::run([check = *check, given] {
        return check.keyFor(given);
    }).then(this, [this, go, again](const std::optional<CipherKey> &key) {
        // No key means the passphrase did not pass the check; the page asks again, marked as
        // wrong.
        if (!key) {
            m_retry = again;
            emit backupPassphraseNeeded(true);
            return;
        }
        go(key);
    });
}

void BaseCloudManager::retryWithPassphrase(const Secret &passphrase)
{
    // The retry is taken out before it is called, so it runs at most once, and a retry that asks
    // again can store its next one without losing it.
    if (auto retry = std::exchange(m_retry, {}))
        retry(passphrase);
}

QFuture<InterceptorResp> BaseCloudManager::track(QFuture<InterceptorResp> future)
{
    // A finished future (such as a Busy refusal) is not followed, so the job that is running stays
    // followed.
    if (future.isFinished())
        return future;
    m_running = true;
    emit runningChanged(true);
    emit progressChanged(0);
    m_watcher.setFuture(future);
    return future;
}

void BaseCloudManager::reportSuccess(const QString &message)
{
    emit reported(message, true);
}

void BaseCloudManager::reportFailure(const QString &message)
{
    emit reported(message, false);
}
