// The card "自动备份" on the cloud page, and the window's part in the automatic backups: the run that
// is due at start, its failure told once in the message bar, and the backup of a changed diary
// before the window closes.
#include "AppInstanceFixture.h"
#include "TestContext.h"
#include "app/AppContext.h"
#include "backup/AutoBackup.h"
#include "backup/BackupJobRunner.h"
#include "base/Clock.h"
#include "cloud/CloudAutoBackupItemWidget.h"
#include "cloud/CloudItemRouteWidget.h"
#include "cloud/CloudWidget.h"
#include "controls/MessageBar.h"
#include "prefs/NoteHive.h"
#include "shell/MainWindow.h"
#include "state/SettingProvider.h"
#include "state/UserProvider.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <optional>

namespace {

const QString kUntouched = QStringLiteral("(no message)");

QStringList archivesIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*-backup.zip")}, QDir::Files, QDir::Name);
}

} // namespace

class TestAutoBackupCard : public QObject
{
    Q_OBJECT

private:
    std::optional<AppInstanceFixture> m_store;
    QString folder() const { return m_store->dir().filePath(QStringLiteral("auto")); }
    std::unique_ptr<MainWindow> makeWindow()
    {
        m_settings = std::make_unique<SettingProvider>(m_store->hive());
        m_user = std::make_unique<UserProvider>(m_store->hive());
        return std::make_unique<MainWindow>(m_store->ui(), m_settings.get(), m_user.get());
    }
    std::unique_ptr<SettingProvider> m_settings;
    std::unique_ptr<UserProvider> m_user;

private slots:
    void init();
    void cleanup();
    void card_storesTheChoices_runsWhatIsDue_andShowsTheLastRun();
    void window_dueAtStart_failureToldOnce_thenQuietSuccess();
    void window_close_backsUpAChangedDiaryFirst();
};

void TestAutoBackupCard::init()
{
    Clock::setFixed(QDateTime(QDate(2024, 3, 1), QTime(9, 0)).toMSecsSinceEpoch());
    m_store.emplace();
    QDir().mkpath(folder());
    m_store->addNote(QStringLiteral("第一篇"), 30, QStringLiteral("正文"));
    MessageBar::show(nullptr, kUntouched);
}

void TestAutoBackupCard::cleanup()
{
    QTRY_VERIFY(!m_store->app().jobs().isRunning());
    CloudAutoBackupItemWidget::setNextFolder(std::nullopt);
    m_store.reset();
    Clock::reset();
}

