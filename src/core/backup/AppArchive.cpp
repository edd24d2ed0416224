/*
 * Packs a diary folder into a ZIP archive, and unpacks or reads one back under size and name
 * checks. zip gathers the tree with collect and deflates each file into a hidden temporary file
 * beside the target. It syncs that file and hands it to placeNew, which gives it a name that is
 * still free. unzip checks every entry (count, name, symbolic link, declared size against
 * inflateLimit) before writing anything, then inflates into owner-only files while it counts the
 * real bytes against the same limit. readEntry streams one entry through EntryBuffer to a caller's
 * reader and drains the rest so that its checksum is checked.
 */
#include "backup/AppArchive.h"

#include "backup/BackupError.h"
#include "backup/BackupName.h"
#include "backup/FileFailure.h"
#include "backup/RestoreProfile.h"
#include "paths/PrivateDir.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>
#include <quazip/quazipnewinfo.h>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <atomic>
#include <istream>
#include <streambuf>
#include <vector>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <unistd.h>
#endif

namespace {

// Files are read and entries inflated in chunks of 256 KiB (262144 bytes); EntryBuffer's buffer
// has the same size.
constexpr qint64 kChunk = 256 * 1024;
// The least inflate limit, 1 GiB (1073741824 bytes), which holds however small the archive is.
constexpr qint64 kMinLimit = qint64(1) << 30;
// An archive with more entries than this is refused in unzip's first pass, before anything is
// written.
constexpr int kMaxEntries = 500000;
// A limit set through setInflateLimit; zero or less lets the size-based limit apply. It is atomic,
// so a set and a read on different threads do not race.
std::atomic<qint64> g_limitOverride{0};

// Files whose path ends in .DS_Store are left out of archives (see collect).
bool isDsStore(const QString &path)
{
    return path.endsWith(QLatin1String(".DS_Store"));
}

// Pictures are compressed already; deflating them harder only costs time.
int levelFor(const QString &name)
{
    // Matched by suffix in any case: "Photo.JPG" gets the fastest level, "note.db" the default
    // one.
    static const QStringList packed = {QStringLiteral(".png"), QStringLiteral(".jpg"),  QStringLiteral(".jpeg"),
                                       QStringLiteral(".gif"), QStringLiteral(".webp"), QStringLiteral(".heic"),
                                       QStringLiteral(".zip")};
    for (const QString &ext : packed) {
        if (name.endsWith(ext, Qt::CaseInsensitive))
            return Z_BEST_SPEED;
    }
    return Z_DEFAULT_COMPRESSION;
}

// One thing to pack: a folder (name ending in "/", size 0) or a file with its size on disk.
struct ZipEntry
{
    QString name; // relative, "/"-separated; folders end with "/"
    QString absPath;
    qint64 size = 0;
};

// Walks absDir depth first in name order and appends each folder before its contents, so the
// archive lists a folder ahead of its files. Symbolic links and .DS_Store files are skipped;
// hidden and system files are kept. total sums the file sizes for progress.
void collect(const QString &absDir, const QString &prefix, QList<ZipEntry> &out, qint64 &total)
{
    const QFileInfoList list =
        QDir(absDir).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &fi : list) {
        if (fi.isSymLink())
            continue;
        if (fi.isDir()) {
            const QString name = prefix + fi.fileName() + QLatin1Char('/');
            out.append({name, fi.absoluteFilePath(), 0});
            collect(fi.absoluteFilePath(), name, out, total);
        } else if (fi.isFile() && !isDsStore(fi.absoluteFilePath())) {
            out.append({prefix + fi.fileName(), fi.absoluteFilePath(), fi.size()});
            total += fi.size();
        }
    }
}

// Throws the device's own write error when the temporary file reports one, otherwise a FileIo
// error that names what was being written.
[[noreturn]] void zipFailed(const QFileDevice &out, const QString &what)
{
    if (out.error() != QFileDevice::NoError)
        FileFailure::throwWrite(out, what);
    throw BackupError(BackupError::Kind::FileIo, QStringLiteral("cannot write %1 into %2").arg(what, out.fileName()));
}

} // namespace

