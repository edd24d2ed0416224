// Backups that run themselves: which archives the rotation keeps over a long run of days, and the
// schedule with a real local folder and the real Apache WebDAV server (a local HTTP server in front of
// it for the answers Apache does not give), the clock pinned and moved by hand.
// test-time-zones: Asia/Shanghai America/Los_Angeles
#include "ApacheWebDav.h"
#include "AppInstanceFixture.h"
#include "DiaryFiles.h"
#include "LocalHttpServer.h"
#include "TestContext.h"
#include "app/AppContext.h"
#include "backup/AutoBackup.h"
#include "backup/BackupJobRunner.h"
#include "backup/BackupName.h"
#include "backup/BackupRotation.h"
#include "backup/LocalManager.h"
#include "base/Clock.h"
#include "crypto/ArchiveCipher.h"
#include "crypto/PassphraseCheck.h"
#include "prefs/NoteHive.h"
#include "webdav/WebDavClient.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QSignalSpy>
#include <QtTest>

#include <sodium.h>

#include <optional>

using Auth = ApacheWebDav::Auth;
using Misdeed = LocalHttpServer::Misdeed;
using DiaryFiles::readFile;
using DiaryFiles::writeFile;
Q_DECLARE_METATYPE(AutoBackup::Period)

namespace {

// kHourMs is 3,600,000; the LL suffix keeps these products 64-bit, so 399 * kDayMs (about 3.4e10)
// does not overflow an int.
constexpr int64_t kHourMs = 60LL * 60 * 1000;
constexpr int64_t kDayMs = 24 * kHourMs;

// 2024-01-01 09:00 local time: the first day of every simulation.
int64_t firstMorning()
{
    // Built in local time, so 09:00 stays 09:00 in each time zone the test runs under; archive
    // names are made from local time as well.
    return QDateTime(QDate(2024, 1, 1), QTime(9, 0)).toMSecsSinceEpoch();
}

QStringList archivesIn(const QString &folder)
{
    // Only names ending in -backup.zip, sorted by name; since names start with year, month, day,
    // hour and minute, that is also oldest first.
    QStringList names = QDir(folder).entryList({QStringLiteral("*-backup.zip")}, QDir::Files, QDir::Name);
    return names;
}

} // namespace

class TestAutoBackup : public QObject
{
    Q_OBJECT

private:
    // One Apache instance for the whole test object, started on first need by apacheUp() and
    // reused by later tests.
    ApacheWebDav m_apache;
    // Rebuilt in each init() and destroyed in cleanup(), so every test starts from a fresh diary
    // holding one note.
    std::optional<AppInstanceFixture> m_app;

    AutoBackup &autoBackup() { return m_app->app().autoBackup(); }
    QString folder() const { return m_app->dir().filePath(QStringLiteral("auto")); }
    QString davFolder() const { return m_apache.storagePath(Auth::Basic) + QStringLiteral("/orvalen"); }
    void setOn(AutoBackup::Period period, const QString &localFolder, bool webdav)
    {
        // Writes the schedule into the diary's settings; tests pass an empty folder together with
        // webdav true to back up to WebDAV.
        AutoBackup::putSettings(m_app->hive(), {period, localFolder, webdav});
    }
    void useWebdav(const QString &url)
    {
        m_app->hive().putWebDav(WebDavInfo{url, ApacheWebDav::user(), ApacheWebDav::password(), -1});
    }
    bool apacheUp()
    {
        if (!ApacheWebDav::isInstalled())
            return false;
        // Starts Apache only when it is not running yet; false makes the WebDAV tests skip.
        return m_apache.isRunning() || m_apache.start();
    }

private slots:
    void init();
    void cleanup();

    void rotation_overFourHundredDays_keepsDaysWeeksAndMonths_data();
    void rotation_overFourHundredDays_keepsDaysWeeksAndMonths();

