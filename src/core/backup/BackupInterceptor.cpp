#include "backup/BackupInterceptor.h"

#include "backup/DataDump.h"
#include "backup/FileFailure.h"
#include "paths/PrivateDir.h"
#include "store/AppDB.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

Json BackupInterceptor::getTablesJson(const QList<Note> &notes, const QList<Category> &categories)
{
    return DataDump::toJson(notes, categories);
}

InterceptorResp BackupInterceptor::process(const AssetItem &item, const Progress &progress)
{
    const QString path = item.backupInfo.backupJsonPath;
    qInfo().noquote() << "BackupInterceptor jsonPath = " + path;
    AppDB &db = AppDB::instance();
    const QList<Note> notes = db.noteDao().getByTimeDesc().result();
    const QList<Category> categories = db.categoryDao().getByTimeDesc().result();
    progress(0.5);

    PrivateDir::makePath(item.backupInfo.backupPath, QFileInfo(path).absolutePath());
    PrivateDir::refuseLink(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        FileFailure::throwOpen(file, path);
    PrivateDir::ownerOnly(path);
    DataDump::write(file, notes, categories);
    if (!file.flush())
        FileFailure::throwWrite(file, path);
    file.close();
    return {};
}