// Gives the finished archive at written a name in path's folder without overwriting anything. When
// the file name parses as a backup name, up to 1000 names are tried with rising sequence numbers
// (sequence 3 tries 3, 4, … 1002). Any other name is tried once. Returns the path taken.
QString AppArchive::placeNew(const QString &written, const QString &path)
{
    const QFileInfo target(path);
    const QDir folder = target.absoluteDir();
    const std::optional<BackupName::Parsed> parsed = BackupName::parse(target.fileName());
    const int tries = parsed ? 1000 : 1;
    for (int i = 0; i < tries; ++i) {
        const QString name = parsed ? BackupName::make(parsed->minute, parsed->sequence + i) : target.fileName();
        const QString candidate = folder.absoluteFilePath(name);
#ifdef Q_OS_UNIX
        // link() fails when the name exists, whatever it is: the archive takes a name only when free.
        if (::link(QFile::encodeName(written).constData(), QFile::encodeName(candidate).constData()) == 0)
            return candidate;
        // The name is taken, so the next sequence number is tried.
        if (errno == EEXIST)
            continue;
        // A full disk gets the DiskFull kind; any other link failure ends the search at once.
        if (errno == ENOSPC)
            throw BackupError(BackupError::Kind::DiskFull, QStringLiteral("no space left for %1").arg(candidate));
        throw BackupError(BackupError::Kind::FileIo, QStringLiteral("cannot name the archive %1: %2")
                                                         .arg(candidate, QString::fromLocal8Bit(std::strerror(errno))));
#else
        // Without link, the name is checked first and then the written file is copied there.
        // QFile::copy refuses an existing destination, so a name taken in between makes it throw.
        if (QFileInfo::exists(candidate))
            continue;
        if (QFile::copy(written, candidate))
            return candidate;
        throw BackupError(BackupError::Kind::FileIo, QStringLiteral("cannot name the archive %1").arg(candidate));
#endif
    }
    // Every name tried was taken.
    throw BackupError(BackupError::Kind::FileIo, QStringLiteral("%1 exists already").arg(path));
}

namespace {

// For archives made on Unix, the high 16 bits of the external attributes carry the file mode; its
// type bits are compared with the symbolic-link type.
bool isSymlinkEntry(const QuaZipFileInfo64 &info)
{
    const quint32 mode = info.externalAttr >> 16;
    return (mode & 0170000) == 0120000;
}

} // namespace

// A forced limit wins; otherwise the limit is a hundred times the archive's size, never under 1
// GiB. A 50 MB archive may inflate to 5 GB, and a 2 MB one to 1 GiB rather than 200 MB.
qint64 AppArchive::inflateLimit(qint64 archiveSize)
{
    if (const qint64 forced = g_limitOverride.load(); forced > 0)
        return forced;
    return qMax(kMinLimit, archiveSize * 100);
}

// Zero or a negative value brings back the size-based limit.
void AppArchive::setInflateLimit(qint64 bytes)
{
    g_limitOverride.store(bytes);
}

// Accepts only a relative "/"-separated path. It refuses an empty name, a leading "/", any
// backslash or NUL, a drive prefix such as "C:", and any ".." segment. So "a/../b" fails, while
// "..notes" passes as a plain name.
bool AppArchive::isSafeEntryName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QChar(0)))
        return false;
    if (name.size() >= 2 && name[1] == QLatin1Char(':') && name[0].isLetter())
        return false;
    const QStringList parts = name.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part == QLatin1String(".."))
            return false;
    }
    return true;
}

