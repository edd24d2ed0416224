// The work folders of backup and restore: private to the user while a job runs, empty once it
// has ended, never followed through a symbolic link, and separate for separate homes.
#include "DiaryFiles.h"
#include "GateInterceptor.h"
#include "PrivateDatabaseFixture.h"
#include "TestContext.h"
#include "TestDataDir.h"
#include "app/AppContext.h"
#include "backup/BackupInterceptor.h"
#include "backup/BackupJobRunner.h"
#include "backup/CopyInterceptor.h"
#include "backup/LocalManager.h"
#include "backup/RestoreInterceptor.h"
#include "backup/UnzipInterceptor.h"
#include "backup/ZipInterceptor.h"
#include "base/Errors.h"
#include "paths/AppPath.h"
#include "store/AppDB.h"

#include <QSemaphore>
#include <QtTest>

#include <optional>

#include <sys/stat.h>

using namespace DiaryFiles;

namespace {

// Permission bits and inode of one path as seen by lstat; both stay zero when lstat fails, so a
// missing path never matches an expected mode such as 0700u.
struct Mode
{
    unsigned perms = 0;
    ino_t inode = 0;
};

// lstat reports a symbolic link's own mode rather than its target's. Masking with 07777 drops the
// file-type bits, so a private folder yields 0700 and compares equal to 0700u.
Mode modeOf(const QString &path)
{
    struct stat st
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {unsigned(st.st_mode & 07777), st.st_ino};
}

// Every folder under `root` (and `root` itself) is 0700, every file 0600, except files that are
// the live pictures themselves (hard links share the live file).
void verifyOwnerOnly(const QString &root, const QString &liveAssets)
{
    // Inodes of the live picture files. A hard link in a work folder shares its inode with the
    // live file, and therefore its mode, so such a file is exempt from the 0600 rule.
    QSet<ino_t> live;
    QDirIterator pics(liveAssets, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (pics.hasNext())
        live.insert(modeOf(pics.next()).inode);
    // The iterator below never yields root itself, so root's own mode is checked here.
    QCOMPARE(modeOf(root).perms, 0700u);
    // Hidden and System make dotfiles and links visible to the walk, so none slips past the checks
    // below; NoDotAndDotDot keeps . and .. from re-reporting root and its parent.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        QVERIFY2(!info.isSymLink(), qPrintable(path));
        const Mode m = modeOf(path);
        if (info.isDir()) {
            QVERIFY2(m.perms == 0700, qPrintable(QStringLiteral("%1 has mode %2").arg(path).arg(m.perms, 0, 8)));
        } else {
            ++files;
            QVERIFY2(m.perms == 0600 || live.contains(m.inode),
                     qPrintable(QStringLiteral("%1 has mode %2").arg(path).arg(m.perms, 0, 8)));
        }
    }
    // Without this, an empty or missing tree would pass every check vacuously.
    QVERIFY(files > 0);
}

// Every file (not folder) under `dir`.
QStringList filesUnder(const QString &dir)
{
    QStringList files;
    // A missing folder simply yields no entries, so a work root that has been removed entirely
    // also compares equal to an empty list.
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    return files;
}

} // namespace

class TestBackupWork : public QObject
{
    Q_OBJECT

private:
    // Held in an optional so init can build a fresh data folder for each test and cleanup can
    // destroy it before the next one.
    std::optional<TestDataDir> m_data;

    QString outDir() const { return m_data->filePath(QStringLiteral("out")); }
    // Read from AppPath on every call, so it follows later changes to the data root or HOME.
    QString workRoot() const { return AppPath::getTempDir(); }
    void fillDiary();
    QString backupNow();
    void restore(const QString &file);

private slots:
    void init();
    void cleanup();

    void workRoot_isPrivateToTheUser();
    void backup_duringTheJob_everyCopyIsOwnerOnly();
    void restore_duringTheJob_everyCopyIsOwnerOnly();
    void job_leavesNoCopyBehind_data();
    void job_leavesNoCopyBehind();
    void linkedWorkFolder_isRefusedAndItsTargetKept_data();
    void linkedWorkFolder_isRefusedAndItsTargetKept();
    void twoHomes_backUpOneAfterTheOther();
};