void TestAutoBackupCard::card_storesTheChoices_runsWhatIsDue_andShowsTheLastRun()
{
    CloudWidget page(m_store->app());
    page.resize(1200, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    CloudAutoBackupItemWidget *card = nullptr;
    for (CloudItemRouteWidget *cell : page.cells()) {
        if (auto *c = qobject_cast<CloudAutoBackupItemWidget *>(cell->card()))
            card = c;
    }
    QVERIFY(card);
    QCOMPARE(card->periodBox()->currentText(), QStringLiteral("关闭"));
    QCOMPARE(card->lastLabel()->text(), QStringLiteral("还没有自动备份过"));
    // No WebDAV account yet: the choice is not offered.
    QVERIFY(!card->webdavBox()->isEnabled());
    QVERIFY(!card->clearFolderButton()->isVisible());

    // A folder while off: stored, nothing runs.
    CloudAutoBackupItemWidget::setNextFolder(folder());
    card->folderButton()->click();
    QCOMPARE(AutoBackup::settings(m_store->hive()).folder, QDir(folder()).absolutePath());
    QVERIFY(card->clearFolderButton()->isVisible());
    QVERIFY(!m_store->app().autoBackup().isRunning());

    // Daily: the first backup is due at once; success is quiet, the card tells it.
    card->periodBox()->setCurrentIndex(card->periodBox()->findText(QStringLiteral("每天")));
    QCOMPARE(AutoBackup::settings(m_store->hive()).period, AutoBackup::Period::Daily);
    QTRY_VERIFY(card->lastLabel()->text().contains(QStringLiteral("备份成功")));
    QVERIFY2(card->lastLabel()->text().contains(QStringLiteral("2024-03-01 09:00 · 本地文件夹")),
             qPrintable(card->lastLabel()->text()));
    QCOMPARE(archivesIn(folder()).size(), 1);
    QCoreApplication::processEvents();
    QCOMPARE(MessageBar::lastMessage(), kUntouched);

    // An account set meanwhile on the WebDAV card is offered the next time the card shows.
    m_store->hive().putWebDav(
        WebDavInfo{QStringLiteral("http://127.0.0.1:9/dav"), QStringLiteral("u"), QStringLiteral("p"), -1});
    page.hide();
    page.show();
    QVERIFY(card->webdavBox()->isEnabled());
    QVERIFY(!card->webdavBox()->isChecked());

    // A cancelled folder dialog keeps the folder; "不用" drops it.
    CloudAutoBackupItemWidget::setNextFolder(QString());
    card->folderButton()->click();
    QCOMPARE(AutoBackup::settings(m_store->hive()).folder, QDir(folder()).absolutePath());
    card->clearFolderButton()->click();
    QCOMPARE(AutoBackup::settings(m_store->hive()).folder, QString());
    QCOMPARE(card->folderButton()->text(), QStringLiteral("选择本地文件夹…"));
}

void TestAutoBackupCard::window_dueAtStart_failureToldOnce_thenQuietSuccess()
{
    const QString gone = m_store->dir().filePath(QStringLiteral("unplugged"));
    AutoBackup::putSettings(m_store->hive(), {AutoBackup::Period::Weekly, gone, false});
    QSignalSpy failed(&m_store->app().autoBackup(), &AutoBackup::failed);
    {
        std::unique_ptr<MainWindow> window = makeWindow();
        window->show();
        QTRY_COMPARE(failed.size(), 1);
        QCoreApplication::processEvents();
        QVERIFY2(MessageBar::lastMessage().startsWith(QStringLiteral("自动备份失败：本地文件夹：备份文件夹不存在")),
                 qPrintable(MessageBar::lastMessage()));
        // Nothing more is told while the window stays open.
        MessageBar::show(nullptr, kUntouched);
        QTRY_VERIFY(!m_store->app().autoBackup().isRunning());
        QCOMPARE(MessageBar::lastMessage(), kUntouched);
        window->close();
    }
    // The next start, an hour later, retries; the folder is back and the run is quiet.
    Clock::setFixed(Clock::nowMs() + 60 * 60 * 1000);
    QVERIFY(QDir().mkpath(gone));
    std::unique_ptr<MainWindow> window = makeWindow();
    window->show();
    QTRY_COMPARE(archivesIn(gone).size(), 1);
    QTRY_VERIFY(!m_store->app().autoBackup().isRunning());
    QCoreApplication::processEvents();
    QCOMPARE(MessageBar::lastMessage(), kUntouched);
    QCOMPARE(failed.size(), 1);
}

void TestAutoBackupCard::window_close_backsUpAChangedDiaryFirst()
{
    AutoBackup::putSettings(m_store->hive(), {AutoBackup::Period::Daily, folder(), false});
    std::unique_ptr<MainWindow> window = makeWindow();
    window->show();
    QTRY_COMPARE(archivesIn(folder()).size(), 1);
    QTRY_VERIFY(!m_store->app().autoBackup().isRunning());

    // Unchanged: the window closes without another archive.
    Clock::setFixed(Clock::nowMs() + 24 * 60 * 60 * 1000 - 60 * 1000);
    window->close();
    QTRY_VERIFY(!window->isVisible());
    QTRY_VERIFY(!m_store->app().autoBackup().isRunning());
    QCOMPARE(archivesIn(folder()).size(), 1);

    // Changed: the close waits for the backup of the changed diary.
    window = makeWindow();
    window->show();
    m_store->addNote(QStringLiteral("第二篇"), 1, QStringLiteral("关窗前写下"));
    Clock::setFixed(Clock::nowMs() + 60 * 1000 * 60);
    QVERIFY(!window->close()); // held until the backup ends
    QTRY_VERIFY(!m_store->app().autoBackup().isRunning());
    QTRY_COMPARE(archivesIn(folder()).size(), 2);
    QVERIFY(AutoBackup::lastOutcome(m_store->hive())->ok);
}

QTEST_MAIN(TestAutoBackupCard)
#include "tst_autobackupcard.moc"
