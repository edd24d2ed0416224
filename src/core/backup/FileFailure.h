#pragma once

#include <QString>

class QIODevice;

// Turns a failed file operation into a BackupError naming its cause.
class FileFailure final
{
public:
    // Opening `path` for writing failed: the folder is missing or read-only (NotWritable),
    // the disk is full (DiskFull), or something else (FileIo).
    [[noreturn]] static void throwOpen(const QIODevice &device, const QString &path);
    // Writing to `device` failed: DiskFull when the volume has run out of space, else FileIo.
    [[noreturn]] static void throwWrite(const QIODevice &device, const QString &what);
    // True when the volume holding `path` has (almost) no space left, or `reason` says so.
    static bool isDiskFull(const QString &path, const QString &reason);
};