    void atStart_runsOnlyWhenDue_data();
    void atStart_runsOnlyWhenDue();
    void beforeExit_runsOnlyWhenTheDiaryChanged();
    void failure_isToldOnce_andRetriedAtTheNextStart_data();
    void failure_isToldOnce_andRetriedAtTheNextStart();
    void beforeExit_slowServer_isCutShort_andRunsAgainAtTheNextStart();
    void rotation_leavesArchivesItDidNotMake_data();
    void rotation_leavesArchivesItDidNotMake();
    void encrypted_archiveHoldsNothingOfTheDiary_andIsTheOwnersOnly();
    void passphraseAskedEachTime_skips_andSaysSoOnce();
};

void TestAutoBackup::init()
{
    // The clock is pinned before the app is built, so anything it records while starting uses the
    // first morning.
    Clock::setFixed(firstMorning());
    m_app.emplace();
    QDir().mkpath(folder());
    m_app->addNote(QStringLiteral("第一篇"), 30, QStringLiteral("正文"));
}

void TestAutoBackup::cleanup()
{
    // Waits for background jobs first, since a job cut short by a test (a stalled upload, say) may
    // still be running against the app about to be destroyed.
    QTRY_VERIFY(!TestContext::jobs().isRunning());
    // Undoes what single tests change (stall timeout, clock, key-derivation limits) so no setting
    // leaks into the next test.
    WebDavClient::setStallTimeoutMs(60 * 1000);
    m_app.reset();
    Clock::reset();
    CipherKey::setLimitsForTesting(0, 0);
    // Apache outlives each test, so archives uploaded to it are removed here.
    if (m_apache.isRunning())
        QDir(davFolder()).removeRecursively();
}

void TestAutoBackup::rotation_overFourHundredDays_keepsDaysWeeksAndMonths_data()
{
    QTest::addColumn<int>("everyDays");
    // With perDay 2 the second run is 10 hours after the first, standing in for a run before exit.
    QTest::addColumn<int>("perDay"); // a run at start, and another before exit
    QTest::addRow("daily") << 1 << 1;
    QTest::addRow("daily, twice a day") << 1 << 2;
    QTest::addRow("weekly") << 7 << 1;
}

void TestAutoBackup::rotation_overFourHundredDays_keepsDaysWeeksAndMonths()
{
    QFETCH(int, everyDays);
    QFETCH(int, perDay);
    QStringList everMade;
    QSet<QString> kept;
    for (int day = 0; day < 400; day += everyDays) {
        for (int run = 0; run < perDay; ++run) {
            // For example, day 3 run 1 is 2024-01-04 19:00: the first morning plus 3 days and 10
            // hours.
            Clock::setFixed(firstMorning() + day * kDayMs + run * 10 * kHourMs);
            const QString name = BackupName::make(Clock::now().toLocalTime());
            everMade.append(name);
            // Candidates are the survivors so far plus the new name; toDelete must never pick the
            // archive just made.
            const QStringList doomed = BackupRotation::toDelete(QStringList(kept.begin(), kept.end()) << name);
            QVERIFY2(!doomed.contains(name), qPrintable(name));
            QSet<QString> now = kept;
            now.insert(name);
            for (const QString &gone : doomed)
                QVERIFY2(now.remove(gone), qPrintable(gone + QStringLiteral(" was not one of the archives")));
            // The total never exceeds the three tiers added together.
            QVERIFY(now.size() <= BackupRotation::keepDays + BackupRotation::keepWeeks + BackupRotation::keepMonths);
            // Deleting day by day keeps what one look at the whole history keeps: nothing deleted on an
            // earlier day is one the rule wants today.
            QSet<QString> wholeHistory(everMade.begin(), everMade.end());
            for (const QString &gone : BackupRotation::toDelete(everMade))
                wholeHistory.remove(gone);
            QCOMPARE(now, wholeHistory);
            kept = now;
        }
    }
    QList<QDate> days;
    for (const QString &name : kept)
        days.append(BackupName::parse(name)->minute.date());
    std::sort(days.begin(), days.end());
    const QDate last = days.last();
    // One archive a day: the last 7 days, then the newest of each of the last 4 weeks and 12 months.
    QCOMPARE(QSet<QDate>(days.begin(), days.end()).size(), days.size());
    for (int back = 0; back < BackupRotation::keepDays; ++back) {
        // Steps back by everyDays, so for weekly runs this checks the archives 0, 7, 14, and so on
        // up to 42 days before the newest.
        const QDate wanted = last.addDays(-back * everyDays);
        QVERIFY2(days.contains(wanted), qPrintable(wanted.toString(Qt::ISODate)));
    }
    // The oldest survivor lies more than 10 and less than 12 months before the newest, so the
    // monthly tier reaches back almost a year but not past it.
    QVERIFY2(days.first() > last.addMonths(-12) && days.first() <= last.addMonths(-10),
             qPrintable(days.first().toString(Qt::ISODate)));
    QSet<int> months;
    for (const QDate &d : days)
        months.insert(d.year() * 12 + d.month());
    // Over 400 days the monthly tier is full: exactly keepMonths distinct months remain.
    QCOMPARE(months.size(), BackupRotation::keepMonths);
}

