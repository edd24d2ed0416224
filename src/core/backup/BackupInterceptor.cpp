#include "backup/BackupInterceptor.h"

#include "backup/CopyInterceptor.h"
#include "backup/DataDump.h"
#include "backup/FileFailure.h"
#include "backup/RestoreLock.h"
#include "paths/PrivateDir.h"
#include "store/AppDB.h"
#include "store/CategoryDao.h"
#include "store/SqliteDb.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The dump of one snapshot of the tables, written into `file` as the notes are read, one at a
// time, on the database worker.
void writeSnapshot(QFile &file)
{
    AppDB &db = AppDB::instance();
    db.worker()
        .run([&db, &file] {
            NoteRepositoryImpl *notes = db.noteDao().noteRepository();
            CategoryRepositoryImpl *categoryRows = db.categoryDao().categoryRepository();
            db.getDB().readSnapshot([&] {
                QList<Category> categories = categoryRows->allNow();
                CategoryDao::sortByTimeDesc(categories);
                DataDump::write(
                    file, [notes](const std::function<void(const Note &)> &each) { notes->forEachNoteNow(each); },
                    DataDump::rowsOf(categories));
            });
        })
        .waitForFinished();
}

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
    writeSnapshot(file);
    if (!file.flush())
        FileFailure::throwWrite(file, path);
    file.close();
    progress(0.5);
    CopyInterceptor().process(item, [&progress](double f) { progress(0.5 + f / 2); });
    return {};
}
