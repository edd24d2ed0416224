// A restore killed with SIGKILL at each of its steps, then the storage start-up run again: the
// diary is always entirely the old one or entirely the restored one, and no picture is lost.
#include "DiaryFiles.h"
#include "PrivateDatabaseFixture.h"
#include "TestContext.h"
#include "TestDataDir.h"
#include "app/AppContext.h"
#include "backup/AssetItem.h"
#include "backup/LocalManager.h"
#include "paths/AppPath.h"
#include "store/AppDB.h"

#include <QProcess>
#include <QtTest>

#include <optional>

using namespace DiaryFiles;

namespace {

// Builds a note whose time is its id times 1000, so id 3 gets time 3000, and whose content links
// to image/p.png, the picture name that both diaries use with different bytes in the rows that
// have pictures.
Note note(int64_t id, const QString &title)
{
    return Records::note(id, id * 1000, title, title + QStringLiteral(" ![](assets:///image/p.png)"));
}

} // namespace

class TestBackupCrash : public QObject
{
    Q_OBJECT

private:
    // Holds everything a restore may change, read back as comparable values: note and category
    // rows as JSON, and every file under the assets folder keyed by relative path. The defaulted
    // == compares all three.
    struct Diary
    {
        QList<Json> notes, categories;
        QMap<QString, QByteArray> pictures;
        bool operator==(const Diary &) const = default;
    };

    // Created in init and dropped in cleanup, so each data row starts from an empty data
    // directory.
    std::optional<TestDataDir> m_data;

    QString assets() const { return AppPath::getAssetsDir(); }
    Diary diary()
    {
        AppDB &db = TestContext::shared().db();
        return {rows(db.noteDao().getByTimeDesc().result()), rows(db.categoryDao().getByTimeDesc().result()),
                tree(assets())};
    }
    // Runs the helper; true when it was killed.
    bool runHelper(const QStringList &args, int expectedExit = 0);

private slots:
    void init();
    void cleanup();
    void restore_killedAtAnyStep_leavesOldOrNewDiary_data();
    void restore_killedAtAnyStep_leavesOldOrNewDiary();
};

void TestBackupCrash::init()
{
    m_data.emplace();
    QVERIFY(m_data->isValid());
}

void TestBackupCrash::cleanup()
{
    TestContext::shared().db().close();
    m_data.reset();
}

// Waits up to 120000 ms, two minutes. A helper still running after that is killed and counted as
// not killed at its step, so the check fails instead of hanging. A wrong exit code only prints a
// warning; callers rely on the returned value alone.
bool TestBackupCrash::runHelper(const QStringList &args, int expectedExit)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // RESTORE_CRASH_HELPER is a string-literal macro naming the helper program; its stderr is
    // forwarded so the helper's messages show in the test log.
    p.start(QStringLiteral(RESTORE_CRASH_HELPER), args);
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        qWarning("the helper did not finish");
        return false;
    }
    // QProcess reports a process that dies by a signal, SIGKILL included, as a crash exit.
    if (p.exitStatus() == QProcess::CrashExit)
        return true;
    if (p.exitCode() != expectedExit)
        qWarning("the helper exited with %d", p.exitCode());
    return false;
}

void TestBackupCrash::restore_killedAtAnyStep_leavesOldOrNewDiary_data()
{
    QTest::addColumn<bool>("withPictures");
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("expectNew");

    // Pairs each step with whether the restored diary must survive a kill there. The three steps
    // up to "tables" must leave the old diary, and every step from "committed" on must leave the
    // new one. This gives seven rows with pictures and six without.
    const QList<QPair<const char *, bool>> steps = {{"staged", false},    {"journal", false},  {"tables", false},
                                                    {"committed", true},  {"old-aside", true}, {"new-in", true},
                                                    {"old-removed", true}};
    for (const auto &[step, expectNew] : steps)
        QTest::addRow("pictures, killed at %s", step) << true << QString::fromLatin1(step) << expectNew;
    // An archive without pictures leaves no assets folder; it has no "new-in" step.
    for (const auto &[step, expectNew] : steps) {
        if (qstrcmp(step, "new-in") != 0)
            QTest::addRow("no pictures, killed at %s", step) << false << QString::fromLatin1(step) << expectNew;
    }
}

void TestBackupCrash::restore_killedAtAnyStep_leavesOldOrNewDiary()
{
    QFETCH(bool, withPictures);
    QFETCH(QString, step);
    QFETCH(bool, expectNew);

    AppDB &db = TestContext::shared().db();
    db.open(AppPath::getDatabaseDir()).waitForFinished();
    // The diary in the archive.
    db.noteDao()
        .restore({note(1, QStringLiteral("restored one")), note(2, QStringLiteral("restored two"))})
        .waitForFinished();
    db.categoryDao().restore({Records::category(5, 5, QStringLiteral("restored"))}).waitForFinished();
    if (withPictures) {
        writeFile(assets() + QStringLiteral("image/p.png"), "restored picture");
        writeFile(assets() + QStringLiteral("image/only-new.png"), "only in the archive");
    }
    // Taken before the archive is written from these same tables and folder, so it is exactly what
    // a finished restore must bring back.
    const Diary restored = diary();
    AssetItem item;
    item.backupInfo.backupZipPath = m_data->filePath(QStringLiteral("backup.zip"));
    TestContext::await(LocalManager(TestContext::jobs(), TestContext::tables()).backup(item));

    // The diary on disk when the restore starts.
    db.noteDao().restore({note(3, QStringLiteral("old"))}).waitForFinished();
    db.categoryDao()
        .restore({Records::category(6, 6, QStringLiteral("old")), Records::category(7, 7, QStringLiteral("older"))})
        .waitForFinished();
    // The old pictures replace the archived ones entirely. A finished restore must bring back
    // only-new.png, and a rollback must keep only-old.png, which sits one folder deeper.
    QVERIFY(QDir(assets()).removeRecursively());
    writeFile(assets() + QStringLiteral("image/p.png"), "old picture");
    writeFile(assets() + QStringLiteral("image/deep/only-old.png"), "only in the old diary");
    const Diary old = diary();
    // Keeps the test meaningful: if both diaries were equal, either outcome would pass.
    QVERIFY(!(old == restored));
    // The database is closed before the helpers run and reopened after, so the diary compared
    // below is read from what the two processes left on disk.
    db.close();

    // The restore run must end in a crash exit at `step`. The start-up run after it must end
    // normally, and the outcome is read only after that run.
    QVERIFY2(runHelper({QStringLiteral("restore"), m_data->path(), item.backupInfo.backupZipPath, step}),
             "the restore was not killed at its step");
    QVERIFY(!runHelper({QStringLiteral("start"), m_data->path()}));

    db.open(AppPath::getDatabaseDir()).waitForFinished();
    const Diary after = diary();
    if (expectNew)
        QCOMPARE(after, restored);
    else
        QCOMPARE(after, old);
    // Nothing of the interrupted restore is left beside the pictures.
    const QStringList docs =
        QDir(AppPath::getDocumentDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // Entries whose names start with ".assets" and the ".restore-journal" file must all be gone
    // from the document folder.
    for (const QString &name : docs)
        QVERIFY2(!name.startsWith(QLatin1String(".assets")) && name != QLatin1String(".restore-journal"),
                 qPrintable(name));
}

QTEST_GUILESS_MAIN(TestBackupCrash)
#include "tst_backupcrash.moc"