void TestAutoBackup::atStart_runsOnlyWhenDue_data()
{
    QTest::addColumn<AutoBackup::Period>("period");
    QTest::addColumn<int>("hoursLater");
    QTest::addColumn<bool>("runs");
    QTest::addRow("daily, 2 hours later") << AutoBackup::Period::Daily << 2 << false;
    QTest::addRow("daily, 23 hours later") << AutoBackup::Period::Daily << 23 << false;
    // 23 hours is not yet due and 25 hours is, so the daily period sits between them.
    QTest::addRow("daily, 25 hours later") << AutoBackup::Period::Daily << 25 << true;
    QTest::addRow("weekly, 3 days later") << AutoBackup::Period::Weekly << 72 << false;
    QTest::addRow("weekly, 8 days later") << AutoBackup::Period::Weekly << 192 << true;
    QTest::addRow("off, a year later") << AutoBackup::Period::Off << 24 * 365 << false;
}

void TestAutoBackup::atStart_runsOnlyWhenDue()
{
    QFETCH(AutoBackup::Period, period);
    QFETCH(int, hoursLater);
    QFETCH(bool, runs);
    setOn(period, folder(), false);
    QSignalSpy finished(&autoBackup(), &AutoBackup::finished);
    // Never run before: due at once (unless off).
    QCOMPARE(autoBackup().isDue(), period != AutoBackup::Period::Off);
    TestContext::await(autoBackup().runIfDue());
    // Zero only for Off; every other period makes one archive right away.
    const qsizetype first = archivesIn(folder()).size();
    QCOMPARE(first, period == AutoBackup::Period::Off ? 0 : 1);

    // Hours count from the first run, e.g. 25 hours later is 2024-01-02 10:00.
    Clock::setFixed(firstMorning() + hoursLater * kHourMs);
    QCOMPARE(autoBackup().isDue(), runs);
    TestContext::await(autoBackup().runIfDue());
    QCOMPARE(archivesIn(folder()).size(), first + (runs ? 1 : 0));
    // finished fires once per archive made, and not for a start that was not due.
    QCOMPARE(finished.size(), qsizetype(first + (runs ? 1 : 0)));
    if (first > 0) {
        const std::optional<AutoBackup::Outcome> last = AutoBackup::lastOutcome(m_app->hive());
        QVERIFY(last && last->ok);
        // where holds the label shown for the local-folder destination.
        QCOMPARE(last->where, QStringLiteral("本地文件夹"));
    }
}

void TestAutoBackup::beforeExit_runsOnlyWhenTheDiaryChanged()
{
    setOn(AutoBackup::Period::Daily, folder(), false);
    TestContext::await(autoBackup().runIfDue());
    QCOMPARE(archivesIn(folder()).size(), 1);

    Clock::setFixed(firstMorning() + kHourMs);
    TestContext::await(autoBackup().beforeExit());
    // An hour later with nothing changed, beforeExit makes no archive.
    QCOMPARE(archivesIn(folder()).size(), 1);

    // A note written through another connection counts as much as one typed in the window.
    m_app->addNote(QStringLiteral("第二篇"), 5, QStringLiteral("新的一页"));
    TestContext::await(autoBackup().beforeExit());
    // The new archive; the morning's one of the same day goes with the rotation.
    const QStringList afterChange{QStringLiteral("2024-01-01-10-00-backup.zip")};
    QCOMPARE(archivesIn(folder()), afterChange);

    Clock::setFixed(firstMorning() + 2 * kHourMs);
    TestContext::await(autoBackup().beforeExit());
    // A further beforeExit with nothing new again leaves the folder as it was.
    QCOMPARE(archivesIn(folder()), afterChange);
    // The run before exit counts as the last one: the next start is not due yet.
    QVERIFY(!autoBackup().isDue());
}

