// The cloud page's sync card against the test Apache: a sync started from the card, its failures,
// and the automatic mode kept per device.

#include "ApacheWebDav.h"
#include "AppInstanceFixture.h"

#include "app/AppContext.h"
#include "cloud/CloudItemRouteWidget.h"
#include "cloud/CloudSyncItemWidget.h"
#include "cloud/CloudWidget.h"
#include "controls/MessageBar.h"
#include "model/Note.h"
#include "notes/NoteListModel.h"
#include "notes/NoteListWidget.h"
#include "notes/NoteSearchTitle.h"
#include "notes/NoteTitleRoute.h"
#include "notes/TimelineWidget.h"
#include "prefs/Box.h"
#include "prefs/NoteHive.h"
#include "shell/HomePage.h"
#include "shell/MainWindow.h"
#include "state/SettingProvider.h"
#include "state/UserProvider.h"
#include "sync/SyncRunner.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include <optional>

namespace {

// Placed in the message bar before each test, so a test can tell whether the card posted any
// message at all; syncNow_failureSaysWhy waits for the bar to stop showing it.
const QString kUntouched = QStringLiteral("(no message)");

} // namespace

// Qt Test class that drives the cloud page's sync card against one Apache server, which is started
// once for the whole run, with a fresh app store and page built before each test function.
class TestSyncCard : public QObject
{
    Q_OBJECT

private:
    // The server outlives all tests, and each account gets its own folder on it, so batch files
    // written by one test never show up in another's count.
    ApacheWebDav m_apache;
    // Makes folder names unique across tests and data rows: the first account is card1, the next
    // card2, and so on.
    int m_folders = 0;
    // Optional so that init can build a store and cleanup can destroy it; the page is always reset
    // before the store because it is built from the store's app.
    std::optional<AppInstanceFixture> m_store;
    std::optional<CloudWidget> m_page;

    // Scans the page's cells and returns the first card that is a CloudSyncItemWidget, or null if
    // there is none; it needs m_page to be set.
    CloudSyncItemWidget *card() const
    {
        for (CloudItemRouteWidget *cell : m_page->cells())
            if (auto *c = qobject_cast<CloudSyncItemWidget *>(cell->card()))
                return c;
        return nullptr;
    }
    // An account in a folder of its own on the server; its files on disk in `storage`.
    WebDavInfo freshAccount(QString *storage, const QString &password = ApacheWebDav::password())
    {
        // The pre-increment makes numbering start at 1.
        const QString folder = QStringLiteral("card%1").arg(++m_folders);
        m_apache.plantFolder(ApacheWebDav::Auth::Basic, folder);
        *storage = m_apache.storagePath(ApacheWebDav::Auth::Basic) + QLatin1Char('/') + folder;
        // The URL joins the Basic-auth server URL with the same folder name used in the storage
        // path, so tests can count on disk the files a sync wrote there.
        return WebDavInfo{m_apache.url(ApacheWebDav::Auth::Basic) + QLatin1Char('/') + folder, ApacheWebDav::user(),
                          password, -1};
    }
    void openPage()
    {
        // The old page is destroyed before a new one is built on the same app, so card() finds the
        // new card, and the new card reads the stored automatic setting afresh.
        m_page.reset();
        m_page.emplace(m_store->app());
        m_page->resize(1200, 800);
        m_page->show();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Skips the whole class when the server is absent instead of failing it.
        if (!ApacheWebDav::isInstalled())
            QSKIP("apache2 with its dav and auth modules is not installed (scripts/setup.sh installs it)");
        QVERIFY2(m_apache.start(), qPrintable(m_apache.errorText()));
    }
    void init()
    {
        // A new store for each test keeps notes and accounts from leaking between tests.
        m_store.emplace();
        MessageBar::show(nullptr, kUntouched);
        openPage();
        QVERIFY(card());
    }
    void cleanup()
    {
        // Waits up to 60 seconds for any sync still running to end, shown by the button being
        // enabled again, before the page and store it uses are torn down.
        QTRY_VERIFY_WITH_TIMEOUT(card()->syncButton()->isEnabled(), 60000);
        m_page.reset();
        m_store.reset();
    }

