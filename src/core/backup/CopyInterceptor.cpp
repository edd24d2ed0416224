/*
 * Copies an asset folder tree into a backup's assets folder. process() clears and prepares the
 * target, then copyDirectory() walks the source recursively. It makes owner-only folders and
 * hard-links or copies each regular file, restoring its modification time on a copy. Every failure
 * to create, replace or copy becomes a BackupError, and a full disk is told apart through
 * FileFailure.
 */
#include "backup/CopyInterceptor.h"

#include "backup/BackupError.h"
#include "backup/FileFailure.h"
#include "paths/PrivateDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {
// Copies hold the diary's pictures: only the owner may read them.
constexpr QFileDevice::Permissions kOwnerFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
} // namespace

void CopyInterceptor::copyDirectory(const QString &source, const QString &target, bool linkFiles)
{
    const QDir targetDir(target);
    // Hidden and System entries are listed too, so dot files are walked, and the Name sort fixes
    // the order of the copy.
    const QFileInfoList entries =
        QDir(source).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &entry : entries) {
        // Links are dropped before isDir() and isFile(), which follow them, so a link to a folder
        // elsewhere is never descended into.
        if (entry.isSymLink())
            continue;
        const QString to = targetDir.absoluteFilePath(entry.fileName());
        if (entry.isDir()) {
            // An existing folder is reused as it is; only a folder made here gets the owner-only
            // mode.
            if (!QFileInfo(to).isDir() && !QDir().mkdir(to, kOwnerFolder))
                throw BackupError(BackupError::Kind::FileIo, QStringLiteral("cannot create the folder %1").arg(to));
            copyDirectory(entry.absoluteFilePath(), to, linkFiles);
        } else if (entry.isFile()) {
            if (entry.absoluteFilePath().endsWith(QLatin1String(".DS_Store")))
                continue;
            // QFile::copy refuses an existing target and link() fails on one, so the old file is
            // removed first.
            if (QFileInfo::exists(to) && !QFile::remove(to))
                throw BackupError(BackupError::Kind::FileIo, QStringLiteral("cannot replace %1").arg(to));
#ifdef Q_OS_UNIX
            // On the same volume a hard link stands in for the copy: the archive reads the same
            // bytes with the same modification time, without writing them a second time.
            if (linkFiles &&
                ::link(QFile::encodeName(entry.absoluteFilePath()).constData(), QFile::encodeName(to).constData()) == 0)
                continue;
#endif
            // Reached without linkFiles, off Unix, or when link() fails, as it does across
            // volumes.
            QFile in(entry.absoluteFilePath());
            if (!in.copy(to)) {
                if (FileFailure::isDiskFull(to, in.errorString()))
                    throw BackupError(BackupError::Kind::DiskFull, QStringLiteral("no space left for %1").arg(to));
                throw BackupError(
                    BackupError::Kind::FileIo,
                    QStringLiteral("cannot copy %1 to %2: %3").arg(entry.absoluteFilePath(), to, in.errorString()));
            }
            QFile copy(to);
            // The permissions are set before the open, and owner write is what lets the ReadWrite
            // open succeed; the time is restored only if the open works, and a failure there is
            // not reported.
            copy.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            if (copy.open(QIODevice::ReadWrite))
                copy.setFileTime(entry.lastModified(), QFileDevice::FileModificationTime);
        }
    }
}

InterceptorResp CopyInterceptor::process(const AssetItem &item, const Progress &progress)
{
    const QString target = item.backupInfo.backupAssetsPath;
    PrivateDir::removeTree(target);
    PrivateDir::makePath(item.backupInfo.backupPath, target);
    // When the asset path is not a folder nothing is copied, yet progress still reports
    // completion.
    if (QFileInfo(item.assetPath).isDir())
        copyDirectory(item.assetPath, target, true);
    progress(1.0);
    return {};
}
