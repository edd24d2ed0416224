/*
 * Creates and checks work folders that only the current user may use. clean makes each path
 * absolute and cleaned. makeOne creates one level with mode 0700, and checkOwnFolder then rejects
 * links, non-folders and folders of another owner and narrows the mode. ensure and makePath build
 * on these; removeTree deletes anything that is not a link, and narrowTree walks a tree with nftw
 * to narrow folders to 0700 and regular files to 0600. Off Unix only the link and folder tests
 * apply.
 */
#include "paths/PrivateDir.h"

#include "base/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

QString clean(const QString &path)
{
    return QDir::cleanPath(QDir(path).absolutePath());
}

[[noreturn]] void linkRefused(const QString &path)
{
    throw FileError(
        QStringLiteral("%1 is a symbolic link; a work folder must be a real folder, so it is left alone").arg(path));
}

// Checks one existing folder and narrows its mode to 0700.
void checkOwnFolder(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat st
    {
    };
    const QByteArray native = QFile::encodeName(path);
    // lstat does not follow a link, so a link at the path is seen as a link rather than as its
    // target.
    if (::lstat(native.constData(), &st) != 0)
        throw FileError(QStringLiteral("cannot read %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    if (S_ISLNK(st.st_mode))
        linkRefused(path);
    if (!S_ISDIR(st.st_mode))
        throw FileError(QStringLiteral("%1 is not a folder").arg(path));
    if (st.st_uid != ::geteuid())
        throw FileError(QStringLiteral("%1 belongs to another user").arg(path));
    // chmod runs only when the permission bits differ; the setuid, setgid and sticky bits are part
    // of that comparison.
    if ((st.st_mode & 07777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        throw FileError(
            QStringLiteral("cannot make %1 private: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
#else
    if (QFileInfo(path).isSymLink())
        linkRefused(path);
    if (!QFileInfo(path).isDir())
        throw FileError(QStringLiteral("%1 is not a folder").arg(path));
#endif
}

void makeOne(const QString &path)
{
#ifdef Q_OS_UNIX
    // EEXIST is tolerated, because an existing entry is accepted only after checkOwnFolder below
    // has passed it.
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST)
        throw FileError(
            QStringLiteral("cannot create the folder %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
#else
    if (!QDir().exists(path) && !QDir().mkdir(path))
        throw FileError(QStringLiteral("cannot create the folder %1").arg(path));
#endif
    checkOwnFolder(path);
}

#ifdef Q_OS_UNIX
// nftw's callback receives no user data, so the count of changed entries goes through this
// per-thread counter.
thread_local int t_narrowed = 0;

int narrowOne(const char *path, const struct stat *st, int type, struct FTW *)
{
    // Entries of another owner are skipped, not refused.
    if (st->st_uid != ::geteuid())
        return FTW_CONTINUE;
    mode_t wanted = 0;
    if (type == FTW_D)
        wanted = 0700;
    else if (type == FTW_F && S_ISREG(st->st_mode))
        wanted = 0600;
    else
        return FTW_CONTINUE; // links, sockets, folders that cannot be read
    // Counts only the entries whose mode actually changed.
    if ((st->st_mode & 07777) != wanted && ::chmod(path, wanted) == 0)
        ++t_narrowed;
    return FTW_CONTINUE;
}
#endif

} // namespace

void PrivateDir::refuseLink(const QString &path)
{
    if (QFileInfo(clean(path)).isSymLink())
        linkRefused(clean(path));
}

QString PrivateDir::ensure(const QString &path)
{
    const QString dir = clean(path);
    refuseLink(dir);
    // Only the last level is made private; its parents come from mkpath with the default modes.
    const QString parent = QFileInfo(dir).absolutePath();
    if (!QDir().mkpath(parent))
        throw FileError(QStringLiteral("cannot create the folder %1").arg(parent));
    makeOne(dir);
    // Returns the path as given, trailing separator included, not the cleaned one.
    return path;
}

void PrivateDir::makePath(const QString &root, const QString &path)
{
    const QString base = clean(root);
    const QString target = clean(path);
    checkOwnFolder(base);
    if (target == base)
        return;
    // The added "/" keeps "/tx" from counting as inside "/t". With root "/t/" and path
    // "/t/backup/files/", this creates "/t/backup" and then "/t/backup/files", checking each.
    if (!target.startsWith(base + QLatin1Char('/')))
        throw FileError(QStringLiteral("%1 lies outside %2").arg(target, base));
    QString at = base;
    const QStringList parts = target.mid(base.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        at += QLatin1Char('/') + part;
        makeOne(at);
    }
}

void PrivateDir::removeTree(const QString &path)
{
    const QString dir = clean(path);
    const QFileInfo info(dir);
    if (info.isSymLink())
        linkRefused(dir);
    // A path that does not exist counts as already removed.
    if (!info.exists())
        return;
    // QDir::removeRecursively unlinks links found inside without following them.
    const bool ok = info.isDir() ? QDir(dir).removeRecursively() : QFile::remove(dir);
    if (!ok)
        throw FileError(QStringLiteral("cannot remove %1").arg(dir));
}

void PrivateDir::ownerOnly(const QString &file)
{
    if (!QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw FileError(QStringLiteral("cannot make %1 private").arg(file));
}

int PrivateDir::narrowTree(const QString &path)
{
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(clean(path));
    struct stat st
    {
    };
    // A missing path or a link narrows nothing and yields 0.
    if (::lstat(native.constData(), &st) != 0 || S_ISLNK(st.st_mode))
        return 0;
    // Reset before each walk, since the counter outlives the call. The 16 passed to nftw caps the
    // folder handles it keeps open at once, and FTW_ACTIONRETVAL makes FTW_CONTINUE from the
    // callback mean go on.
    t_narrowed = 0;
    // FTW_PHYS: a link is reported as a link and never followed; FTW_MOUNT: stay on one file system.
    ::nftw(native.constData(), narrowOne, 16, FTW_PHYS | FTW_MOUNT | FTW_ACTIONRETVAL);
    return t_narrowed;
#else
    Q_UNUSED(path)
    return 0;
#endif
}
