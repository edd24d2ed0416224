/*
 * Turns a failed open or write into a BackupError of the fitting kind; both throwOpen and
 * throwWrite always throw. Causes are told apart by comparing the device's error text with the
 * system messages for ENOSPC, EACCES, EROFS and EPERM. Free space on the nearest existing folder
 * is also checked.
 */
#include "backup/FileFailure.h"

#include "backup/BackupError.h"

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>
#include <cstring>

namespace {

QString fileNameOf(const QIODevice &device, const QString &fallback)
{
    // A device that is not a file, or a file without a name, is named by the caller's fallback.
    if (auto *file = qobject_cast<const QFileDevice *>(&device); file && !file->fileName().isEmpty())
        return file->fileName();
    return fallback;
}

} // namespace

bool FileFailure::isDiskFull(const QString &path, const QString &reason)
{
    if (reason.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))))
        return true;
    QString probe = path;
    // Climbs to the nearest existing ancestor, and the root, whose absolute path is itself, ends
    // the climb. For "/backups/new/data.json" with only "/backups" existing, the probe becomes
    // "/backups".
    while (!probe.isEmpty() && !QFileInfo::exists(probe))
        probe = QFileInfo(probe).absolutePath() == probe ? QString() : QFileInfo(probe).absolutePath();
    if (probe.isEmpty())
        return false;
    const QStorageInfo storage(probe);
    // Less than 64 KiB free counts as full; an invalid volume or a negative reading does not.
    return storage.isValid() && storage.bytesAvailable() >= 0 && storage.bytesAvailable() < 64 * 1024;
}

void FileFailure::throwOpen(const QIODevice &device, const QString &path)
{
    const QString reason = device.errorString();
    const QString folder = QFileInfo(path).absolutePath();
    const QFileInfo folderInfo(folder);
    // The checks run in order: a missing or non-folder parent, then a full disk, then an
    // unwritable folder or permission text; anything else is FileIo.
    if (!folderInfo.exists())
        throw BackupError(BackupError::Kind::NotWritable, QStringLiteral("the folder %1 does not exist").arg(folder));
    if (!folderInfo.isDir())
        throw BackupError(BackupError::Kind::NotWritable, QStringLiteral("%1 is not a folder").arg(folder));
    if (isDiskFull(path, reason))
        throw BackupError(BackupError::Kind::DiskFull, QStringLiteral("no space left for %1").arg(path));
    if (!folderInfo.isWritable() || reason.contains(QString::fromLocal8Bit(std::strerror(EACCES))) ||
        reason.contains(QString::fromLocal8Bit(std::strerror(EROFS))) ||
        reason.contains(QString::fromLocal8Bit(std::strerror(EPERM))))
        throw BackupError(BackupError::Kind::NotWritable,
                          QStringLiteral("the folder %1 is not writable (%2)").arg(folder, reason));
    throw BackupError(BackupError::Kind::FileIo, QStringLiteral("cannot write %1: %2").arg(path, reason));
}

void FileFailure::throwWrite(const QIODevice &device, const QString &what)
{
    // The device's file name is preferred, so the message names the real file rather than the
    // caller's label.
    const QString name = fileNameOf(device, what);
    const QString reason = device.errorString();
    if (isDiskFull(name, reason))
        throw BackupError(BackupError::Kind::DiskFull, QStringLiteral("no space left while writing %1").arg(name));
    throw BackupError(BackupError::Kind::FileIo, QStringLiteral("cannot write %1: %2").arg(name, reason));
}
