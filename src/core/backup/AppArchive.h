#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <iosfwd>

// ZIP archives of the backup format: UTF-8 names with general-purpose bit 11, "/" separators,
// Deflate with each file's modification time. Unpacking is entry by entry with our own checks.
class AppArchive final
{
public:
    // Called with the bytes done and the bytes to do.
    using Progress = std::function<void(qint64 done, qint64 total)>;

    // Archives the tree under `dir` (entry names relative to it; ".DS_Store" left out) into
    // `archivePath` and returns the path the archive got. The archive is written under a
    // temporary name beside the target and linked into place only once complete and on disk; it
    // never replaces anything: when the name is taken, an archive name (BackupName) takes the next
    // free name of its minute, any other name fails. On failure nothing is left behind.
    // Throws BackupError.
    static QString zip(const QString &dir, const QString &archivePath, const Progress &progress = {});

    // Gives the finished file `written` the name `path` as a second link, or when that is taken and
    // `path` is an archive name (BackupName), the next free name of its minute; never replaces a
    // file. Returns the path it got; `written` stays for the caller to remove. Throws BackupError.
    static QString placeNew(const QString &written, const QString &path);

    // Unpacks the file entries of `archivePath` into `outDir`, creating folders as needed.
    // Refuses the whole archive (BackupError, before writing anything) when it is no ZIP file,
    // when an entry would land outside `outDir` (".." parts, absolute paths, drive letters,
    // backslashes) or is a symbolic link, or when it declares more than the inflate limit;
    // stops when the bytes actually inflated pass the limit.
    // Entries named in `leaveIn` are checked like the others but not unpacked.
    static void unzip(const QString &archivePath, const QString &outDir, const Progress &progress = {},
                      const QStringList &leaveIn = {});

    // True when `archivePath` is a ZIP archive holding a file entry named `name`.
    static bool hasEntry(const QString &archivePath, const QString &name);
    // Hands the entry `name` of `archivePath` to `read` as a stream, inflated as it is read, then
    // checks that the rest of the entry is sound and that its CRC-32 matches. Throws BackupError:
    // NotArchive when the archive or the entry is damaged (a fault inside the stream comes out of
    // the stream's reads, so `read` stops there), TooLarge when the entry declares more than the
    // inflate limit or inflates past its declared size; whatever `read` throws passes through.
    static void readEntry(const QString &archivePath, const QString &name,
                          const std::function<void(std::istream &)> &read);

    // The most bytes an archive of `archiveSize` bytes may inflate to: the larger of 1 GiB and
    // 100 times its size, or the value set for testing.
    static qint64 inflateLimit(qint64 archiveSize);
    // Overrides the inflate limit (0 restores the default).
    static void setInflateLimit(qint64 bytes);

    // True when an entry name stays inside the folder it is unpacked into.
    static bool isSafeEntryName(const QString &name);
};
