#include "backup/RestoreInterceptor.h"
#include "backup/SealedArchive.h"

#include "backup/AppArchive.h"
#include "backup/AssetSwap.h"
#include "backup/BackupError.h"
#include "backup/DataDump.h"
#include "backup/DumpRowQueue.h"
#include "backup/RestoreLock.h"
#include "backup/RestoreProfile.h"
#include "paths/AppPath.h"
#include "store/SqliteDb.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <istream>

namespace {

QString committedIdIn(DiaryTables &tables)
{
    return tables.readText([](SqliteDb &db) { return AssetSwap::committedId(db); }).result();
}

QString documentDirOf(const QString &assetPath)
{
    return QFileInfo(QDir::cleanPath(QDir(assetPath).absolutePath())).absolutePath();
}

} // namespace

void RestoreInterceptor::restore(DiaryTables tables, const QString &dumpPath, const QString &filesPath,
                                 const QString &assetPath, const Progress &progress)
{
    if (!QFileInfo(dumpPath).isFile())
        throw BackupError(BackupError::Kind::NoDump, QStringLiteral("no backup/data.json in the archive"));
    replace(
        tables, [&dumpPath](const DataDump::Sink &sink) { DataDump::readFile(dumpPath, sink); }, filesPath, assetPath,
        progress);
}

void RestoreInterceptor::restoreArchive(DiaryTables tables, const QString &archivePath, const QString &filesPath,
                                        const QString &assetPath, const Progress &progress)
{
    if (!AppArchive::hasEntry(archivePath, dumpEntry()))
        throw BackupError(BackupError::Kind::NoDump, QStringLiteral("no backup/data.json in the archive"));
    replace(
        tables,
        [&archivePath](const DataDump::Sink &sink) {
            AppArchive::readEntry(archivePath, dumpEntry(), [&sink](std::istream &in) { DataDump::read(in, sink); });
        },
        filesPath, assetPath, progress);
}

void RestoreInterceptor::replace(DiaryTables tables, const DumpSource &dump, const QString &filesPath,
                                 const QString &assetPath, const Progress &progress)
{
    if (progress)
        progress(0.3);

    QDir().mkpath(documentDirOf(assetPath));
    const RestoreLock lock(documentDirOf(assetPath), RestoreLock::Mode::Try);
    if (!lock.isHeld())
        throw BackupError(BackupError::Kind::Busy, QStringLiteral("another copy of Orvalen is restoring this diary"));
    AssetSwap::recover(assetPath, [&tables] { return committedIdIn(tables); });
    RestoreProfile::mark("locked and recovered");

    // See AssetSwap for why this order survives a crash at any point.
    const bool withPictures = !filesPath.isEmpty();
    AssetSwap swap(assetPath);
    QString restoreId;
    QFuture<void> synced;
    if (withPictures) {
        swap.stage(filesPath);
        restoreId = swap.writeJournal();
        RestoreProfile::mark("journal written");
        // The pictures reach the disk on the file pool while the tables are written; the commit
        // waits for them. A pool with no free thread runs the task in the waiting thread instead.
        synced = QtConcurrent::run(QThreadPool::globalInstance(), [&swap] { swap.syncStaged(); });
    }
    if (progress)
        progress(0.6);

    // The dump is parsed on this thread while the database worker inserts its rows inside one
    // transaction, each row as soon as it is parsed and checked; a fault anywhere in the dump
    // rolls every row back.
    std::optional<qsizetype> notes, categories;
    DumpRowQueue queue;
    // Rows go to the database as the worker takes them; whatever stops the worker stops the parser.
    const auto insertRows = [&](DiaryTables::Writer &writer) {
        const auto insert = [&](DumpRowQueue::Row &row) {
            switch (row.kind) {
            case DumpRowQueue::Row::Kind::BeginNotes:
                writer.clearNotes();
                notes = 0;
                break;
            case DumpRowQueue::Row::Kind::Note:
                DataDump::checkedRow(QStringLiteral("note"), row.index,
                                     [&] { writer.insertNote(Note::fromJson(row.json)); });
                ++*notes;
                break;
            case DumpRowQueue::Row::Kind::BeginCategories:
                writer.clearCategories();
                categories = 0;
                break;
            case DumpRowQueue::Row::Kind::Category:
                DataDump::checkedRow(QStringLiteral("category"), row.index,
                                     [&] { writer.insertCategory(Category::fromJson(row.json)); });
                ++*categories;
                break;
            }
        };
        RestoreProfile::mark("transaction begun");
        DumpRowQueue::Batch batch;
        while (queue.pop(batch)) {
            for (DumpRowQueue::Row &row : batch)
                insert(row);
        }
        RestoreProfile::mark("rows inserted");
    };
    const auto commitPictures = [&](SqliteDb &sql) {
        if (withPictures) {
            synced.waitForFinished();
            AssetSwap::markCommitted(sql, restoreId);
        }
        AssetSwap::step("tables");
    };
    auto replace = tables.replaceAll(
        [&](DiaryTables::Writer &writer) {
            try {
                insertRows(writer);
            } catch (...) {
                queue.cancel();
                throw;
            }
        },
        commitPictures);
    // A fault of the dump is the restore's error; when the worker gave up first, its own is.
    std::exception_ptr dumpFault;
    try {
        dump(queue.sink());
        queue.close();
        RestoreProfile::mark("dump parsed");
    } catch (const DumpRowQueue::Cancelled &) {
    } catch (...) {
        dumpFault = std::current_exception();
        queue.fail();
    }
    try {
        replace.waitForFinished();
        RestoreProfile::mark("committed");
    } catch (...) {
        if (withPictures) {
            try {
                synced.waitForFinished();
            } catch (...) {
                // The restore's own failure is the one to tell.
            }
            swap.abandon();
        }
        if (dumpFault)
            std::rethrow_exception(dumpFault);
        throw;
    }
    AssetSwap::step("committed");
    if (withPictures)
        swap.complete();
    RestoreProfile::mark("restore done");
    qInfo().noquote() << "restore_notes = " + (notes ? QString::number(*notes) : QStringLiteral("kept"));
    qInfo().noquote() << "restore_categories = " + (categories ? QString::number(*categories) : QStringLiteral("kept"));
}

void RestoreInterceptor::recoverAtStartup()
{
    const QString assetPath = AppPath::getAssetsDir();
    const RestoreLock lock(documentDirOf(assetPath), RestoreLock::Mode::Try);
    if (!lock.isHeld())
        return; // a restore is running in another process: its own work, not a leftover
    const QString dbPath = QDir(AppPath::getDatabaseDir()).filePath(QStringLiteral("note.db"));
    AssetSwap::recover(assetPath, [&dbPath]() -> QString {
        if (!QFileInfo::exists(dbPath))
            return QString();
        SqliteDb db;
        db.open(dbPath);
        return AssetSwap::committedId(db);
    });
}

InterceptorResp RestoreInterceptor::process(const AssetItem &item, const Progress &progress)
{
    if (m_source == Source::BareDump)
        restore(m_tables, item.localPath, QString(), item.assetPath, progress);
    else
        restoreArchive(m_tables, SealedArchive::readablePath(item), item.unzipPath + QStringLiteral("/backup/files"),
                       item.assetPath, progress);
    return {};
}
