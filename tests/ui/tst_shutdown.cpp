// Closing the window while a backup, restore or transfer runs.
#include "AppInstanceFixture.h"
#include "GateInterceptor.h"
#include "app/AppContext.h"

#include "TestContext.h"
#include "backup/BackupInterceptor.h"
#include "backup/BackupJobRunner.h"
#include "backup/CopyInterceptor.h"
#include "backup/LocalManager.h"
#include "backup/RestoreInterceptor.h"
#include "backup/UnzipInterceptor.h"
#include "backup/ZipInterceptor.h"
#include "controls/ConfirmDialogUtil.h"
#include "model/Note.h"
#include "paths/AppPath.h"
#include "shell/MainWindow.h"
#include "state/SettingProvider.h"
#include "state/UserProvider.h"
#include "store/AppDB.h"

#include <QDirIterator>
#include <QSemaphore>
#include <QtTest>

#include <memory>

namespace {

// Collects the path of every file under dir at any depth, hidden ones included. An empty list
// therefore means no file of any kind is left there; the tests use it on the temporary directory
// after each job.
QStringList filesUnder(const QString &dir)
{
    QStringList files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

// Returns the titles of all notes the fixture lists, sorted so that the later contains checks do
// not depend on the order the store hands them back in.
QStringList titles(AppInstanceFixture &store)
{
    QStringList out;
    for (const Note &note : store.allNotes())
        out << note.title;
    out.sort();
    return out;
}

} // namespace

// Each test opens a real, exposed main window over a fresh fixture in init and tears it down again
// in cleanup, so no job, dialog answer or window state carries over from one row to the next.
class TestShutdown : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void closeDuringJob_data();
    void closeDuringJob();
    void closeWithoutJob_closesAtOnce();

private:
    // An archive of a diary holding the one note "备份里的", made through the real backup chain.
    QString makeArchive();

    // The fixture's hive backs both providers and its ui feeds the window, so it is built first in
    // init and reset last in cleanup.
    std::unique_ptr<AppInstanceFixture> m_store;
    std::unique_ptr<SettingProvider> m_settings;
    std::unique_ptr<UserProvider> m_user;
    std::unique_ptr<MainWindow> m_window;
};

void TestShutdown::init()
{
    m_store = std::make_unique<AppInstanceFixture>();
    m_settings = std::make_unique<SettingProvider>(m_store->hive());
    m_user = std::make_unique<UserProvider>(m_store->hive());
    // The window takes raw pointers to the two providers, which is why cleanup destroys it before
    // them.
    m_window = std::make_unique<MainWindow>(m_store->ui(), m_settings.get(), m_user.get());
    m_window->show();
    // Waiting for exposure makes close() act on a visible window, so the later visibility checks
    // mean something.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestShutdown::cleanup()
{
    // Waits for the job to stop before anything is torn down, so a job left held by a failing
    // check cannot outlive the store it writes to.
    QTRY_VERIFY(!m_store->app().jobs().isRunning());
    // Clears any queued answer, so an answer that a failed row never used cannot answer the next
    // row's dialog.
    ConfirmDialogUtil::setNextAnswer(std::nullopt);
    m_window.reset();
    // Deletes scheduled with deleteLater while the window closed run now, before the providers and
    // store they may still point at are destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_user.reset();
    m_settings.reset();
    m_store.reset();
}

QString TestShutdown::makeArchive()
{
    // This note goes into the archive; after the archive is made, the diary is changed and gets
    // 现在的, and later checks expect the live diary to hold 现在的 without 备份里的.
    m_store->addNote(QStringLiteral("备份里的"), 10);
    AssetItem item;
    const QString out = m_store->dir().filePath(QStringLiteral("archives"));
    QDir().mkpath(out);
    item.backupInfo.backupZipPath = out + QStringLiteral("/held-backup.zip");
    // The real backup, copy and zip stages run through the job runner, and the call blocks until
    // that job has finished.
    TestContext::await(
        m_store->app().jobs().run(item,
                                  {std::make_shared<BackupInterceptor>(DiaryTables(m_store->db())),
                                   std::make_shared<CopyInterceptor>(), std::make_shared<ZipInterceptor>()},
                                  LocalManager::fillBackupPaths));
    m_store->db().noteDao().restore({}).waitForFinished();
    m_store->addNote(QStringLiteral("现在的"), 5);
    // The path set on item before the run is the archive that the restore and download rows
    // unpack.
    return item.backupInfo.backupZipPath;
}

// Builds eight rows: each of the four kinds once with "等待完成" and once with "退出", each with the
// question for that kind. The dialog text only has to start with the question.
void TestShutdown::closeDuringJob_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("quit");
    QTest::addColumn<QString>("question");
    const QStringList kinds{QStringLiteral("backup"), QStringLiteral("restore"), QStringLiteral("upload"),
                            QStringLiteral("download")};
    const QStringList questions{QStringLiteral("备份正在进行，确定退出？"), QStringLiteral("恢复正在进行，确定退出？"),
                                QStringLiteral("上传正在进行，确定退出？"), QStringLiteral("下载正在进行，确定退出？")};
    for (int i = 0; i < kinds.size(); ++i) {
        QTest::addRow("%s, wait", qPrintable(kinds[i])) << kinds[i] << false << questions[i];
        QTest::addRow("%s, quit", qPrintable(kinds[i])) << kinds[i] << true << questions[i];
    }
}

