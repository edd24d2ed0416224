#include "backup/BackupInterceptor.h"

#include "backup/CopyInterceptor.h"
#include "backup/DataDump.h"
#include "backup/FileFailure.h"
#include "backup/RestoreLock.h"
#include "paths/PrivateDir.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString documentDirOf(const QString &assetPath)
{
    return QFileInfo(QDir::cleanPath(QDir(assetPath).absolutePath())).absolutePath();
}

} // namespace

Json BackupInterceptor::getTablesJson(const QList<Note> &notes, const QList<Category> &categories)
{
    return DataDump::toJson(notes, categories);
}

InterceptorResp BackupInterceptor::process(const AssetItem &item, const Progress &progress)
{
    const QString path = item.backupInfo.backupJsonPath;
    qInfo().noquote() << "BackupInterceptor jsonPath = " + path;
    // A restore in another process waits until the pictures are copied, and a backup waits for a
    // running restore to end.
    const RestoreLock lock(documentDirOf(item.assetPath), RestoreLock::Mode::Shared);

    PrivateDir::makePath(item.backupInfo.backupPath, QFileInfo(path).absolutePath());
    PrivateDir::refuseLink(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        FileFailure::throwOpen(file, path);
    PrivateDir::ownerOnly(path);
    // The dump of one snapshot of the tables, written as the notes are read, one at a time, on the
    // database worker; this pool thread waits for it.
    m_tables
        .dump([&file](const DiaryTables::EachNote &notes, const QList<Category> &categories) {
            DataDump::write(file, notes, DataDump::rowsOf(categories));
        })
        .waitForFinished();
    if (!file.flush())
        FileFailure::throwWrite(file, path);
    file.close();
    progress(0.5);
    CopyInterceptor().process(item, [&progress](double f) { progress(0.5 + f / 2); });
    return {};
}