// progress reports the file bytes read so far against the total that collect gathered; folders add
// nothing to either.
QString AppArchive::zip(const QString &dir, const QString &archivePath, const Progress &progress)
{
    qInfo().noquote() << "zip " + dir + " =>" + archivePath;
    QList<ZipEntry> entries;
    qint64 total = 0;
    collect(QDir(dir).absolutePath(), QString(), entries, total);

    // The archive is a copy of the diary: created for its owner only.
    const QFileInfo target(archivePath);
    // Placed in the target's own folder so that placeNew can hard-link it on the same file system.
    // QTemporaryFile removes this name when out goes out of scope, after the archive has its own.
    QTemporaryFile out(
        target.absoluteDir().absoluteFilePath(QStringLiteral(".") + target.fileName() + QStringLiteral(".XXXXXX")));
    if (!out.open())
        FileFailure::throwOpen(out, archivePath);

    QuaZip zip(&out);
    zip.setUtf8Enabled(true);
    // QuaZip must leave the temporary file open, because it is still flushed, synced and named
    // after zip.close().
    zip.setAutoClose(false);
    if (!zip.open(QuaZip::mdCreate))
        zipFailed(out, QStringLiteral("the archive header"));

    QByteArray buf;
    qint64 done = 0;
    for (const ZipEntry &e : entries) {
        QuaZipFile zf(&zip);
        const QuaZipNewInfo info(e.name, e.absPath);
        const bool isDir = e.name.endsWith(QLatin1Char('/'));
        // Folders are stored without compression; files get the level that levelFor picks.
        if (!zf.open(QIODevice::WriteOnly, info, nullptr, 0, isDir ? 0 : Z_DEFLATED, isDir ? 0 : levelFor(e.name)))
            zipFailed(out, e.name);
        if (!isDir) {
            QFile in(e.absPath);
            if (!in.open(QIODevice::ReadOnly))
                throw BackupError(BackupError::Kind::FileIo,
                                  QStringLiteral("cannot read %1: %2").arg(e.absPath, in.errorString()));
            for (;;) {
                buf = in.read(kChunk);
                if (buf.isEmpty())
                    break;
                if (zf.write(buf) != buf.size())
                    zipFailed(out, e.name);
                done += buf.size();
                if (progress)
                    progress(done, total);
            }
            if (in.error() != QFileDevice::NoError)
                throw BackupError(BackupError::Kind::FileIo,
                                  QStringLiteral("cannot read %1: %2").arg(e.absPath, in.errorString()));
        }
        // Closing the entry finishes its compressed data, and an error there shows only in
        // getZipError.
        zf.close();
        if (zf.getZipError() != ZIP_OK)
            zipFailed(out, e.name);
    }
    zip.close();
    if (zip.getZipError() != ZIP_OK)
        zipFailed(out, QStringLiteral("the central directory"));
    // The data reaches the disk before the archive gets its name, so the name is only ever given
    // to a complete, synced file.
    if (!out.flush())
        zipFailed(out, QStringLiteral("the archive"));
#ifdef Q_OS_UNIX
    if (::fsync(out.handle()) != 0)
        zipFailed(out, QStringLiteral("the archive"));
#endif
    return placeNew(out.fileName(), archivePath);
}