// The job is held at a stage while the window is closed. "等待完成" keeps the window and lets the job
// finish; "退出" hides it, stops the job before its next stage and closes once it has stopped. Either
// way the diary is whole (entirely old or entirely the archive's) and no work file is left.
void TestShutdown::closeDuringJob()
{
    QFETCH(QString, kind);
    QFETCH(bool, quit);
    QFETCH(QString, question);

    // Download and restore both end in RestoreInterceptor over the archive, so they are judged by
    // the diary's notes; backup and upload are judged by the target zip.
    const bool restores = kind == QLatin1String("restore") || kind == QLatin1String("download");
    const QString archive = makeArchive();
    const QString target = m_store->dir().filePath(QStringLiteral("archives/new-backup.zip"));
    QSemaphore gate;
    std::shared_ptr<GateInterceptor> held;
    // Each call makes a gate on the shared semaphore and keeps it in held, so the test can poll
    // whether the job has reached it.
    const auto gateAs = [&gate, &held](JobActivity activity) {
        held = std::make_shared<GateInterceptor>(&gate, activity);
        return held;
    };
    BackupJobRunner::Stages stages;
    AssetItem item;
    BackupJobRunner::Prepare prepare;
    // Where the gate goes decides what has already happened when the window is closed: for
    // download it comes before unzip, for restore between unzip and restore, for backup between
    // copy and zip, and for upload after zip, as the last stage.
    if (restores) {
        item.localPath = archive;
        if (kind == QLatin1String("download"))
            stages.push_back(gateAs(JobActivity::Download));
        stages.push_back(std::make_shared<UnzipInterceptor>());
        if (kind == QLatin1String("restore"))
            stages.push_back(gateAs(JobActivity::Backup));
        stages.push_back(std::make_shared<RestoreInterceptor>(RestoreInterceptor::Source::UnpackedArchive,
                                                              DiaryTables(m_store->db())));
        prepare = LocalManager::fillRestorePaths;
    } else {
        item.backupInfo.backupZipPath = target;
        stages = {std::make_shared<BackupInterceptor>(DiaryTables(m_store->db())), std::make_shared<CopyInterceptor>()};
        if (kind == QLatin1String("backup"))
            stages.push_back(gateAs(JobActivity::Backup));
        stages.push_back(std::make_shared<ZipInterceptor>());
        if (kind == QLatin1String("upload"))
            stages.push_back(gateAs(JobActivity::Upload));
        prepare = LocalManager::fillBackupPaths;
    }
    QFuture<InterceptorResp> job = m_store->app().jobs().run(item, stages, prepare);
    // The gate is reached once the stages before it are done.
    QTRY_VERIFY(held->isHolding());
    QVERIFY(m_store->app().jobs().activity() != JobActivity::None);

    // The count is read first, so the check below proves that exactly one confirmation was shown
    // by this close.
    const int asked = ConfirmDialogUtil::shownCount();
    ConfirmDialogUtil::setNextAnswer(quit);
    QVERIFY(!m_window->close()); // the close waits for the answer
    QCOMPARE(ConfirmDialogUtil::shownCount(), asked + 1);
    QVERIFY2(ConfirmDialogUtil::lastText().startsWith(question), qPrintable(ConfirmDialogUtil::lastText()));
    QTest::qWait(0);
    QCoreApplication::processEvents();
    QCOMPARE(m_window->isVisible(), !quit);
    QCOMPARE(m_window->isClosingAfterJob(), quit);
    // Whatever the answer, the job is still held at the gate; a choice of "退出" only takes effect
    // when the next stage would start.
    QVERIFY(m_store->app().jobs().isRunning());

    // One permit lets the held stage go on, and the job then runs or stops at its next stage.
    gate.release();
    QTRY_VERIFY(job.isFinished());
    QTRY_VERIFY(!m_store->app().jobs().isRunning());
    bool failed = false;
    // Awaiting the finished future rethrows the job's failure as an exception, so failed records
    // whether the job stopped before its end.
    try {
        TestContext::await(job);
    } catch (const std::exception &) {
        failed = true;
    }
    // The stage after the gate never starts once the person chose "退出"; the upload gate is the last.
    const bool lastStage = kind == QLatin1String("upload");
    // Worked cases: backup with "退出" never zips, so failed is true and no target exists. Upload
    // with "退出" has no stage after the gate, so it ends normally and the zip is already written.
    QCOMPARE(failed, quit && !lastStage);

    const QStringList now = titles(*m_store);
    // With "等待完成", the restore stage runs and the diary becomes the archive's, holding 备份里的 only.
    // With "退出", that stage never starts and the diary keeps 现在的.
    if (restores) {
        const bool replaced = !quit;
        QVERIFY2(now.contains(QStringLiteral("备份里的")) == replaced, qPrintable(now.join(',')));
        QVERIFY2(now.contains(QStringLiteral("现在的")) == !replaced, qPrintable(now.join(',')));
    } else {
        QVERIFY2(now.contains(QStringLiteral("现在的")) && !now.contains(QStringLiteral("备份里的")),
                 qPrintable(now.join(',')));
        QCOMPARE(QFileInfo::exists(target), !quit || lastStage);
    }
    // In every row, whether the job finished or stopped, nothing is left in the temporary
    // directory.
    QCOMPARE(filesUnder(AppPath::getTempDir()), QStringList());
    // "退出": the window closes for good once the job has stopped; "等待完成": it is still there.
    QTRY_COMPARE(m_window->isVisible(), !quit);
    if (!quit)
        QVERIFY(m_window->close()); // nothing runs now: it closes at once
}

// With no job running, close succeeds at once, without a dialog, and the window hides.
void TestShutdown::closeWithoutJob_closesAtOnce()
{
    const int asked = ConfirmDialogUtil::shownCount();
    QVERIFY(m_window->close());
    QCOMPARE(ConfirmDialogUtil::shownCount(), asked);
    QVERIFY(!m_window->isVisible());
}

QTEST_MAIN(TestShutdown)
#include "tst_shutdown.moc"
