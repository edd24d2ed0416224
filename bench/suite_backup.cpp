/*
 * Registers the "backup" suite. It times the app's local backup and restore against command-line
 * zip and unzip plus a bare table rewrite, then repeats both with encryption. It also reads the
 * orvalen command line's peak memory for the same work. About 40 MB of incompressible pictures are
 * first added to the assets image folder so archive work dominates. Work happens in a bench-backup
 * folder under the data directory, which is removed at the end along with the noise pictures. Each
 * backup and restore is a future driven to completion by finished().
 */
#include "BenchContext.h"
#include "BenchRegistry.h"

#include "OrvalenChild.h"
#include "app/AppContext.h"

#include "backup/AssetItem.h"
#include "backup/BackupJobRunner.h"
#include "backup/DataDump.h"
#include "backup/LocalManager.h"
#include "crypto/ArchiveCipher.h"
#include "paths/AppPath.h"
#include "store/AppDB.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>
#include <QProcess>
#include <QRandomGenerator>

namespace {

// Runs the event loop until a job has finished: its stages continue on this thread.
void finished(QFuture<InterceptorResp> job)
{
    QEventLoop loop;
    QFutureWatcher<InterceptorResp> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(job);
    // The loop runs only while the job is pending, and the watcher's finished signal quits it;
    // waitForFinished then returns once the result is set.
    if (!job.isFinished())
        loop.exec();
    job.waitForFinished();
}

constexpr int kPictures = 200;
constexpr int kPictureBytes = 200 * 1024; // 200 pictures of noise: about 40 MB that does not compress
constexpr int kRepeats = 3;

double timeMs(const std::function<void()> &fn)
{
    QElapsedTimer t;
    t.start();
    fn();
    return double(t.nsecsElapsed()) / 1e6;
}

// Times a whole child process, start-up included. A timeout after 600,000 ms (ten minutes) or a
// non-zero exit aborts the entire bench through qFatal with the tool's stderr.
double runTool(const QString &program, const QStringList &args, const QString &cwd)
{
    return timeMs([&] {
        QProcess p;
        p.setWorkingDirectory(cwd);
        p.start(program, args);
        if (!p.waitForFinished(600000) || p.exitCode() != 0)
            qFatal("%s failed: %s", qPrintable(program), p.readAllStandardError().constData());
    });
}

void writeNoisePictures(const QString &dir)
{
    QDir().mkpath(dir);
    // A fixed seed, so the pictures hold the same bytes on every run.
    QRandomGenerator gen(20231);
    QByteArray bytes(kPictureBytes, Qt::Uninitialized);
    for (int i = 0; i < kPictures; ++i) {
        // 204,800 bytes / 4 = 51,200 random 32-bit words fill the whole buffer; the signature then
        // overwrites the first 8 bytes.
        gen.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
        // A PNG signature in front, so the files look like the pictures they stand for.
        bytes.replace(0, 8, QByteArray("\x89PNG\r\n\x1a\n", 8));
        // Files are named noise-000.png to noise-199.png.
        QFile f(QDir(dir).filePath(QStringLiteral("noise-%1.png").arg(i, 3, 10, QLatin1Char('0'))));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write the bench pictures");
    }
}

qint64 treeBytes(const QString &dir)
{
    qint64 total = 0;
    // Hidden files are included, so every file in the tree counts toward the byte total.
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

void runBackup(BenchContext &ctx)
{
    const QString noiseDir = AppPath::getAssetsDir() + QStringLiteral("image/bench-noise");
    writeNoisePictures(noiseDir);
    const QString work = ctx.dataDir() + QStringLiteral("/bench-backup");
    // Cleared first, so leftovers from a run with a kept --data-dir cannot change sizes or
    // timings.
    QDir(work).removeRecursively();
    QDir().mkpath(work);
    ctx.note(QStringLiteral("backup: %1 notes, assets %2 MB")
                 .arg(ctx.notes())
                 .arg(double(treeBytes(AppPath::getAssetsDir())) / 1048576.0, 0, 'f', 1));

    BackupJobRunner jobs;
    LocalManager manager(jobs, DiaryTables(ctx.app().db()));
    AssetItem item;
    // Every plain backup writes to this one path; the restore and encrypted items reuse it.
    item.backupInfo.backupZipPath = work + QStringLiteral("/bench-backup.zip");

    // Backup, beside `zip -r` of what the backup zips: the dump and the pictures. The backup's own
    // work folder is emptied when the job ends, so the floor zips a dump written here and the
    // picture folder itself.
    const QString floorTree = work + QStringLiteral("/floor");
    QDir().mkpath(floorTree);
    const QString floorDump = floorTree + QStringLiteral("/data.json");
    {
        QFile dump(floorDump);
        if (!dump.open(QIODevice::WriteOnly))
            qFatal("cannot write the bench dump");
        // The dump is written once, outside the timed loop, so the zip floor leaves out dump time
        // while the app's backup includes it.
        DataDump::write(dump, ctx.app().notes().getByTimeDesc().result(),
                        ctx.app().categories().getByTimeDesc().result());
    }
    std::vector<double> ours, zipTool;
    for (int i = 0; i < kRepeats; ++i) {
        // A backup never replaces an archive: the one of the previous round goes first.
        QFile::remove(item.backupInfo.backupZipPath);
        // The time covers the whole job, including the event-loop spin in finished().
        ours.push_back(timeMs([&] { finished(manager.backup(item)); }));
        QFile::remove(work + QStringLiteral("/tool.zip"));
        zipTool.push_back(runTool(QStringLiteral("zip"),
                                  {QStringLiteral("-r"), QStringLiteral("-q"), work + QStringLiteral("/tool.zip"),
                                   floorDump, AppPath::getAssetsDir() + QStringLiteral("image")},
                                  work));
    }
    const double backupMs = BenchContext::median(ours);
    const double zipMs = BenchContext::median(zipTool);
    // The ratio is the backup median over the zip median, e.g. 1300 ms against 1000 ms gives 1.30,
    // just past the stated 1.3 goal.
    ctx.record(QStringLiteral("backup (dump + copy + zip)"), backupMs, backupMs / zipMs);
    ctx.record(QStringLiteral("zip -r of the dump and the pictures"), zipMs);
    // Sizes come from the last round's files, which the loop left in place.
    const qint64 archiveBytes = QFileInfo(item.backupInfo.backupZipPath).size();
    const qint64 dumpBytes = QFileInfo(floorDump).size();
    ctx.note(QStringLiteral("backup: archive %1 MB (zip -r: %2 MB), dump %3 MB; backup / zip -r = %4 (goal <= 1.3)")
                 .arg(double(archiveBytes) / 1048576.0, 0, 'f', 1)
                 .arg(double(QFileInfo(work + QStringLiteral("/tool.zip")).size()) / 1048576.0, 0, 'f', 1)
                 .arg(double(dumpBytes) / 1048576.0, 0, 'f', 1)
                 .arg(backupMs / zipMs, 0, 'f', 2));

    // Restore, beside `unzip` of the archive plus the table restore alone.
    const QList<Note> notes = ctx.app().notes().noteRepository()->all().result();
    // Snapshots taken once; every round's table-only restore writes these same rows back.
    const QList<Category> categories = ctx.app().categories().categoryRepository()->all().result();
    AssetItem restoreItem;
    restoreItem.localPath = item.backupInfo.backupZipPath;
    std::vector<double> restore, unzipTool, tables;
    for (int i = 0; i < kRepeats; ++i) {
        restore.push_back(timeMs([&] { finished(manager.restore(restoreItem)); }));
        const QString target = work + QStringLiteral("/unzip-tool");
        // Emptied so each unzip starts from nothing; -o overwrites without prompting.
        QDir(target).removeRecursively();
        unzipTool.push_back(runTool(
            QStringLiteral("unzip"),
            {QStringLiteral("-q"), QStringLiteral("-o"), restoreItem.localPath, QStringLiteral("-d"), target}, work));
        // The table floor replaces both tables inside one transaction on the database worker and
        // waits for it.
        tables.push_back(timeMs([&] {
            AppDB &db = ctx.app().db();
            db.worker()
                .run([&] {
                    db.getDB().transaction([&] {
                        db.noteDao().noteRepository()->replaceAllNow(notes);
                        db.categoryDao().categoryRepository()->replaceAllNow(categories);
                    });
                })
                .waitForFinished();
        }));
    }
    const double restoreMs = BenchContext::median(restore);
    // The restore floor adds two medians, e.g. unzip 400 ms plus tables 250 ms gives 650 ms.
    const double floorMs = BenchContext::median(unzipTool) + BenchContext::median(tables);
    ctx.record(QStringLiteral("restore (unzip + check + tables + picture swap)"), restoreMs, restoreMs / floorMs);
    ctx.record(QStringLiteral("unzip of the archive"), BenchContext::median(unzipTool));
    ctx.record(QStringLiteral("table restore alone"), BenchContext::median(tables));
    ctx.note(
        QStringLiteral("restore / (unzip + table restore) = %1 (goal <= 1.2)").arg(restoreMs / floorMs, 0, 'f', 2));

    // Peak memory of the command line doing the same work, above its peak for `info` (start-up alone).
    // A diary of its own: this process holds the generated one open.
    const QStringList data{QStringLiteral("--data-dir"), work + QStringLiteral("/child-diary")};
    // The start-up peak of `info` is the baseline subtracted from every other peak.
    const qint64 baseKb = OrvalenChild::peakKbOfRun(data + QStringList{QStringLiteral("info")});
    const qint64 restoreKb =
        OrvalenChild::peakKbOfRun(data + QStringList{QStringLiteral("restore"), restoreItem.localPath});
    const qint64 backupKb = OrvalenChild::peakKbOfRun(data + QStringList{QStringLiteral("backup"), work});
    // If any of the three runs gave -1, none of the memory figures is recorded.
    if (baseKb < 0 || backupKb < 0 || restoreKb < 0) {
        ctx.note(QStringLiteral("peak memory: not measured (the orvalen command line did not run)"));
    } else {
        for (const auto &[label, kb] :
             {std::pair{QStringLiteral("backup"), backupKb}, std::pair{QStringLiteral("restore"), restoreKb}}) {
            // KiB growth over start-up shown in MB, e.g. 90,000 − 50,000 = 40,000 KiB gives about
            // 39.1 MB.
            ctx.record(QStringLiteral("%1 peak memory growth (MB)").arg(label), double(kb - baseKb) / 1024.0);
            ctx.note(QStringLiteral("%1 peak memory: +%2 MB over start-up (%3 MB peak; dump %4 MB; goal <= 32 MB)")
                         .arg(label)
                         .arg(double(kb - baseKb) / 1024.0, 0, 'f', 1)
                         .arg(double(kb) / 1024.0, 0, 'f', 1)
                         .arg(double(dumpBytes) / 1048576.0, 0, 'f', 1));
        }
    }

    // Encrypted: the same backup and restore with a key (derived once, as the stored key is), beside
    // the plain ones just measured.
    AssetItem sealedItem = item;
    // The key is derived once and shared with the restore item, so restore can open what backup
    // sealed. sealedItem copies item, so it writes to the same archive path.
    sealedItem.cipherKey = CipherKey::create(Secret(QStringLiteral("bench passphrase")));
    AssetItem sealedRestore = restoreItem;
    sealedRestore.cipherKey = sealedItem.cipherKey;
    std::vector<double> sealedBackup, sealedRestoreMs;
    for (int i = 0; i < kRepeats; ++i) {
        QFile::remove(sealedItem.backupInfo.backupZipPath);
        sealedBackup.push_back(timeMs([&] { finished(manager.backup(sealedItem)); }));
        // Each encrypted restore reads the archive that the same round's backup has just written.
        sealedRestoreMs.push_back(timeMs([&] { finished(manager.restore(sealedRestore)); }));
    }
    const double sealedBackupMs = BenchContext::median(sealedBackup);
    const double sealedRestoreMedian = BenchContext::median(sealedRestoreMs);
    // Each ratio is against the plain median, e.g. 1100 ms encrypted over 1000 ms plain gives
    // 1.10.
    ctx.record(QStringLiteral("encrypted backup"), sealedBackupMs, sealedBackupMs / backupMs);
    ctx.record(QStringLiteral("encrypted restore"), sealedRestoreMedian, sealedRestoreMedian / restoreMs);
    ctx.note(QStringLiteral("encrypted / plain: backup %1, restore %2 (goal <= 1.15)")
                 .arg(sealedBackupMs / backupMs, 0, 'f', 2)
                 .arg(sealedRestoreMedian / restoreMs, 0, 'f', 2));
    // The command line's peak with encryption on, above the same start-up peak.
    if (baseKb >= 0) {
        // The passphrase is in the environment only for the "encryption set" child and is unset
        // before any later child starts. That run's result is not checked.
        qputenv("ORVALEN_PASSPHRASE", "bench passphrase");
        OrvalenChild::peakKbOfRun(data + QStringList{QStringLiteral("encryption"), QStringLiteral("set")});
        qunsetenv("ORVALEN_PASSPHRASE");
        const QString sealedOut = work + QStringLiteral("/sealed-out");
        QDir().mkpath(sealedOut);
        const qint64 sealedBackupKb =
            OrvalenChild::peakKbOfRun(data + QStringList{QStringLiteral("backup"), sealedOut});
        // Restore uses the first file the child's backup left in sealedOut; if there is none, the
        // encrypted restore peak is not measured.
        const QStringList made = QDir(sealedOut).entryList(QDir::Files);
        const qint64 sealedRestoreKb =
            made.isEmpty() ? -1
                           : OrvalenChild::peakKbOfRun(
                                 data + QStringList{QStringLiteral("restore"), QDir(sealedOut).filePath(made.first())});
        for (const auto &[label, kb] : {std::pair{QStringLiteral("encrypted backup"), sealedBackupKb},
                                        std::pair{QStringLiteral("encrypted restore"), sealedRestoreKb}}) {
            if (kb < 0)
                continue;
            ctx.record(QStringLiteral("%1 peak memory growth (MB)").arg(label), double(kb - baseKb) / 1024.0);
        }
    }

    QDir(work).removeRecursively();
    QDir(noiseDir).removeRecursively();
}

// Registered during static initialisation under the name that --suite matches.
static BenchRegistrar reg{"backup", &runBackup};

} // namespace