void TestBackupWork::init()
{
    m_data.emplace();
    QVERIFY(m_data->isValid());
    // Waited on so every test starts with an open database.
    TestContext::shared().db().open(AppPath::getDatabaseDir()).waitForFinished();
    QVERIFY(QDir().mkpath(outDir()));
}

void TestBackupWork::cleanup()
{
    // Closed before m_data is reset, so the database is no longer open when the test's data folder
    // is destroyed.
    TestContext::shared().db().close();
    m_data.reset();
}

void TestBackupWork::fillDiary()
{
    // One note plus two pictures at different depths, so the copies show up both at the top of the
    // image folder and in a nested folder.
    TestContext::shared().db().noteDao().insert(Records::note(1, 1, QStringLiteral("private words"))).waitForFinished();
    writeFile(AppPath::getAssetsDir() + QStringLiteral("image/a.png"), "picture a");
    writeFile(AppPath::getAssetsDir() + QStringLiteral("image/deep/b.png"), "picture b");
}

QString TestBackupWork::backupNow()
{
    AssetItem item;
    item.backupInfo.backupZipPath = LocalManager::zipPathIn(outDir());
    // A failed job surfaces as an exception from await; job_leavesNoCopyBehind counts that as a
    // failed run.
    TestContext::await(LocalManager(TestContext::jobs(), TestContext::tables()).backup(item));
    return item.backupInfo.backupZipPath;
}

void TestBackupWork::restore(const QString &file)
{
    AssetItem item;
    item.localPath = file;
    TestContext::await(LocalManager(TestContext::jobs(), TestContext::tables()).restore(item));
}

void TestBackupWork::workRoot_isPrivateToTheUser()
{
    // The default root lies in the user's own cache folder, not in the temp folder all accounts share.
    AppPath::setDataRoot(QString());
    QVERIFY(!AppPath::getTempDir().startsWith(QDir::tempPath() + QLatin1Char('/')));
    QVERIFY(AppPath::getTempDir().startsWith(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                                             QLatin1Char('/')));
    // Puts back the per-test data root that the empty root above replaced.
    AppPath::setDataRoot(m_data->path());

    // A data folder's own work root is made private too, even when it existed with wider modes.
    QVERIFY(QDir().mkpath(workRoot()));
    // In Qt's permission flags this gives the owner read, write and execute, and gives group and
    // others read and execute: a 0755 folder.
    QVERIFY(QFile::setPermissions(workRoot(), QFileDevice::Permissions(0x7755)));
    // The result is unused. The call matters only because asking for a work folder tightens the
    // root it lies in.
    AppPath::getUnzipDir();
    QCOMPARE(modeOf(workRoot()).perms, 0700u);
    QCOMPARE(modeOf(AppPath::getUnzipDir()).perms, 0700u);
    QCOMPARE(modeOf(AppPath::getRestoreDir()).perms, 0700u);
    // A missing file would read as mode 0, so this check also proves that asking for the path
    // creates the file.
    QCOMPARE(modeOf(AppPath::getBackupJsonPath()).perms, 0600u);
}

void TestBackupWork::backup_duringTheJob_everyCopyIsOwnerOnly()
{
    fillDiary();
    QSemaphore gate;
    AssetItem item;
    item.backupInfo.backupZipPath = LocalManager::zipPathIn(outDir());
    // The gate sits between copy and zip, so the job stops with every copy written and nothing
    // zipped yet.
    const auto held = std::make_shared<GateInterceptor>(&gate);
    // run returns at once with a job handle. fillBackupPaths fills in the item's paths before the
    // stages run.
    auto job = TestContext::jobs().run(item,
                                       {std::make_shared<BackupInterceptor>(TestContext::tables()),
                                        std::make_shared<CopyInterceptor>(), held, std::make_shared<ZipInterceptor>()},
                                       LocalManager::fillBackupPaths);
    // The copies are checked while the job waits at the gate, not while a stage still writes them.
    QVERIFY(QTest::qWaitFor([&] { return held->isHolding(); }));
    // The copy under backup/backup/files mirrors the layout of the assets folder.
    QVERIFY(QFileInfo::exists(workRoot() + QStringLiteral("/backup/backup/files/image/a.png")));
    QVERIFY(QFileInfo(workRoot() + QStringLiteral("/backup/backup/data.json")).size() > 0);
    verifyOwnerOnly(workRoot(), AppPath::getAssetsDir());
    // One permit lets the gate pass; await then waits for the zip stage and rethrows any failure.
    gate.release();
    TestContext::await(job);
    QVERIFY(QFileInfo(item.backupInfo.backupZipPath).isFile());
}

