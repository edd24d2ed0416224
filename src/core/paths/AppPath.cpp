#include "paths/AppPath.h"

#include "util/Clock.h"
#include "util/Errors.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QStandardPaths>

namespace {
QMutex g_mutex;
QString g_root;

QString withSep(const QString &dir) { return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/'); }
} // namespace

void AppPath::setDataRoot(const QString &root)
{
    QMutexLocker lock(&g_mutex);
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
    return QDir::tempPath() + QStringLiteral("/orvalen");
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
    const bool ok = withParents ? dir.mkpath(path) : (dir.exists(path) || dir.mkdir(path));
    if (!ok)
        throw FileError(QStringLiteral("cannot create the folder %1").arg(path));
    return path;
}

QString AppPath::getAssetsDir() { return getDocumentDir() + QStringLiteral("/assets/"); }

QString AppPath::getImageDir() { return ensureDir(getAssetsDir() + QStringLiteral("image/"), true); }

QString AppPath::getRestoreDir()
{
    ensureDir(getTempDir(), true);
    return ensureDir(withSep(getTempDir()) + QStringLiteral("restore/"), false);
}

QString AppPath::getUnzipDir()
{
    ensureDir(getTempDir(), true);
    return ensureDir(withSep(getTempDir()) + QStringLiteral("unzip/"), false);
}

QString AppPath::getBackupDir() { return ensureDir(withSep(getTempDir()) + QStringLiteral("backup/"), true); }

QString AppPath::getBackupDirSub() { return ensureDir(getBackupDir() + QStringLiteral("backup/"), true); }

QString AppPath::getBackupJsonPath()
{
    const QString path = getBackupDirSub() + QStringLiteral("data.json");
    if (!QFile::exists(path)) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            throw FileError(QStringLiteral("cannot create %1: %2").arg(path, f.errorString()));
    }
    return path;
}

QString AppPath::getBackupAssetDir() { return ensureDir(getBackupDirSub() + QStringLiteral("files/"), true); }

QString AppPath::getBackupZipName()
{
    return Clock::now().toLocalTime().toString(QStringLiteral("yyyy-MM-dd-HH-mm")) + QStringLiteral("-backup.zip");
}

QString AppPath::resolveAssetPath(const QString &path)
{
    static const QString prefix = QStringLiteral("assets:///");
    if (path.startsWith(prefix))
        return getAssetsDir() + path.mid(prefix.size());
    return path;
}