void TestAutoBackup::failure_isToldOnce_andRetriedAtTheNextStart_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("said");
    // A missing folder and a path below a plain file give the same message.
    QTest::addRow("a local folder that is gone") << QStringLiteral("gone") << QStringLiteral("备份文件夹不存在");
    QTest::addRow("a local folder below a file") << QStringLiteral("file") << QStringLiteral("备份文件夹不存在");
    QTest::addRow("WebDAV 507 on upload") << QStringLiteral("507") << QStringLiteral("服务器空间不足");
}

void TestAutoBackup::failure_isToldOnce_andRetriedAtTheNextStart()
{
    QFETCH(QString, cause);
    QFETCH(QString, said);
    // Only the 507 row routes through this proxy; the other rows leave it unused.
    LocalHttpServer proxy;
    QString target = folder();
    if (cause == QLatin1String("gone")) {
        target = m_app->dir().filePath(QStringLiteral("unplugged/drive"));
    } else if (cause == QLatin1String("file")) {
        writeFile(m_app->dir().filePath(QStringLiteral("plain")), "not a folder");
        target = m_app->dir().filePath(QStringLiteral("plain/inside"));
    } else {
        if (!apacheUp())
            QSKIP("apache2 with its dav and auth modules is not installed (scripts/setup.sh installs it)");
        proxy.forwardTo(QStringLiteral("http://127.0.0.1:%1").arg(m_apache.port()));
        // Every PUT whose path has at least one character gets a 507 answer instead of reaching
        // Apache.
        proxy.addFault({"PUT",
                        QRegularExpression(QStringLiteral(".")),
                        Misdeed::Answer,
                        {507, "Insufficient Storage", {}, "text/plain"},
                        -1});
        useWebdav(proxy.url(QUrl(m_apache.url(Auth::Basic)).path()));
        // An empty target marks the WebDAV case from here on and turns webdav on in setOn below.
        target.clear();
    }
    setOn(AutoBackup::Period::Daily, target, target.isEmpty());
    QSignalSpy failed(&autoBackup(), &AutoBackup::failed);
    TestContext::await(autoBackup().runIfDue());
    // failed fires once, with the message as its first argument.
    QCOMPARE(failed.size(), 1);
    QVERIFY2(failed.at(0).at(0).toString().contains(said), qPrintable(failed.at(0).at(0).toString()));
    std::optional<AutoBackup::Outcome> last = AutoBackup::lastOutcome(m_app->hive());
    QVERIFY(last && !last->ok);
    QVERIFY(last->message.contains(said));
    // Within the period, but the failed run is due again at the next start.
    Clock::setFixed(firstMorning() + kHourMs);
    // One hour later is well inside the daily period, yet a failed last run makes the next start
    // due.
    QVERIFY(autoBackup().isDue());

    // The cause goes away: the next start's run succeeds, quietly.
    if (cause == QLatin1String("file"))
        QVERIFY(QFile::remove(m_app->dir().filePath(QStringLiteral("plain"))));
    if (!target.isEmpty())
        QVERIFY(QDir().mkpath(target));
    proxy.clearFaults();
    TestContext::await(autoBackup().runIfDue());
    // Still one signal: the successful retry emits nothing on failed.
    QCOMPARE(failed.size(), 1);
    last = AutoBackup::lastOutcome(m_app->hive());
    QVERIFY(last && last->ok);
    if (target.isEmpty())
        QCOMPARE(archivesIn(davFolder()).size(), 1);
    else
        QCOMPARE(archivesIn(target).size(), 1);
    // After the successful retry nothing is due again within the day.
    QVERIFY(!autoBackup().isDue());
}

