#pragma once

#include "backup/AssetItem.h"
#include "backup/BaseCloudManager.h"

#include <QString>

// Local backup into a chosen folder and import of a chosen archive or data.json.
class LocalManager final : public BaseCloudManager
{
    Q_OBJECT
public:
    LocalManager(BackupJobRunner &jobs, DiaryTables tables, QObject *parent = nullptr);

    // The local backup chain: empty the backup folder, dump the tables, copy the pictures, zip.
    // Paths left empty in `item` (all but backupZipPath) are filled in from AppPath.
    QFuture<InterceptorResp> backup(const AssetItem &item);
    // The local restore chain: unpack and restore, or for a ".json" file restore the tables only.
    // Empty unzipPath / assetPath are filled in from AppPath.
    QFuture<InterceptorResp> restore(const AssetItem &item);

    // The preparation of the two chains: paths left empty are filled in from AppPath, and the
    // backup folder is emptied (refusing a link in its place).
    static void fillBackupPaths(AssetItem &item);
    static void fillRestorePaths(AssetItem &item);

    // The archive path a backup into `folder` made now asks for (the archive takes the next free
    // name of the minute when that one is taken; the chain's result tells the path it got).
    static QString zipPathIn(const QString &folder);
    // Why `path` cannot be imported ("选中的路径为空", "不支持的导入格式,目前仅支持json和zip"),
    // or an empty text when it can.
    static QString checkImportPath(const QString &path);

    // The card's backup: an empty folder (dialog cancelled) does nothing; otherwise backs up into
    // it and reports "备份成功，已保存到 PATH" or the cause of the failure (reported()).
    void doBackup(const QString &folder);
    // The card's import of a picked file: checks it, restores it and reports (reported()). An
    // encrypted archive the stored key does not open asks for its passphrase (passphraseNeeded()).
    void pickFile(const QString &path, const Secret &passphrase = {});
};