void TestBackupWork::restore_duringTheJob_everyCopyIsOwnerOnly()
{
    fillDiary();
    // A restore needs a real archive, so a full backup is made first.
    const QString archive = backupNow();
    QSemaphore gate;
    AssetItem item;
    item.localPath = archive;
    const auto held = std::make_shared<GateInterceptor>(&gate);
    // The gate follows unzip, so the unpacked copies exist while the test looks at them and
    // restore has not yet moved anything.
    auto job = TestContext::jobs().run(
        item,
        {std::make_shared<UnzipInterceptor>(), held,
         std::make_shared<RestoreInterceptor>(RestoreInterceptor::Source::UnpackedArchive, TestContext::tables())},
        LocalManager::fillRestorePaths);
    QVERIFY(QTest::qWaitFor([&] { return held->isHolding(); }));
    QVERIFY(QFileInfo::exists(workRoot() + QStringLiteral("/unzip/backup/files/image/deep/b.png")));
    verifyOwnerOnly(workRoot(), AppPath::getAssetsDir());
    gate.release();
    TestContext::await(job);
    // Compares by relative path and contents, proving the nested picture came back intact after
    // the gate opened.
    QCOMPARE(tree(AppPath::getAssetsDir()).value(QStringLiteral("image/deep/b.png")), QByteArray("picture b"));
}

void TestBackupWork::job_leavesNoCopyBehind_data()
{
    QTest::addColumn<QString>("job");
    QTest::addColumn<bool>("succeeds");
    QTest::addRow("backup") << "backup" << true;
    // Expected to fail because the archive's parent folder does not exist.
    QTest::addRow("backup into a missing folder") << "backup-missing" << false;
    QTest::addRow("restore of an archive") << "restore" << true;
    // An id of 1.5 cannot be a note id, so this restore is expected to fail.
    QTest::addRow("restore of a broken dump") << "restore-bad" << false;
    // An empty table list is still a valid dump, so this restore succeeds.
    QTest::addRow("restore of a bare dump") << "restore-json" << true;
}

void TestBackupWork::job_leavesNoCopyBehind()
{
    QFETCH(QString, job);
    QFETCH(bool, succeeds);
    fillDiary();
    // Stays true unless the job throws.
    bool ok = true;
    try {
        if (job == QLatin1String("backup")) {
            backupNow();
        } else if (job == QLatin1String("backup-missing")) {
            AssetItem item;
            item.backupInfo.backupZipPath = outDir() + QStringLiteral("/missing/x.zip");
            TestContext::await(LocalManager(TestContext::jobs(), TestContext::tables()).backup(item));
        } else {
            const QString archive = backupNow();
            QString file = archive;
            // These rows hand restore a bare JSON file instead of the archive; the backup above
            // has still run, so the work folders have already been used once.
            if (job == QLatin1String("restore-bad") || job == QLatin1String("restore-json")) {
                file = outDir() + QStringLiteral("/data.json");
                writeFile(file, job == QLatin1String("restore-bad")
                                    ? QByteArray(R"({"tables":[{"name":"note","data":[{"id":1.5}]}]})")
                                    : QByteArray(R"({"tables":[]})"));
            }
            restore(file);
        }
    } catch (const std::exception &) {
        ok = false;
    }
    QCOMPARE(ok, succeeds);
    // No job may still be running, or the empty-folder check below could race a stage that is
    // still writing or clearing.
    QVERIFY(!TestContext::jobs().isRunning());
    // No copy of the diary is left in the work folders, whatever the outcome.
    QCOMPARE(filesUnder(workRoot()), QStringList());
}

