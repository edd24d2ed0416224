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
    const QList<Category> categories = db.categoryDao().getByTimeDesc().result();

    PrivateDir::makePath(item.backupInfo.backupPath, QFileInfo(path).absolutePath());
    PrivateDir::refuseLink(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        FileFailure::throwOpen(file, path);
    PrivateDir::ownerOnly(path);
    // The notes go into the file as they are read, on the database worker, one at a time.
    NoteRepositoryImpl *notes = db.noteDao().noteRepository();
    db.worker()
        .run([&] {
            DataDump::write(
                file, [notes](const std::function<void(const Note &)> &each) { notes->forEachLiveNow(each); },
                DataDump::rowsOf(categories));
        })
        .waitForFinished();
    progress(0.5);
    if (!file.flush())
        FileFailure::throwWrite(file, path);
    file.close();
    return {};
}
