/*
 * Runs WebDAV backups and restores as stage chains on the shared job runner and turns the outcome
 * into a message for the page. It keeps one logged-in WebDavImpl and gives each transfer stage a
 * copy that polls the runner for cancellation. A backup runs BackupInterceptor, zip (sealed when a
 * key is given) and upload. A restore runs download, opening, an optional confirmation, unzip and
 * restore, and a failure for want of a passphrase can be retried with one.
 */
#include "backup/WebdavManager.h"

#include "backup/BackupError.h"
#include "backup/BackupInterceptor.h"
#include "backup/LocalManager.h"
#include "backup/RestoreInterceptor.h"
#include "backup/SealedArchive.h"
#include "backup/UnzipInterceptor.h"
#include "backup/WebdavDownloadInterceptor.h"
#include "backup/WebdavUploadInterceptor.h"
#include "backup/ZipInterceptor.h"
#include "base/Clock.h"
#include "base/DiaryLog.h"
#include "paths/AppPath.h"
#include "prefs/NoteHive.h"
#include "webdav/WebDavError.h"

#include <QDebug>
#include <QFile>

WebdavManager::WebdavManager(WebDavImpl impl, BackupJobRunner &jobs, DiaryTables tables, QObject *parent)
    : BaseCloudManager(jobs, tables, parent), m_impl(std::move(impl))
{
}

bool WebdavManager::doLogin(NoteHive &hive, bool stamp)
{
    std::optional<WebDavInfo> info = hive.getWebDav();
    // A fresh impl, so a failed login of the stored record leaves the current account in use.
    WebDavImpl impl(m_impl.network(), info, PathImpl());
    const bool ok = impl.login();
    if (ok)
        m_impl = impl;
    if (ok && stamp)
        stampLogin(hive);
    return ok;
}

void WebdavManager::stampLogin(NoteHive &hive)
{
    std::optional<WebDavInfo> info = hive.getWebDav();
    // No stored account means there is nothing to stamp.
    if (!info)
        return;
    info->lastLoginTime = Clock::nowMs();
    hive.putWebDav(*info);
}

AssetItem WebdavManager::backupItem()
{
    const QString name = AppPath::getBackupZipName();
    AssetItem item;
    item.cloudPath = WebDavImpl::remoteFolder() + name;
    // The name is read once, so the remote and local paths share it.
    item.backupInfo.backupZipPath = AppPath::getTempDir() + QStringLiteral("/") + name;
    return item;
}

QFuture<InterceptorResp> WebdavManager::backup(const AssetItem &item)
{
    BackupJobRunner::Stages stages{std::make_shared<BackupInterceptor>(tables()), std::make_shared<ZipInterceptor>(),
                                   std::make_shared<WebdavUploadInterceptor>(cancellableImpl())};
    return run(item, std::move(stages), [](AssetItem &job) {
        LocalManager::fillBackupPaths(job);
        // A copy left behind by an earlier run must not be uploaded in place of this one's.
        QFile::remove(job.backupInfo.backupZipPath);
    });
}

WebDavImpl WebdavManager::cancellableImpl() const
{
    WebDavImpl impl = m_impl;
    // The check reads the runner through a pointer, so the copy sees a cancel requested after it
    // was made; the runner must outlive the chain.
    impl.setCancelCheck([jobs = &jobs()] { return jobs->isCancelRequested(); });
    return impl;
}

void WebdavManager::cancel()
{
    jobs().cancel();
}

QFuture<QList<AssetItem>> WebdavManager::fetch()
{
    // Listing uses the account without a cancel check, so a cancelled job does not stop it.
    return m_impl.list();
}

QFuture<InterceptorResp> WebdavManager::restore(const AssetItem &item, ConfirmInterceptor::Ask ask)
{
    // Download and opening come before the confirmation, so `ask` is shown the opened archive;
    // unzip and restore follow.
    BackupJobRunner::Stages stages{std::make_shared<WebdavDownloadInterceptor>(cancellableImpl()),
                                   std::make_shared<OpenSealedInterceptor>()};
    if (ask)
        stages.push_back(std::make_shared<ConfirmInterceptor>(std::move(ask), tables()));
    stages.push_back(std::make_shared<UnzipInterceptor>());
    stages.push_back(std::make_shared<RestoreInterceptor>(RestoreInterceptor::Source::UnpackedArchive, tables()));
    return run(item, std::move(stages), LocalManager::fillRestorePaths);
}

QString WebdavManager::describe(const std::exception &e)
{
    // A WebDAV error's own wording comes first, and other errors fall back to BackupError's.
    const QString own = WebDavError::describe(e);
    return own.isEmpty() ? BackupError::describe(e) : own;
}

void WebdavManager::runBackup()
{
    // The key, or none, is settled before the item is built; a key makes ZipInterceptor seal the
    // archive.
    withBackupKey([this](const std::optional<CipherKey> &key) {
        AssetItem item = backupItem();
        item.cipherKey = key;
        backup(item)
            .then(this, [this](const InterceptorResp &) { reportSuccess(QStringLiteral("备份成功")); })
            .onFailed(this, [this](const std::exception &e) {
                qWarning().noquote() << "webdav_backup_failed = " + errorMessage(e);
                reportFailure(QStringLiteral("备份失败：") + describe(e));
            });
    });
}

void WebdavManager::runRestore(const AssetItem &item, ConfirmInterceptor::Ask ask)
{
    qCInfo(lcDiary).noquote() << "select Item = " + item.toString();
    restore(item, ask)
        .then(this, [this](const InterceptorResp &) { reportSuccess(QStringLiteral("还原成功")); })
        .onFailed(this, [this, item, ask](const std::exception &e) {
            // The retry runs the whole chain again, download included, on a copy of the item that
            // carries the given passphrase.
            const auto retry = [this, item, ask](const Secret &given) {
                AssetItem again = item;
                again.passphrase = given;
                runRestore(again, ask);
            };
            // When askPassphrase takes the failure, nothing is reported now; the retried run
            // reports its own outcome.
            if (askPassphrase(e, retry))
                return;
            qWarning().noquote() << "webdav_restore_failed = " + errorMessage(e);
            // A cancellation gets its own short message instead of the failure reason.
            if (BackupError::isCancelled(e))
                reportFailure(QStringLiteral("取消恢复"));
            else
                reportFailure(QStringLiteral("还原失败：") + describe(e));
        });
}
