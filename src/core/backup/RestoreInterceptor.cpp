#include "backup/RestoreInterceptor.h"

#include "backup/AppArchive.h"
#include "backup/AssetSwap.h"
#include "backup/BackupError.h"
#include "backup/DataDump.h"
#include "backup/DumpRowQueue.h"
#include "backup/RestoreLock.h"
#include "backup/RestoreProfile.h"
#include "paths/AppPath.h"
#include "store/AppDB.h"
#include "store/SqliteDb.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <exception>
#include <future>
#include <istream>

namespace {

QString committedIdIn(AppDB &db)
{
    return db.worker().run([&db] { return AssetSwap::committedId(db.getDB()); }).result();
}

QString documentDirOf(const QString &assetPath)
{
    return QFileInfo(QDir::cleanPath(QDir(assetPath).absolutePath())).absolutePath();
}

} // namespace

void RestoreInterceptor::restore(const QString &dumpPath, const QString &filesPath, const QString &assetPath,
                                 const Progress &progress)
{
    if (!QFileInfo(dumpPath).isFile())
        throw BackupError(BackupError::Kind::NoDump, QStringLiteral("no backup/data.json in the archive"));
    replace([&dumpPath](const DataDump::Sink &sink) { DataDump::readFile(dumpPath, sink); }, filesPath, assetPath,
            progress);
}

void RestoreInterceptor::restoreArchive(const QString &archivePath, const QString &filesPath, const QString &assetPath,
                                        const Progress &progress)
{
    if (!AppArchive::hasEntry(archivePath, dumpEntry()))
        throw BackupError(BackupError::Kind::NoDump, QStringLiteral("no backup/data.json in the archive"));
    replace(
        [&archivePath](const DataDump::Sink &sink) {
            AppArchive::readEntry(archivePath, dumpEntry(), [&sink](std::istream &in) { DataDump::read(in, sink); });
        },
        filesPath, assetPath, progress);
}

void RestoreInterceptor::replace(const DumpSource &dump, const QString &filesPath, const QString &assetPath,
                                 const Progress &progress)
{
    if (progress)
        progress(0.3);

    AppDB &db = AppDB::instance();
    QDir().mkpath(documentDirOf(assetPath));
    const RestoreLock lock(documentDirOf(assetPath), RestoreLock::Mode::Try);
    if (!lock.isHeld())
        throw BackupError(BackupError::Kind::Busy, QStringLiteral("another copy of Orvalen is restoring this diary"));
    AssetSwap::recover(assetPath, [&db] { return committedIdIn(db); });
    RestoreProfile::mark("locked and recovered");

    // See AssetSwap for why this order survives a crash at any point.
    const bool withPictures = !filesPath.isEmpty();
    AssetSwap swap(assetPath);
    QString restoreId;
    std::future<void> synced;
    if (withPictures) {
        swap.stage(filesPath);
        restoreId = swap.writeJournal();
        RestoreProfile::mark("journal written");
        // The pictures reach the disk while the tables are written; the commit waits for them.
        synced = std::async(std::launch::async, [&swap] { swap.syncStaged(); });
    }
    if (progress)
        progress(0.6);

    // The dump is parsed on this thread while the database worker inserts its rows inside one
    // transaction, each row as soon as it is parsed and checked; a fault anywhere in the dump
    // rolls every row back.
    std::optional<qsizetype> notes, categories;
    DumpRowQueue queue;
    // Rows go to the database as the worker takes them; whatever stops the worker stops the parser.
    const auto insertRows = [&] {
        SqliteDb &sql = db.getDB();
        NoteRepositoryImpl *noteRows = db.noteDao().noteRepository();
        CategoryRepositoryImpl *categoryRows = db.categoryDao().categoryRepository();
        const auto insert = [&](DumpRowQueue::Row &row) {
            switch (row.kind) {
            case DumpRowQueue::Row::Kind::BeginNotes:
                noteRows->replaceAllNow({});
                notes = 0;
                break;
            case DumpRowQueue::Row::Kind::Note:
                DataDump::checkedRow(QStringLiteral("note"), row.index,
                                     [&] { noteRows->insertNow(Note::fromJson(row.json)); });
                ++*notes;
                break;
            case DumpRowQueue::Row::Kind::BeginCategories:
                categoryRows->replaceAllNow({});
                categories = 0;
                break;
            case DumpRowQueue::Row::Kind::Category:
                DataDump::checkedRow(QStringLiteral("category"), row.index,
                                     [&] { categoryRows->insertNow(Category::fromJson(row.json)); });
                ++*categories;
                break;
            }
        };
        // The commit must reach the disk before the old pictures may go.
        sql.exec(QStringLiteral("PRAGMA synchronous = FULL"));
        try {
            sql.transaction([&] {
                RestoreProfile::mark("transaction begun");
                DumpRowQueue::Batch batch;
                while (queue.pop(batch)) {
                    for (DumpRowQueue::Row &row : batch)
                        insert(row);
                }
                RestoreProfile::mark("rows inserted");
                if (withPictures) {
                    synced.get();
                    AssetSwap::markCommitted(sql, restoreId);
                }
                AssetSwap::step("tables");
            });
        } catch (...) {
            sql.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
            throw;
        }
        sql.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
        RestoreProfile::mark("committed");
    };
    auto replace = db.worker().run([&] {
        try {
            insertRows();
        } catch (...) {
            queue.cancel();
            throw;
        }
    });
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
    } catch (...) {
        if (synced.valid())
            synced.wait();
        if (withPictures)
            swap.abandon();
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
        restore(item.localPath, QString(), item.assetPath, progress);
    else
        restoreArchive(item.localPath, item.unzipPath + QStringLiteral("/backup/files"), item.assetPath, progress);
    return {};
}