void TestAutoBackup::beforeExit_slowServer_isCutShort_andRunsAgainAtTheNextStart()
{
    if (!apacheUp())
        QSKIP("apache2 with its dav and auth modules is not installed (scripts/setup.sh installs it)");
    LocalHttpServer proxy;
    proxy.forwardTo(QStringLiteral("http://127.0.0.1:%1").arg(m_apache.port()));
    LocalHttpServer::Reply never;
    // A silent reply: the proxy takes the PUT and never answers it.
    never.silent = true;
    proxy.addFault({"PUT", QRegularExpression(QStringLiteral(".")), Misdeed::Answer, never, -1});
    useWebdav(proxy.url(QUrl(m_apache.url(Auth::Basic)).path()));
    setOn(AutoBackup::Period::Daily, QString(), true);
    QSignalSpy failed(&autoBackup(), &AutoBackup::failed);
    // Far longer than the wait bound given to beforeExit, so the bound, not the stall timeout,
    // ends the window's wait.
    WebDavClient::setStallTimeoutMs(30 * 1000);

    // The server takes the upload and never answers: the window's wait ends at the bound.
    TestContext::await(autoBackup().beforeExit(200));
    // The upload job lives on after beforeExit returns; the checks wait for it to end.
    QTRY_VERIFY(!TestContext::jobs().isRunning());
    QCOMPARE(failed.size(), 0); // the window is gone by then: nothing to tell
    // The cut-short run does not count as done, so the next start is due.
    QVERIFY(autoBackup().isDue());

    proxy.clearFaults();
    TestContext::await(autoBackup().runIfDue());
    const std::optional<AutoBackup::Outcome> last = AutoBackup::lastOutcome(m_app->hive());
    QVERIFY(last && last->ok);
    QCOMPARE(archivesIn(davFolder()).size(), 1);
}

void TestAutoBackup::rotation_leavesArchivesItDidNotMake_data()
{
    QTest::addColumn<bool>("webdav");
    QTest::addRow("local folder") << false;
    QTest::addRow("WebDAV") << true;
}

void TestAutoBackup::rotation_leavesArchivesItDidNotMake()
{
    QFETCH(bool, webdav);
    QString where = folder();
    if (webdav) {
        if (!apacheUp())
            QSKIP("apache2 with its dav and auth modules is not installed (scripts/setup.sh installs it)");
        useWebdav(m_apache.url(Auth::Basic));
        where = davFolder();
    }
    // Archives of the same name pattern made by hand, long before and among the automatic ones.
    const QStringList foreign{QStringLiteral("2023-12-01-08-00-backup.zip"),
                              QStringLiteral("2024-01-03-20-15-backup.zip"),
                              QStringLiteral("2024-01-05-09-00-2-backup.zip")};
    for (const QString &name : foreign) {
        if (webdav)
            m_apache.plantFile(Auth::Basic, QStringLiteral("orvalen/") + name, name.toUtf8());
        else
            writeFile(QDir(where).filePath(name), name.toUtf8());
    }
    if (!webdav) {
        // And one by the local card ("本地备份") on the second day.
        Clock::setFixed(firstMorning() + kDayMs + 3 * kHourMs);
        // The manual backup path, run at 2024-01-02 12:00; its archive joins the ones made by
        // hand.
        LocalManager card(TestContext::jobs(), TestContext::tables());
        QSignalSpy reported(&card, &LocalManager::reported);
        card.doBackup(where);
        QTRY_COMPARE(reported.size(), 1);
    }
    // Every archive not made by AutoBackup; each must survive untouched.
    const QStringList before = archivesIn(where);

    setOn(AutoBackup::Period::Daily, webdav ? QString() : where, webdav);
    QString replaced;
    for (int day = 0; day < 20; ++day) {
        Clock::setFixed(firstMorning() + day * kDayMs);
        TestContext::await(autoBackup().runIfDue());
        QVERIFY(AutoBackup::lastOutcome(m_app->hive())->ok);
        if (day == 2 && !webdav) {
            // One of its own archives replaced by hand with another file: no longer the one it made.
            replaced = AutoBackup::made(m_app->hive()).first().name;
            writeFile(QDir(where).filePath(replaced), "a file put in its place");
        }
    }
    const QStringList after = archivesIn(where);
    for (const QString &name : before)
        QVERIFY2(after.contains(name), qPrintable(name));
    for (const QString &name : foreign)
        QCOMPARE(readFile(QDir(where).filePath(name)), name.toUtf8());
    if (!replaced.isEmpty())
        QCOMPARE(readFile(QDir(where).filePath(replaced)), QByteArray("a file put in its place"));
    // Its own: the last 7 days, and the newest of the earlier weeks; the rest are gone.
    QStringList own = after;
    // What remains after removing the foreign, manual and replaced files must be exactly what
    // AutoBackup remembers making.
    for (const QString &name : before + QStringList{replaced})
        own.removeAll(name);
    QStringList remembered;
    for (const AutoBackup::Made &m : AutoBackup::made(m_app->hive()))
        remembered.append(m.name);
    // Sorted to match archivesIn, which returns names in name order.
    remembered.sort();
    QCOMPARE(own, remembered);
    // After 20 daily runs at least keepDays remain, and fewer than 12.
    QVERIFY2(own.size() < 12 && own.size() >= BackupRotation::keepDays, qPrintable(own.join(QLatin1Char(' '))));
}

