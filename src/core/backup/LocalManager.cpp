/*
 * Builds the local backup and restore chains and drives them from the card. doBackup and pickFile
 * fill an AssetItem and call backup() or restore(). Those start the stages through the inherited
 * run(), with fillBackupPaths or fillRestorePaths as the prepare step that runs on the worker. The
 * future's result or exception then becomes reportSuccess or reportFailure on this object's
 * thread.
 */
#include "backup/LocalManager.h"

#include "backup/BackupError.h"
#include "backup/BackupInterceptor.h"
#include "backup/RestoreInterceptor.h"
#include "backup/SealedArchive.h"
#include "backup/UnzipInterceptor.h"
#include "backup/ZipInterceptor.h"
#include "paths/AppPath.h"
#include "paths/PrivateDir.h"

#include <QDebug>
#include <QDir>

namespace {

bool isBareDump(const QString &path)
{
    // Only the suffix decides, and case matters: "data.JSON" is not treated as a bare dump.
    return path.endsWith(QLatin1String(".json"));
}

} // namespace

void LocalManager::fillBackupPaths(AssetItem &item)
{
    BackupInfo &info = item.backupInfo;
    if (item.assetPath.isEmpty())
        item.assetPath = AppPath::getAssetsDir();
    if (info.backupJsonPath.isEmpty())
        info.backupJsonPath = AppPath::getBackupJsonPath();
    if (info.backupPath.isEmpty())
        info.backupPath = AppPath::getBackupDir();
    if (info.backupAssetsPath.isEmpty())
        info.backupAssetsPath = AppPath::getBackupAssetDir();
    // Every backup starts from an empty backup folder.
    PrivateDir::removeTree(info.backupPath);
    // Removing and then recreating the folder leaves an existing, empty backup folder for the dump
    // and zip stages.
    PrivateDir::ensure(info.backupPath);
}

void LocalManager::fillRestorePaths(AssetItem &item)
{
    if (item.unzipPath.isEmpty())
        item.unzipPath = AppPath::getUnzipDir();
    if (item.assetPath.isEmpty())
        item.assetPath = AppPath::getAssetsDir();
}

LocalManager::LocalManager(BackupJobRunner &jobs, DiaryTables tables, QObject *parent)
    : BaseCloudManager(jobs, tables, parent)
{
}

QFuture<InterceptorResp> LocalManager::backup(const AssetItem &item)
{
    // The tables are dumped first, and the zip stage then packs the backup folder.
    BackupJobRunner::Stages stages{std::make_shared<BackupInterceptor>(tables()), std::make_shared<ZipInterceptor>()};
    return run(item, std::move(stages), fillBackupPaths);
}

QFuture<InterceptorResp> LocalManager::restore(const AssetItem &item)
{
    BackupJobRunner::Stages stages;
    // A ".json" file needs a single stage, which replaces only the tables. Any other file is
    // decrypted if it is sealed, then unpacked, then restored from the unpacked archive.
    if (isBareDump(item.localPath)) {
        stages.push_back(std::make_shared<RestoreInterceptor>(RestoreInterceptor::Source::BareDump, tables()));
    } else {
        stages.push_back(std::make_shared<OpenSealedInterceptor>());
        stages.push_back(std::make_shared<UnzipInterceptor>());
        stages.push_back(std::make_shared<RestoreInterceptor>(RestoreInterceptor::Source::UnpackedArchive, tables()));
    }
    return run(item, std::move(stages), fillRestorePaths);
}

QString LocalManager::zipPathIn(const QString &folder)
{
    return QDir(folder).absoluteFilePath(AppPath::getBackupZipName());
}

QString LocalManager::checkImportPath(const QString &path)
{
    if (path.isEmpty())
        return QStringLiteral("选中的路径为空");
    // Checked before any chain starts. Only a lower-case ".zip" or ".json" suffix passes.
    if (!path.endsWith(QLatin1String(".zip")) && !isBareDump(path))
        return QStringLiteral("不支持的导入格式,目前仅支持json和zip");
    return QString();
}

void LocalManager::doBackup(const QString &folder)
{
    if (folder.isEmpty())
        return;
    // The job starts only inside this callback and carries whatever key the callback is handed.
    withBackupKey([this, folder](const std::optional<CipherKey> &key) {
        AssetItem item;
        item.cipherKey = key;
        item.backupInfo.backupZipPath = zipPathIn(folder);
        backup(item)
            .then(this,
                  [this](const InterceptorResp &resp) {
                      // The path comes from the zip stage's result, because the archive may get a
                      // different name than zipPathIn asked for.
                      reportSuccess(QStringLiteral("备份成功，已保存到 ") +
                                    QDir::toNativeSeparators(resp.data.value(ZipInterceptor::archiveKey()).toString()));
                  })
            .onFailed(this, [this](const std::exception &e) {
                qWarning().noquote() << "backup_failed = " + errorMessage(e);
                reportFailure(QStringLiteral("备份失败：") + BackupError::describe(e));
            });
    });
}

void LocalManager::pickFile(const QString &path, const Secret &passphrase)
{
    const QString refusal = checkImportPath(path);
    if (!refusal.isEmpty()) {
        reportFailure(refusal);
        return;
    }
    AssetItem item;
    item.localPath = path;
    item.passphrase = passphrase;
    restore(item)
        .then(this, [this](const InterceptorResp &) { reportSuccess(); })
        .onFailed(this, [this, path](const std::exception &e) {
            // When askPassphrase takes the error, no failure is reported. The same path is tried
            // again with the passphrase that was given.
            if (askPassphrase(e, [this, path](const Secret &given) { pickFile(path, given); }))
                return;
            qWarning().noquote() << "restore_failed = " + errorMessage(e);
            reportFailure(QStringLiteral("恢复失败：") + BackupError::describe(e));
        });
}