    // "立即同步" sends the diary up without holding the window, then shows what moved and when.
    void syncNow_showsWhatMovedAndWhen()
    {
        QString storage;
        m_store->hive().putWebDav(freshAccount(&storage));
        m_store->addNote(QStringLiteral("第一篇"), 5, QStringLiteral("正文"));
        QCOMPARE(card()->lastSyncLabel()->text(), QStringLiteral("上次同步：从未"));

        // These checks run right after the click without waiting, which is what shows that the
        // click does not block.
        card()->syncButton()->click();
        // The click returns at once: the sync runs while the window keeps answering.
        QVERIFY(!card()->syncButton()->isEnabled());
        QVERIFY(card()->progressBar()->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(card()->countsLabel()->text(), QStringLiteral("上传 1 · 下载 0 · 冲突 0"), 60000);
        QVERIFY(card()->syncButton()->isEnabled());
        QVERIFY(!card()->progressBar()->isVisible());
        QCOMPARE(MessageBar::lastMessage(), QStringLiteral("同步完成：上传 1 · 下载 0 · 冲突 0"));
        QVERIFY(!card()->lastSyncLabel()->text().contains(QStringLiteral("从未")));
        // One batch file appears on the server for the sync that uploaded the note.
        QCOMPARE(QDir(storage + QStringLiteral("/orvalen/sync/batches")).entryList(QDir::Files).size(), 1);

        // Nothing new: nothing moves.
        card()->syncButton()->click();
        // A second sync with nothing new reports zeros and adds no batch file, so the count stays
        // at 1.
        QTRY_COMPARE_WITH_TIMEOUT(card()->countsLabel()->text(), QStringLiteral("上传 0 · 下载 0 · 冲突 0"), 60000);
        QCOMPARE(QDir(storage + QStringLiteral("/orvalen/sync/batches")).entryList(QDir::Files).size(), 1);
    }

    // Two cases: with no account stored the sync is refused, and with a wrong password the server
    // rejects the Basic credentials.
    void syncNow_failureSaysWhy_data()
    {
        QTest::addColumn<bool>("account");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::addRow("no account") << false << QString() << QStringLiteral("同步需要 WebDAV 账号");
        QTest::addRow("wrong password") << true << QStringLiteral("wrong-pass")
                                        << QStringLiteral("同步未完成：用户名或密码错误");
    }
    void syncNow_failureSaysWhy()
    {
        QFETCH(bool, account);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QString storage;
        // In the no-account row no account is stored and storage stays empty.
        if (account)
            m_store->hive().putWebDav(freshAccount(&storage, password));
        card()->syncButton()->click();
        // Waits for any message and then checks only its prefix, because text may follow it.
        QTRY_VERIFY_WITH_TIMEOUT(MessageBar::lastMessage() != kUntouched, 60000);
        QVERIFY2(MessageBar::lastMessage().startsWith(message), qPrintable(MessageBar::lastMessage()));
        // The password given must never be echoed in the shown message.
        QVERIFY(!MessageBar::lastMessage().contains(QStringLiteral("wrong-pass")));
        QVERIFY(card()->syncButton()->isEnabled());
        QCOMPARE(card()->lastSyncLabel()->text(), QStringLiteral("上次同步：从未"));
    }

    // The automatic mode is this computer's choice: turned on it syncs at once, and a window opened
    // later finds it on and syncs at its start.
    void automatic_keptPerDevice_syncsWhenOnAndAtStart()
    {
        QString storage;
        m_store->hive().putWebDav(freshAccount(&storage));
        m_store->addNote(QStringLiteral("第一篇"), 5, QStringLiteral("正文"));
        QVERIFY(!card()->automaticSwitch()->isChecked());
        card()->automaticSwitch()->click();
        // It is read back with a default opposite to the expected value, so a missing key fails
        // the check as well.
        QVERIFY(m_store->hive().getSettingBox().getBool(SyncRunner::automaticKey(), false));
        QTRY_COMPARE_WITH_TIMEOUT(card()->countsLabel()->text(), QStringLiteral("上传 1 · 下载 0 · 冲突 0"), 60000);

        m_store->addNote(QStringLiteral("第二篇"), 4, QStringLiteral("正文"));
        // A new page stands for a window opened later: it finds the switch on and syncs at its
        // start, uploading only the second note, which makes two batch files in all.
        openPage();
        QVERIFY(card()->automaticSwitch()->isChecked());
        QTRY_COMPARE_WITH_TIMEOUT(card()->countsLabel()->text(), QStringLiteral("上传 1 · 下载 0 · 冲突 0"), 60000);
        QCOMPARE(QDir(storage + QStringLiteral("/orvalen/sync/batches")).entryList(QDir::Files).size(), 2);

        card()->automaticSwitch()->click();
        QVERIFY(!m_store->hive().getSettingBox().getBool(SyncRunner::automaticKey(), true));
    }

    // "查看冲突" asks for the search that lists conflict copies.
    void conflicts_asksForTheirSearch()
    {
        QSignalSpy asked(card(), &CloudSyncItemWidget::conflictsRequested);
        card()->conflictsButton()->click();
        QCOMPARE(asked.size(), 1);
        // The signal's first argument carries the search text.
        QCOMPARE(asked.at(0).at(0).toString(), QStringLiteral("冲突副本"));
    }

    // In the window, "查看冲突" opens the timeline's search with "只看冲突副本" checked, listing the
    // conflict copies and nothing else (not a note whose title merely speaks of them).
    void conflicts_listedInTheWindow()
    {
        // The standalone page is destroyed for this test; openPage at the end rebuilds it, because
        // cleanup calls card() on m_page.
        m_page.reset();
        // This title follows the conflict-copy form, while the third note only mentions the word
        // in its title and must stay out of the list.
        const QString copy = QStringLiteral("湖边（冲突副本 · 公司 · 2024-05-01 10:00）");
        m_store->addNote(QStringLiteral("湖边"), 3, QStringLiteral("这边的正文"));
        m_store->addNote(copy, 2, QStringLiteral("另一边的正文"));
        m_store->addNote(QStringLiteral("关于冲突副本"), 1, QStringLiteral("只是提到"));
        SettingProvider settings(m_store->hive());
        UserProvider user(m_store->hive());
        MainWindow window(m_store->ui(), &settings, &user);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.showPage(PageId::Cloud);
        auto *syncCard = window.findChild<CloudSyncItemWidget *>();
        QVERIFY(syncCard);
        syncCard->conflictsButton()->click();

        // Returns an empty list until the timeline is the current page, its search bar has the
        // conflict box checked and its filter panel is visible, so QTRY_COMPARE keeps retrying
        // until all of these hold.
        const auto shownTitles = [&window] {
            QStringList titles;
            auto *timeline = qobject_cast<TimelineWidget *>(window.homePage()->currentPage());
            if (!timeline)
                return titles;
            auto *bar = qobject_cast<NoteSearchTitle *>(timeline->noteList()->titleRoute()->bar());
            if (!bar || !bar->conflictCopiesCheck()->isChecked() || !bar->filterPanel()->isVisible())
                return titles;
            for (int row = 0; row < timeline->noteList()->model()->rowCount(); ++row)
                titles << timeline->noteList()->model()->noteAt(row).title;
            return titles;
        };
        QTRY_COMPARE(shownTitles(), QStringList{copy});
        openPage();
    }
};

// QTEST_MAIN creates the application object and runs each private slot as a test; the moc include
// is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestSyncCard)
#include "tst_synccard.moc"