void TestAutoBackup::encrypted_archiveHoldsNothingOfTheDiary_andIsTheOwnersOnly()
{
    // The lowest libsodium pwhash limits keep key derivation quick; cleanup sets them back.
    CipherKey::setLimitsForTesting(crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN);
    m_app->hive().putArchiveKey(CipherKey::create(Secret(QStringLiteral("correct horse battery"))));
    const QString word = QStringLiteral("Zyzzogeton私语");
    m_app->addNote(QStringLiteral("秘密"), 3, word + QStringLiteral(" ") + word);
    setOn(AutoBackup::Period::Weekly, folder(), false);
    TestContext::await(autoBackup().runIfDue());
    const QStringList made = archivesIn(folder());
    QCOMPARE(made.size(), 1);
    const QString path = QDir(folder()).filePath(made.first());
    const QByteArray sealed = readFile(path);
    QVERIFY(ArchiveCipher::isEncrypted(sealed.left(64)));
    // Neither the note text (as UTF-8 or its ASCII part) nor the data.json entry name may appear
    // anywhere in the file.
    for (const QByteArray &bytes : {word.toUtf8(), QByteArray("Zyzzogeton"), QByteArray("data.json")})
        QVERIFY2(!sealed.contains(bytes), bytes.constData());
    // Masking out owner read and write must leave no bits: no group, other or execute permission.
    QCOMPARE(QFileInfo(path).permissions() &
                 ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::Permissions());
}

void TestAutoBackup::passphraseAskedEachTime_skips_andSaysSoOnce()
{
    CipherKey::setLimitsForTesting(crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN);
    // Only a check of the passphrase is stored, not the key itself, which is the asked-each-time
    // setup.
    m_app->hive().putArchiveCheck(PassphraseCheck::of(CipherKey::create(Secret(QStringLiteral("asked each time")))));
    setOn(AutoBackup::Period::Daily, folder(), false);
    QSignalSpy failed(&autoBackup(), &AutoBackup::failed);
    for (int start = 0; start < 3; ++start) {
        // Three starts two days apart, each due under the daily period.
        Clock::setFixed(firstMorning() + start * 2 * kDayMs);
        TestContext::await(autoBackup().runIfDue());
    }
    QCOMPARE(archivesIn(folder()), QStringList());
    // Told once over three skipped starts, while the last outcome still carries the message.
    QCOMPARE(failed.size(), 1);
    QVERIFY(failed.at(0).at(0).toString().contains(AutoBackup::needsPassphraseText()));
    QCOMPARE(AutoBackup::lastOutcome(m_app->hive())->message, AutoBackup::needsPassphraseText());
}

QTEST_MAIN(TestAutoBackup)
#include "tst_autobackup.moc"