// leaveIn names entries that are checked with the rest but never written; their sizes are kept out
// of the progress total.
void AppArchive::unzip(const QString &archivePath, const QString &outDir, const Progress &progress,
                       const QStringList &leaveIn)
{
    const QFileInfo archiveInfo(archivePath);
    if (!archiveInfo.isFile())
        throw BackupError(BackupError::Kind::NotArchive, QStringLiteral("%1 is not a file").arg(archivePath));
    const qint64 limit = inflateLimit(archiveInfo.size());

    QuaZip zip(archivePath);
    zip.setUtf8Enabled(true);
    if (!zip.open(QuaZip::mdUnzip))
        throw BackupError(BackupError::Kind::NotArchive, QStringLiteral("%1 is not a ZIP archive").arg(archivePath));

    // First pass: every entry is checked before anything is written.
    qint64 declared = 0;
    qint64 leftIn = 0;
    int count = 0;
    QuaZipFileInfo64 info;
    // The pass stops at the first entry whose header cannot be read; the error check after the
    // loop then judges the archive.
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        if (!zip.getCurrentFileInfo(&info))
            break;
        if (++count > kMaxEntries)
            throw BackupError(BackupError::Kind::TooLarge,
                              QStringLiteral("%1 holds more than %2 entries").arg(archivePath).arg(kMaxEntries));
        if (!isSafeEntryName(info.name))
            throw BackupError(BackupError::Kind::UnsafeArchive,
                              QStringLiteral("the entry \"%1\" would land outside the unpack folder").arg(info.name));
        if (isSymlinkEntry(info))
            throw BackupError(BackupError::Kind::UnsafeArchive,
                              QStringLiteral("the entry \"%1\" is a symbolic link").arg(info.name));
        // These are the sizes each entry declares; the second pass counts what really comes out.
        declared += qint64(info.uncompressedSize);
        if (leaveIn.contains(info.name))
            leftIn += qint64(info.uncompressedSize);
        if (declared > limit)
            throw BackupError(BackupError::Kind::TooLarge,
                              QStringLiteral("%1 inflates to more than %2 bytes").arg(archivePath).arg(limit));
    }
    if (zip.getZipError() != UNZ_OK)
        throw BackupError(BackupError::Kind::NotArchive, QStringLiteral("%1 is damaged").arg(archivePath));

    RestoreProfile::mark("archive checked");
    // The unpacked diary is for this user only: folders 0700, files 0600.
    const QString root = QDir::cleanPath(QDir(outDir).absolutePath());
    PrivateDir::ensure(root);

    QByteArray buf;
    qint64 inflated = 0;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        if (!zip.getCurrentFileInfo(&info))
            break;
        const QString name = info.name;
        if (name.endsWith(QLatin1Char('/')) || leaveIn.contains(name))
            continue; // folders come into being with the files inside them
        // cleanPath folds "." and ".." segments, and the result must still start with root
        // followed by "/". An entry that resolves to root itself or beside it is refused even if
        // the name check let it pass.
        const QString target = QDir::cleanPath(root + QLatin1Char('/') + name);
        if (!target.startsWith(root + QLatin1Char('/')))
            throw BackupError(BackupError::Kind::UnsafeArchive,
                              QStringLiteral("the entry \"%1\" would land outside the unpack folder").arg(name));
        // Parent folders between root and the target are made here, because folder entries were
        // skipped.
        PrivateDir::makePath(root, QFileInfo(target).absolutePath());
        QuaZipFile zf(&zip);
        if (!zf.open(QIODevice::ReadOnly))
            throw BackupError(BackupError::Kind::NotArchive,
                              QStringLiteral("cannot read the entry \"%1\" of %2").arg(name, archivePath));
        QFile out(target);
        // Created readable and writable by the owner only; ownerOnly also narrows a file that
        // already existed, since open's permissions apply only to a new file.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            FileFailure::throwOpen(out, target);
        PrivateDir::ownerOnly(target);
        for (;;) {
            buf = zf.read(kChunk);
            if (buf.isEmpty())
                break;
            // inflated runs across all entries, so a false declared size cannot get past the
            // limit. A 1 KiB entry that really inflates to 2 GiB throws once the running total
            // passes 1 GiB.
            inflated += buf.size();
            if (inflated > limit)
                throw BackupError(BackupError::Kind::TooLarge,
                                  QStringLiteral("%1 inflates to more than %2 bytes").arg(archivePath).arg(limit));
            if (out.write(buf) != buf.size())
                FileFailure::throwWrite(out, target);
            if (progress)
                progress(qMin(inflated, declared - leftIn), declared - leftIn);
        }
        // The read's error is taken before closing, and close then reports its own, including a
        // CRC-32 mismatch of an entry read to its end.
        const bool readOk = zf.getZipError() == UNZ_OK;
        zf.close();
        if (!readOk || zf.getZipError() != UNZ_OK)
            throw BackupError(BackupError::Kind::NotArchive,
                              QStringLiteral("the entry \"%1\" of %2 is damaged").arg(name, archivePath));
        if (!out.flush())
            FileFailure::throwWrite(out, target);
    }
    RestoreProfile::mark("archive unpacked");
    // A failure while moving to the next entry ends the loop early and shows here.
    if (zip.getZipError() != UNZ_OK)
        throw BackupError(BackupError::Kind::NotArchive, QStringLiteral("%1 is damaged").arg(archivePath));
}

// True only when the archive opens and holds an entry of exactly this name, case included; a
// missing or unreadable file gives false, not an exception.
bool AppArchive::hasEntry(const QString &archivePath, const QString &name)
{
    QuaZip zip(archivePath);
    zip.setUtf8Enabled(true);
    return zip.open(QuaZip::mdUnzip) && zip.setCurrentFile(name, QuaZip::csSensitive);
}

