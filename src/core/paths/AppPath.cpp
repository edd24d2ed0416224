/*
 * Derives every folder from one optional data root, held in g_root under g_mutex so any thread can
 * read it. When the root is empty, the platform's standard locations are used. Document, temp and
 * database folders come back without a trailing separator, the others with one. Work folders are
 * made below the temp folder through PrivateDir: getWorkRoot makes the root private first, and
 * ensureWorkDir then creates each further level inside it.
 */
#include "paths/AppPath.h"

#include "base/Clock.h"
#include "base/Errors.h"
#include "paths/PrivateDir.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QStandardPaths>

namespace {
QMutex g_mutex;
QString g_root;

QString withSep(const QString &dir)
{
    return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}
} // namespace

void AppPath::setDataRoot(const QString &root)
{
    QMutexLocker lock(&g_mutex);
    // Stored absolute, so later joins do not depend on the current folder: with root "/x",
    // getImageDir gives "/x/documents/assets/image/".
    g_root = root.isEmpty() ? QString() : QDir(root).absolutePath();
}

QString AppPath::dataRoot()
{
    QMutexLocker lock(&g_mutex);
    return g_root;
}

QString AppPath::getDocumentDir()
{
    const QString root = dataRoot();
    if (!root.isEmpty())
        return root + QStringLiteral("/documents");
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString AppPath::getTempDir()
{
    const QString root = dataRoot();
    if (!root.isEmpty())
        return root + QStringLiteral("/tmp");
    // Work folders hold copies of the whole diary: they live in the user's own cache folder,
    // never in the temp folder that every account shares.
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/orvalen/tmp");
}

QString AppPath::getDatabaseDir()
{
    const QString root = dataRoot();
    if (!root.isEmpty())
        return root + QStringLiteral("/databases");
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/databases");
}

QString AppPath::ensureDir(const QString &path, bool withParents)
{
    QDir dir;
    // Without parents, only the last level is made and an existing folder counts as success. The
    // path comes back unchanged.
    const bool ok = withParents ? dir.mkpath(path) : (dir.exists(path) || dir.mkdir(path));
    if (!ok)
        throw FileError(QStringLiteral("cannot create the folder %1").arg(path));
    return path;
}

QString AppPath::getAssetsDir()
{
    return getDocumentDir() + QStringLiteral("/assets/");
}

QString AppPath::getImageDir()
{
    return ensureDir(getAssetsDir() + QStringLiteral("image/"), true);
}

QString AppPath::getWorkRoot()
{
    // getTempDir has no trailing separator, so one is added for names to be appended directly.
    return PrivateDir::ensure(withSep(getTempDir()));
}

QString AppPath::ensureWorkDir(const QString &parent, const QString &name)
{
    const QString path = parent + name;
    // PrivateDir::makePath creates and checks each level between `parent` and `path`, and refuses
    // a path outside `parent`.
    PrivateDir::makePath(parent, path);
    return path;
}

QString AppPath::getRestoreDir()
{
    return ensureWorkDir(getWorkRoot(), QStringLiteral("restore/"));
}

QString AppPath::getUnzipDir()
{
    return ensureWorkDir(getWorkRoot(), QStringLiteral("unzip/"));
}

QString AppPath::getBackupDir()
{
    return ensureWorkDir(getWorkRoot(), QStringLiteral("backup/"));
}

QString AppPath::getImportDir()
{
    return ensureWorkDir(getWorkRoot(), QStringLiteral("import/"));
}

QString AppPath::getBackupDirSub()
{
    return ensureWorkDir(getBackupDir(), QStringLiteral("backup/"));
}

QString AppPath::getBackupJsonPath()
{
    const QString path = getBackupDirSub() + QStringLiteral("data.json");
    // A link at the file's place is refused before the file is opened, so the write cannot land
    // elsewhere.
    PrivateDir::refuseLink(path);
    if (!QFile::exists(path)) {
        QFile f(path);
        // A missing file is created empty and owner-only; an existing one is kept as it is and
        // only narrowed below.
        if (!f.open(QIODevice::WriteOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            throw FileError(QStringLiteral("cannot create %1: %2").arg(path, f.errorString()));
    }
    PrivateDir::ownerOnly(path);
    return path;
}

QString AppPath::getBackupAssetDir()
{
    return ensureWorkDir(getBackupDirSub(), QStringLiteral("files/"));
}

QString AppPath::getBackupZipName()
{
    // Local time to the minute, so two backups made in the same minute get the same name.
    return Clock::now().toLocalTime().toString(QStringLiteral("yyyy-MM-dd-HH-mm")) + QStringLiteral("-backup.zip");
}

QString AppPath::resolveAssetPath(const QString &path)
{
    static const QString prefix = QStringLiteral("assets:///");
    if (path.startsWith(prefix))
        return getAssetsDir() + path.mid(prefix.size());
    return path;
}
