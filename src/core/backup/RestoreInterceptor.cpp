#include "backup/RestoreInterceptor.h"

#include "backup/AssetSwap.h"
#include "backup/BackupError.h"
#include "backup/DataDump.h"
#include "store/AppDB.h"

#include <QDebug>
#include <QFileInfo>

void RestoreInterceptor::restore(const QString &dumpPath, const QString &filesPath, const QString &assetPath,
                                 const Progress &progress)
{
    if (!QFileInfo(dumpPath).isFile())
        throw BackupError(BackupError::Kind::NoDump, QStringLiteral("no backup/data.json in the archive"));
    const DataDump::Tables tables = DataDump::readFile(dumpPath);
    if (progress)
        progress(0.3);

    const bool withPictures = !filesPath.isEmpty();
    AssetSwap swap(assetPath);
    if (withPictures)
        swap.stage(filesPath);
    if (progress)
        progress(0.6);

    AppDB &db = AppDB::instance();
    auto replace = db.worker().run([&] {
        db.getDB().transaction([&] {
            if (tables.notes)
                db.noteDao().noteRepository()->replaceAllNow(*tables.notes);
            if (tables.categories)
                db.categoryDao().categoryRepository()->replaceAllNow(*tables.categories);
            if (withPictures)
                swap.swapIn();
        });
    });
    try {
        replace.waitForFinished();
    } catch (...) {
        swap.rollback();
        throw;
    }
    swap.finish();
    qInfo().noquote() << "restore_notes = " + (tables.notes ? QString::number(tables.notes->size()) : QStringLiteral("kept"));
    qInfo().noquote() << "restore_categories = " +
                             (tables.categories ? QString::number(tables.categories->size()) : QStringLiteral("kept"));
}

InterceptorResp RestoreInterceptor::process(const AssetItem &item, const Progress &progress)
{
    if (m_source == Source::BareDump)
        restore(item.localPath, QString(), item.assetPath, progress);
    else
        restore(item.unzipPath + QStringLiteral("/backup/data.json"), item.unzipPath + QStringLiteral("/backup/files"),
                item.assetPath, progress);
    return {};
}