namespace {

// The inflated bytes of an open entry, read in large chunks. A read that fails, or that passes the
// inflate limit, throws out of the stream instead of looking like its end.
class EntryBuffer final : public std::streambuf
{
public:
    // limit is the most bytes this entry may inflate to; readEntry passes the size the entry
    // declares.
    EntryBuffer(QuaZipFile &entry, const QString &what, qint64 limit)
        : m_entry(entry), m_what(what), m_limit(limit), m_buf(std::size_t(kChunk))
    {
    }

    // Inflates whatever the reader left, so that the entry's CRC-32 can be checked.
    void drain()
    {
        // Marks whatever is buffered as read, then inflates the rest chunk by chunk to the end.
        // underflow is called directly here, so a damaged or overlong remainder throws from drain.
        do
            setg(eback(), egptr(), egptr());
        while (underflow() != traits_type::eof());
    }

protected:
    // Refills the buffer with up to one chunk and returns its first byte; a read of zero bytes is
    // the entry's end.
    int_type underflow() override
    {
        const qint64 n = m_entry.read(m_buf.data(), qint64(m_buf.size()));
        if (n < 0 || m_entry.getZipError() != UNZ_OK)
            throw BackupError(BackupError::Kind::NotArchive, QStringLiteral("%1 is damaged").arg(m_what));
        if (n == 0)
            return traits_type::eof();
        m_inflated += n;
        // m_inflated counts every chunk, so one byte past the limit throws.
        if (m_inflated > m_limit)
            throw BackupError(BackupError::Kind::TooLarge,
                              QStringLiteral("%1 inflates to more than %2 bytes").arg(m_what).arg(m_limit));
        setg(m_buf.data(), m_buf.data(), m_buf.data() + n);
        return traits_type::to_int_type(m_buf.front());
    }

private:
    QuaZipFile &m_entry;
    QString m_what;
    qint64 m_limit;
    std::vector<char> m_buf;
    qint64 m_inflated = 0;
};

} // namespace

// Hands read a stream over the named entry, then inflates what read left and closes the entry. A
// missing entry throws NoDump; a damaged one throws NotArchive.
void AppArchive::readEntry(const QString &archivePath, const QString &name,
                           const std::function<void(std::istream &)> &read)
{
    const QString what = QStringLiteral("the entry \"%1\" of %2").arg(name, archivePath);
    QuaZip zip(archivePath);
    zip.setUtf8Enabled(true);
    if (!zip.open(QuaZip::mdUnzip))
        throw BackupError(BackupError::Kind::NotArchive, QStringLiteral("%1 is not a ZIP archive").arg(archivePath));
    if (!zip.setCurrentFile(name, QuaZip::csSensitive))
        throw BackupError(BackupError::Kind::NoDump, QStringLiteral("%1 holds no %2").arg(archivePath, name));
    QuaZipFileInfo64 info;
    if (!zip.getCurrentFileInfo(&info))
        throw BackupError(BackupError::Kind::NotArchive, QStringLiteral("cannot read %1").arg(what));
    QuaZipFile entry(&zip);
    if (!entry.open(QIODevice::ReadOnly))
        throw BackupError(BackupError::Kind::NotArchive, QStringLiteral("cannot read %1").arg(what));
    // The entry may not inflate past what the archive declares for it, nor past the archive's limit.
    const qint64 limit = inflateLimit(QFileInfo(archivePath).size());
    // An entry that declares more than the archive's limit is refused before anything inflates;
    // after that, EntryBuffer holds it to its own declared size. For a 10 MB archive (limit 1
    // GiB), an entry declaring 2 GiB is refused here.
    if (qint64(info.uncompressedSize) > limit)
        throw BackupError(BackupError::Kind::TooLarge,
                          QStringLiteral("%1 declares more than %2 bytes").arg(what).arg(limit));
    EntryBuffer buffer(entry, what, qint64(info.uncompressedSize));
    std::istream in(&buffer);
    read(in);
    // The CRC-32 is checked only once the whole entry has been inflated.
    buffer.drain();
    entry.close();
    // Closing the fully inflated entry reports a CRC-32 mismatch or a read error.
    if (entry.getZipError() != UNZ_OK)
        throw BackupError(BackupError::Kind::NotArchive, QStringLiteral("%1 is damaged").arg(what));
}