void TestBackupWork::linkedWorkFolder_isRefusedAndItsTargetKept_data()
{
    QTest::addColumn<QString>("linkAt"); // relative to the data folder
    QTest::addColumn<QString>("job");
    struct Row
    {
        const char *name, *linkAt, *job;
    };
    // Each row places a link at one work folder path, and the job column picks which code path
    // meets it. The "download" row only asks AppPath for the restore folder.
    const Row rows[] = {{"work root, backup", "tmp", "backup"},
                        {"work root, restore", "tmp", "restore"},
                        {"backup folder", "tmp/backup", "backup"},
                        {"unzip folder", "tmp/unzip", "restore"},
                        {"download folder", "tmp/restore", "download"},
                        {"folder inside the backup folder", "tmp/backup/backup", "backup"}};
    for (const Row &row : rows)
        QTest::addRow("%s", row.name) << QString::fromLatin1(row.linkAt) << QString::fromLatin1(row.job);
}

void TestBackupWork::linkedWorkFolder_isRefusedAndItsTargetKept()
{
    QFETCH(QString, linkAt);
    QFETCH(QString, job);
    fillDiary();
    QString archive;
    if (job == QLatin1String("restore"))
        archive = backupNow();
    QVERIFY(QDir(workRoot()).removeRecursively());

    const QString victim = m_data->filePath(QStringLiteral("victim"));
    writeFile(victim + QStringLiteral("/keep.txt"), "precious");
    writeFile(victim + QStringLiteral("/backup/data.json"), "also precious");
    // A snapshot of every path and its contents, compared after the job to show nothing was
    // written, changed or removed through the link.
    const QMap<QString, QByteArray> before = tree(victim);
    const QString link = m_data->filePath(linkAt);
    QVERIFY(QDir().mkpath(QFileInfo(link).absolutePath()));
    QVERIFY(QFile::link(victim, link));

    QString error;
    try {
        if (job == QLatin1String("backup"))
            backupNow();
        else if (job == QLatin1String("restore"))
            restore(archive);
        else
            AppPath::getRestoreDir();
    } catch (const std::exception &e) {
        error = errorMessage(e);
    }
    // The refusal must name the link. If no exception is thrown, error stays empty and this check
    // fails too.
    QVERIFY2(error.contains(QLatin1String("symbolic link")), qPrintable(error));
    QCOMPARE(tree(victim), before);
}

void TestBackupWork::twoHomes_backUpOneAfterTheOther()
{
    // Two accounts on one machine: each home gets its own work folders, and a backup by the first
    // does not stand in the way of the second.
    TestContext::shared().db().close();
    // With no data root set, every path is derived from HOME.
    AppPath::setDataRoot(QString());
    // Its destructor also runs when a QVERIFY returns early, so HOME, the data root and a closed
    // database are restored on every exit.
    struct HomeGuard
    {
        QByteArray saved = qgetenv("HOME");
        QString root;
        ~HomeGuard()
        {
            TestContext::shared().db().close();
            qputenv("HOME", saved);
            AppPath::setDataRoot(root);
        }
    } guard{qgetenv("HOME"), m_data->path()};
    QTemporaryDir homes;
    QStringList roots;
    for (const char *name : {"first", "second"}) {
        const QString home = homes.filePath(QLatin1String(name));
        QVERIFY(QDir().mkpath(home));
        qputenv("HOME", QFile::encodeName(home));
        // Each account's work root must lie inside its own home.
        QVERIFY(AppPath::getTempDir().startsWith(home + QLatin1Char('/')));
        TestContext::shared().db().open(AppPath::getDatabaseDir()).waitForFinished();
        TestContext::shared().db().noteDao().insert(Records::note(1, 1, QString::fromLatin1(name))).waitForFinished();
        // outDir depends only on m_data and not on HOME, so both homes write their archives to the
        // same folder.
        const QString archive = backupNow();
        TestContext::shared().db().close();
        QVERIFY(QFileInfo(archive).isFile());
        // After each backup the root is still private and holds no file.
        QCOMPARE(modeOf(AppPath::getTempDir()).perms, 0700u);
        QCOMPARE(filesUnder(AppPath::getTempDir()), QStringList());
        roots.append(AppPath::getTempDir());
        QVERIFY(QFile::remove(archive)); // same minute, same name
    }
    // Different homes must never share a work root.
    QVERIFY(roots[0] != roots[1]);
}

QTEST_GUILESS_MAIN(TestBackupWork)
#include "tst_backupwork.moc"
