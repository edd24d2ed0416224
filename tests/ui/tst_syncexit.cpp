// Closing the window in the automatic sync mode: the last edits go up before the process ends, and a
// server that never answers keeps the close waiting only for its bounded time.

#include "ApacheWebDav.h"
#include "AppInstanceFixture.h"
#include "LocalHttpServer.h"
#include "TestContext.h"

#include "app/AppContext.h"
#include "backup/AutoBackup.h"
#include "model/Note.h"
#include "prefs/Box.h"
#include "prefs/NoteHive.h"
#include "shell/MainWindow.h"
#include "state/SettingProvider.h"
#include "state/UserProvider.h"
#include "store/AppDB.h"
#include "sync/SyncEngine.h"
#include "sync/SyncRunner.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TestSyncExit : public QObject
{
    Q_OBJECT

private:
    ApacheWebDav m_apache;
    int m_folders = 0;

private Q_SLOTS:
    void initTestCase()
    {
        if (!ApacheWebDav::isInstalled())
            QSKIP("apache2 with its dav and auth modules is not installed (scripts/setup.sh installs it)");
        QVERIFY2(m_apache.start(), qPrintable(m_apache.errorText()));
    }

    void close_sendsLastEditsUp_data()
    {
        QTest::addColumn<bool>("silent");     // the account's server takes connections and never answers
        QTest::addColumn<bool>("autoBackup"); // daily automatic backups to a local folder as well
        QTest::addRow("reachable server: the other computer gets the edit") << false << false;
        QTest::addRow("server that never answers: the close still ends") << true << false;
        QTest::addRow("automatic backup too: the close backs up the changed diary, then syncs") << false << true;
    }
    // A note written just before closing (long before the quiet time after an edit would sync it)
    // reaches the other computer; with a silent server the window waits its bounded time, closes,
    // and the diary is as it was.
    void close_sendsLastEditsUp()
    {
        QFETCH(bool, silent);
        QFETCH(bool, autoBackup);
        const QString folder = QStringLiteral("exit%1").arg(++m_folders);
        m_apache.plantFolder(ApacheWebDav::Auth::Basic, folder);
        const WebDavClient::Account direct{m_apache.url(ApacheWebDav::Auth::Basic) + QLatin1Char('/') + folder,
                                           ApacheWebDav::user(), ApacheWebDav::password()};
        LocalHttpServer silentServer;
        silentServer.addFault(
            {{}, QRegularExpression(QStringLiteral(".")), LocalHttpServer::Misdeed::Answer, {0, {}, {}, {}, true}, -1});

        AppInstanceFixture store;
        store.hive().putWebDav(WebDavInfo{silent ? silentServer.url(QUrl(direct.url).path()) : direct.url,
                                          direct.username, direct.password, -1});
        store.hive().getSettingBox().put(SyncRunner::automaticKey(), BoxValue::boolean(true));
        store.addNote(QStringLiteral("打开前写的"), 10, QStringLiteral("一"));
        const QString backups = store.dir().filePath(QStringLiteral("auto"));
        const auto archives = [&backups] {
            return QDir(backups).entryList({QStringLiteral("*-backup.zip")}, QDir::Files, QDir::Name);
        };
        if (autoBackup) {
            QDir().mkpath(backups);
            AutoBackup::putSettings(store.hive(), {AutoBackup::Period::Daily, backups, false});
        }
        SettingProvider settings(store.hive());
        UserProvider user(store.hive());
        auto window = std::make_unique<MainWindow>(store.ui(), &settings, &user);
        SyncRunner *runner = window->syncRunner();
        QSignalSpy running(runner, &SyncRunner::runningChanged);
        QSignalSpy finished(runner, &SyncRunner::finished);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The automatic mode syncs at the window's start, page or no page.
        QTRY_VERIFY_WITH_TIMEOUT(!running.isEmpty(), 60000);
        if (!silent)
            QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);

        QStringList archivesBefore;
        if (autoBackup) {
            // The backup due at start.
            QTRY_COMPARE_WITH_TIMEOUT(archives().size(), 1, 60000);
            QTRY_VERIFY_WITH_TIMEOUT(!store.app().autoBackup().isRunning(), 60000);
            archivesBefore = archives();
        }

        store.addNote(QStringLiteral("关闭前写的"), 1, QStringLiteral("二"));
        QVERIFY(!window->close()); // hidden, closing once the last backup and sync have ended
        QVERIFY(!window->isVisible());
        if (!autoBackup)
            QVERIFY(window->isClosingAfterSync());
        // The backup first, then the sync; the close ends after both.
        QTRY_VERIFY_WITH_TIMEOUT(window->isClosingAfterSync() || finished.size() == 2, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!window->isClosingAfterSync(), 60000);
        if (autoBackup) {
            const QStringList after = archives();
            QVERIFY2(after != archivesBefore, qPrintable(after.join(QLatin1Char(' '))));
            QVERIFY(AutoBackup::lastOutcome(store.hive())->ok);
        }
        QStringList mine;
        for (const Note &n : store.allNotes())
            mine << n.title;
        mine.sort();
        QVERIFY(mine.contains(QStringLiteral("关闭前写的")));
        if (silent) {
            QVERIFY(runner->isRunning()); // cut short by the close: the next sync completes it
            return;
        }
        QCOMPARE(finished.size(), 2);

        QTemporaryDir other;
        AppDB otherDb;
        TestContext::await(otherDb.open(other.filePath(QStringLiteral("databases"))));
        SyncEngine engine(otherDb, TestContext::network(), direct,
                          {other.filePath(QStringLiteral("databases")), other.filePath(QStringLiteral("images")),
                           other.filePath(QStringLiteral("tmp")), QStringLiteral("公司")});
        TestContext::await(engine.run());
        QStringList titles;
        for (const Note &n : TestContext::await(otherDb.noteDao().getByTimeDesc()))
            titles << n.title;
        titles.sort();
        QCOMPARE(titles, mine);
    }
};

QTEST_MAIN(TestSyncExit)
#include "tst_syncexit.moc"
