#include "AppInstanceFixture.h"
// The cloud page and the flows of its local card, driven through the dialog seams.
#include "ApacheWebDav.h"
#include "GateInterceptor.h"
#include "LocalHttpServer.h"
#include "Records.h"
#include "TestContext.h"
#include "TestDataDir.h"
#include "app/AppContext.h"
#include "backup/BackupJobRunner.h"
#include "backup/LocalManager.h"
#include "backup/WebDavImpl.h"
#include "base/DateUtil.h"
#include "cloud/CloudDialogUtil.h"
#include "cloud/CloudExchangeCardWidget.h"
#include "cloud/CloudItemRouteWidget.h"
#include "cloud/CloudLocalItemWidget.h"
#include "cloud/CloudWebdavItemWidget.h"
#include "cloud/CloudWidget.h"
#include "cloud/ExportDialog.h"
#include "cloud/WebDavLoginDialog.h"
#include "cloud/WebdavListDialog.h"
#include "controls/ConfirmDialogUtil.h"
#include "controls/MessageBar.h"
#include "paths/AppPath.h"
#include "prefs/NoteHive.h"
#include "store/AppDB.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateEdit>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QtTest>

#include <optional>

namespace {

const QString kUntouched = QStringLiteral("(no message)");

} // namespace

class TestCloud : public QObject
{
    Q_OBJECT

private:
    std::optional<AppInstanceFixture> m_store;
    std::optional<CloudWidget> m_page;

    CloudWebdavItemWidget *webdavCard() const
    {
        return qobject_cast<CloudWebdavItemWidget *>(m_page->cells().at(1)->card());
    }
    // Starts the shared Apache server once; skips the test when Apache is not installed.
    bool startApache();
    std::unique_ptr<ApacheWebDav> m_apache;
    CloudLocalItemWidget *localCard() const
    {
        return qobject_cast<CloudLocalItemWidget *>(m_page->cells().at(0)->card());
    }
    QString outDir() const { return m_store->dir().filePath(QStringLiteral("out")); }
    QStringList outFiles() const { return QDir(outDir()).entryList(QDir::Files | QDir::Hidden); }

private slots:
    void init();
    void cleanup();

    void page_showsLocalThenWebdavCards_stackingWhenNarrow();
    void backup_folderCancelled_writesAndShowsNothing();
    void import_refusedPicks_data();
    void import_refusedPicks();
    void backupThenImport_showsSuccessAndRestores();
    void import_notAnArchive_namesTheCause();
    void backup_whileAnotherJobRuns_isRefusedWithAMessage();
    void backup_refusedWhileTheCardsJobRuns_keepsItsProgressShown();
    void import_asksFirst_andCancelChangesNothing();

    void webdavCard_showsTheStoredAccount();
    void webdavLogin_closedOrFilled_data();
    void webdavLogin_closedOrFilled();
    void loginDialog_fillsMasksAndChecksTheFields_data();
    void loginDialog_fillsMasksAndChecksTheFields();
    void loginDialog_refusedAccount_staysOpenWithItsFields();
    void loginDialog_passwordInTheUrl_movesToItsField();
    void listDialog_showsNamesAndDates_andYieldsTheClickedItem();
    void webdavBackupAndRestore_withoutAccount_failLogin();
    void webdavBackupThenRestore_againstApache();
    void webdavBackup_wrongPassword_showsTheFailure();
    void webdavRestore_cancelled_changesNothing();
    void webdavRestore_beforeAnyBackup_saysSo();
    void webdavRestore_showsProgress_andCancelStopsIt();
    void webdavBackup_whileALocalJobRuns_isRefused();

    void exportCard_exportsTheChosenNotesAndTellsTheOutcome();
};

void TestCloud::init()
{
    m_store.emplace();
    QDir().mkpath(outDir());
    MessageBar::show(nullptr, kUntouched);
    m_page.emplace(m_store->app());
    m_page->resize(1200, 800);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(&*m_page));
}

void TestCloud::cleanup()
{
    QTRY_VERIFY(!m_store->app().jobs().isRunning());
    ConfirmDialogUtil::setNextAnswer(std::nullopt);
    CloudLocalItemWidget::setNextFolder(std::nullopt);
    CloudLocalItemWidget::setNextFile(std::nullopt);
    CloudDialogUtil::clearNextAnswers();
    ExportDialog::setNextDestination(std::nullopt);
    m_page.reset();
    m_store.reset();
}

void TestCloud::page_showsLocalThenWebdavCards_stackingWhenNarrow()
{
    const auto &cells = m_page->cells();
    QCOMPARE(cells.size(), 5);
    QCOMPARE(cells[0]->info().title, QStringLiteral("本地备份"));
    QCOMPARE(cells[2]->info().title, QStringLiteral("同步"));
    QCOMPARE(cells[3]->info().title, QStringLiteral("加密备份"));
    QCOMPARE(cells[4]->info().title, QStringLiteral("自动备份"));
    QCOMPARE(cells[4]->info().type, CloudInfo::typeAutoBackup);
    QVERIFY(cells[4]->card());
    QCOMPARE(cells[0]->info().iconPath, QStringLiteral("assets/images/ic_folder.svg"));
    QCOMPARE(cells[1]->info().title, QStringLiteral("Webdav"));
    QVERIFY(localCard());
    QCOMPARE(localCard()->backupButton()->text(), QStringLiteral("备份"));
    QCOMPARE(localCard()->restoreButton()->text(), QStringLiteral("恢复"));
    QVERIFY(!localCard()->progressBar()->isVisible());

    // Wide: one row, cells at most 375 wide and 296 high.
    QCOMPARE(cells[0]->y(), cells[1]->y());
    QVERIFY(cells[1]->x() > cells[0]->x());
    QVERIFY(cells[0]->width() <= CloudWidget::maxCellWidth);
    QCOMPARE(cells[0]->height(), CloudWidget::cellHeight);

    m_page->resize(480, 800);
    QTRY_COMPARE(m_page->columnCount(), 1);
    QTRY_COMPARE(cells[0]->x(), cells[1]->x());
    QVERIFY(cells[1]->y() >= cells[0]->y() + CloudWidget::cellHeight);
}

void TestCloud::backup_folderCancelled_writesAndShowsNothing()
{
    CloudLocalItemWidget::setNextFolder(QString());
    localCard()->backupButton()->click();
    QVERIFY(!m_store->app().jobs().isRunning());
    QVERIFY(!localCard()->progressBar()->isVisible());
    QCoreApplication::processEvents();
    QCOMPARE(MessageBar::lastMessage(), kUntouched);
    QVERIFY(!QFileInfo::exists(AppPath::getTempDir() + QStringLiteral("/backup")));
    QVERIFY(outFiles().isEmpty());
}

void TestCloud::import_refusedPicks_data()
{
    QTest::addColumn<QString>("pick");
    QTest::addColumn<QString>("message");
    QTest::addRow("dialog cancelled") << QString() << QStringLiteral("选中的路径为空");
    QTest::addRow("zip in capitals") << QStringLiteral("/tmp/2023-05-01-14-30-backup.ZIP")
                                     << QStringLiteral("不支持的导入格式,目前仅支持json和zip");
    QTest::addRow("other type") << QStringLiteral("/tmp/notes.txt")
                                << QStringLiteral("不支持的导入格式,目前仅支持json和zip");
}

void TestCloud::import_refusedPicks()
{
    QFETCH(QString, pick);
    QFETCH(QString, message);
    const int asked = ConfirmDialogUtil::shownCount();
    CloudLocalItemWidget::setNextFile(pick);
    localCard()->restoreButton()->click();
    QCOMPARE(MessageBar::lastMessage(), message);
    QVERIFY(!m_store->app().jobs().isRunning());
    // Nothing to confirm for a pick that is refused anyway.
    QCOMPARE(ConfirmDialogUtil::shownCount(), asked);
}

void TestCloud::backupThenImport_showsSuccessAndRestores()
{
    NoteDao &notes = m_store->db().noteDao();
    notes.insert(Records::note(11, 11, QStringLiteral("备份前"))).waitForFinished();

    CloudLocalItemWidget::setNextFolder(outDir());
    localCard()->backupButton()->click();
    QVERIFY(localCard()->progressBar()->isVisible());
    QTRY_VERIFY(MessageBar::lastMessage().startsWith(QStringLiteral("备份成功，已保存到 ") + outDir()));
    QTRY_VERIFY(!localCard()->progressBar()->isVisible());
    QCOMPARE(outFiles().size(), 1);
    QVERIFY(outFiles()[0].endsWith(QStringLiteral("-backup.zip")));

    notes.restore({Records::note(12, 12, QStringLiteral("备份后"))}).waitForFinished();
    MessageBar::show(nullptr, kUntouched);
    CloudLocalItemWidget::setNextFile(QDir(outDir()).filePath(outFiles()[0]));
    ConfirmDialogUtil::setNextAnswer(true);
    localCard()->restoreButton()->click();
    QTRY_COMPARE(MessageBar::lastMessage(), QStringLiteral("操作成功"));
    const QList<Note> live = notes.getByTimeDesc().result();
    QCOMPARE(live.size(), 1);
    QCOMPARE(live[0].title, QStringLiteral("备份前"));
}

void TestCloud::import_notAnArchive_namesTheCause()
{
    const QString file = QDir(outDir()).filePath(QStringLiteral("fake.zip"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a zip");
    f.close();
    CloudLocalItemWidget::setNextFile(file);
    ConfirmDialogUtil::setNextAnswer(true);
    localCard()->restoreButton()->click();
    QTRY_VERIFY(MessageBar::lastMessage() != kUntouched);
    QVERIFY2(MessageBar::lastMessage().startsWith(QStringLiteral("恢复失败：所选文件不是zip压缩包")),
             qPrintable(MessageBar::lastMessage()));
}

void TestCloud::backup_whileAnotherJobRuns_isRefusedWithAMessage()
{
    QSemaphore gate;
    auto running = m_store->app().jobs().run(AssetItem{}, {std::make_shared<GateInterceptor>(&gate)});
    CloudLocalItemWidget::setNextFolder(outDir());
    localCard()->backupButton()->click();
    QTRY_COMPARE(MessageBar::lastMessage(), QStringLiteral("备份失败：已有备份或恢复正在进行，请稍后再试"));
    gate.release();
    TestContext::await(running);
    QVERIFY(outFiles().isEmpty());
}

void TestCloud::backup_refusedWhileTheCardsJobRuns_keepsItsProgressShown()
{
    LocalManager *manager = m_page->cells().at(0)->localManager();
    QSemaphore gate;
    auto running = manager->run(AssetItem{}, {std::make_shared<GateInterceptor>(&gate)});
    QVERIFY(localCard()->progressBar()->isVisible());

    CloudLocalItemWidget::setNextFolder(outDir());
    localCard()->backupButton()->click();
    QTRY_COMPARE(MessageBar::lastMessage(), QStringLiteral("备份失败：已有备份或恢复正在进行，请稍后再试"));
    QCoreApplication::processEvents();
    QVERIFY(manager->isRunning());
    QVERIFY(localCard()->progressBar()->isVisible());

    // The held job still reports its end.
    gate.release();
    QTRY_VERIFY(!localCard()->progressBar()->isVisible());
    QVERIFY(!manager->isRunning());
    TestContext::await(running);
}

void TestCloud::import_asksFirst_andCancelChangesNothing()
{
    NoteDao &notes = m_store->db().noteDao();
    notes.insert(Records::note(21, 21, QStringLiteral("备份里的"))).waitForFinished();
    CloudLocalItemWidget::setNextFolder(outDir());
    localCard()->backupButton()->click();
    QTRY_VERIFY(MessageBar::lastMessage().startsWith(QStringLiteral("备份成功，已保存到 ") + outDir()));
    QTRY_VERIFY(!m_store->app().jobs().isRunning());
    const QString archive = QDir(outDir()).filePath(outFiles().value(0));
    notes.restore({Records::note(22, 22, QStringLiteral("现在的"))}).waitForFinished();
    const QString picture = AppPath::getAssetsDir() + QStringLiteral("image/now.png");
    QVERIFY(QDir().mkpath(QFileInfo(picture).path()));
    QFile(picture).open(QIODevice::WriteOnly);

    // "取消": the diary stays as it is and nothing runs.
    MessageBar::show(nullptr, kUntouched);
    const int asked = ConfirmDialogUtil::shownCount();
    ConfirmDialogUtil::setNextAnswer(false);
    CloudLocalItemWidget::setNextFile(archive);
    localCard()->restoreButton()->click();
    // The question comes once the archive has been read, and names what it holds and replaces.
    QTRY_COMPARE(ConfirmDialogUtil::shownCount(), asked + 1);
    QVERIFY2(ConfirmDialogUtil::lastText().contains(QStringLiteral("含 1 篇日记")) &&
                 ConfirmDialogUtil::lastText().contains(QStringLiteral("将替换当前的 1 篇日记")),
             qPrintable(ConfirmDialogUtil::lastText()));
    QVERIFY(!m_store->app().jobs().isRunning());
    QTest::qWait(0);
    QCoreApplication::processEvents();
    QVERIFY(!m_store->app().jobs().isRunning());
    QVERIFY(!localCard()->progressBar()->isVisible());
    QCOMPARE(MessageBar::lastMessage(), kUntouched);
    QList<Note> live = notes.getByTimeDesc().result();
    QCOMPARE(live.size(), 1);
    QCOMPARE(live[0].title, QStringLiteral("现在的"));
    QVERIFY(QFileInfo::exists(picture));

    // "确定": the archive replaces it.
    ConfirmDialogUtil::setNextAnswer(true);
    CloudLocalItemWidget::setNextFile(archive);
    localCard()->restoreButton()->click();
    QTRY_COMPARE(ConfirmDialogUtil::shownCount(), asked + 2);
    QTRY_COMPARE(MessageBar::lastMessage(), QStringLiteral("操作成功"));
    live = notes.getByTimeDesc().result();
    QCOMPARE(live.size(), 1);
    QCOMPARE(live[0].title, QStringLiteral("备份里的"));
}

bool TestCloud::startApache()
{
    if (!ApacheWebDav::isInstalled())
        return false;
    if (!m_apache) {
        m_apache = std::make_unique<ApacheWebDav>();
        if (!m_apache->start())
            qFatal("%s", qPrintable(m_apache->errorText()));
    }
    return true;
}

void TestCloud::webdavCard_showsTheStoredAccount()
{
    CloudWebdavItemWidget *card = webdavCard();
    QVERIFY(card);
    QCOMPARE(card->accountButton()->text(), QStringLiteral("登录WebDav"));
    QVERIFY(!card->lastLoginLabel()->isVisible());
    QCOMPARE(card->backupButton()->text(), QStringLiteral("备份"));
    QCOMPARE(card->restoreButton()->text(), QStringLiteral("还原"));

    m_store->hive().putWebDav(
        WebDavInfo{QStringLiteral("http://h/dav"), QStringLiteral("u"), QStringLiteral("pw"), -1});
    card->refresh();
    QCOMPARE(card->accountButton()->text(), QStringLiteral("已登录"));
    QVERIFY(card->lastLoginLabel()->isVisible());
    QCOMPARE(card->lastLoginLabel()->text(), QStringLiteral("上次登录时间:从未"));
    QVERIFY(!card->lastLoginLabel()->text().contains(QStringLiteral("1970")));
}

void TestCloud::webdavLogin_closedOrFilled_data()
{
    QTest::addColumn<bool>("hadRecord");
    QTest::addColumn<bool>("closed");
    QTest::addRow("closed without a record") << false << true;
    QTest::addRow("closed keeps the stored record") << true << true;
    QTest::addRow("filled replaces the record") << true << false;
    QTest::addRow("filled stores a first record") << false << false;
}

void TestCloud::webdavLogin_closedOrFilled()
{
    QFETCH(bool, hadRecord);
    QFETCH(bool, closed);
    const WebDavInfo old{QStringLiteral("http://old/dav"), QStringLiteral("old"), QStringLiteral("oldpw"), -1};
    const WebDavInfo typed{QStringLiteral("http://new/dav"), QStringLiteral(" "), QStringLiteral("新密码"), -1};
    if (hadRecord)
        m_store->hive().putWebDav(old);
    webdavCard()->refresh();
    CloudDialogUtil::setNextLogin(closed ? std::nullopt : std::optional(typed));
    webdavCard()->accountButton()->click();
    if (closed) {
        QTRY_COMPARE(MessageBar::lastMessage(), QStringLiteral("登录信息为空，登录Webdav失败"));
        QCOMPARE(m_store->hive().getWebDav(), hadRecord ? std::optional(old) : std::nullopt);
        QCOMPARE(webdavCard()->accountButton()->text(),
                 hadRecord ? QStringLiteral("已登录") : QStringLiteral("登录WebDav"));
    } else {
        QTRY_COMPARE(m_store->hive().getWebDav(), std::optional(typed));
        QCOMPARE(webdavCard()->accountButton()->text(), QStringLiteral("已登录"));
        QCOMPARE(webdavCard()->lastLoginLabel()->text(), QStringLiteral("上次登录时间:从未"));
        QCOMPARE(MessageBar::lastMessage(), kUntouched);
    }
}

void TestCloud::loginDialog_fillsMasksAndChecksTheFields_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("bar");
    QTest::addRow("all empty") << QString() << QString() << QString() << QStringLiteral("url不能为空");
    QTest::addRow("user empty") << "http://h" << QString() << "p" << QStringLiteral("用户名不能为空");
    QTest::addRow("password empty") << "http://h"
                                    << "u" << QString() << QStringLiteral("密码不能为空");
    QTest::addRow("blanks are entries") << " "
                                        << " "
                                        << " " << QString();
}

void TestCloud::loginDialog_fillsMasksAndChecksTheFields()
{
    QFETCH(QString, url);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, bar);
    const WebDavInfo stored{QStringLiteral("http://stored/dav"), QStringLiteral("me"), QStringLiteral("secret"), 5};
    WebDavLoginDialog dialog(stored);
    QCOMPARE(dialog.urlEdit()->text(), stored.url);
    QCOMPARE(dialog.userEdit()->text(), stored.username);
    QCOMPARE(dialog.passwordEdit()->text(), stored.password);
    QCOMPARE(dialog.passwordEdit()->echoMode(), QLineEdit::Password);
    QCOMPARE(dialog.presets()->count(), 2);
    QCOMPARE(dialog.presets()->currentIndex(), 0);
    // Choosing the second preset replaces whatever the address field held.
    dialog.presets()->setCurrentIndex(1);
    emit dialog.presets()->activated(1);
    QCOMPARE(dialog.urlEdit()->text(), WebDavLoginDialog::presetUrls().at(1));

    dialog.urlEdit()->setText(url);
    dialog.userEdit()->setText(user);
    dialog.passwordEdit()->setText(password);
    dialog.loginButton()->click();
    if (bar.isEmpty()) {
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.info(), std::optional(WebDavInfo{url, user, password, -1}));
        QCOMPARE(MessageBar::lastMessage(), kUntouched);
    } else {
        QCOMPARE(MessageBar::lastMessage(), bar);
        QVERIFY(!dialog.info());
    }
}

void TestCloud::loginDialog_refusedAccount_staysOpenWithItsFields()
{
    if (!startApache())
        QSKIP("apache2 is not installed");
    QDir(m_apache->storagePath(ApacheWebDav::Auth::Basic) + QStringLiteral("/orvalen")).removeRecursively();
    WebDavLoginDialog dialog(std::nullopt, nullptr, [this](const WebDavInfo &typed, bool allowPlainBasic) {
        return WebDavImpl::checkLogin(m_store->app().network(), typed, allowPlainBasic);
    });
    dialog.show();
    const QString url = m_apache->url(ApacheWebDav::Auth::Basic);
    dialog.urlEdit()->setText(url);
    dialog.userEdit()->setText(ApacheWebDav::user());
    dialog.passwordEdit()->setText(QStringLiteral("wrong-pass"));
    // The server takes only Basic over plain http: the dialog warns before any password is sent.
    dialog.loginButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(dialog.notice()->text(), QStringLiteral("此服务器使用明文密码（Basic），建议使用 https"),
                              30000);
    QCOMPARE(dialog.loginButton()->text(), QStringLiteral("仍然登录"));
    QVERIFY(dialog.isVisible());
    dialog.loginButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(MessageBar::lastMessage(), QStringLiteral("登录失败：用户名或密码错误"), 30000);
    QCOMPARE(dialog.notice()->text(), QStringLiteral("登录失败：用户名或密码错误"));
    QVERIFY(dialog.isVisible());
    QVERIFY(!dialog.info());
    QCOMPARE(dialog.urlEdit()->text(), url);
    QCOMPARE(dialog.userEdit()->text(), ApacheWebDav::user());
    QCOMPARE(dialog.passwordEdit()->text(), QStringLiteral("wrong-pass"));
    QVERIFY(dialog.loginButton()->isEnabled());

    // Corrected, the same dialog logs in and yields the account with its login time.
    dialog.passwordEdit()->setText(ApacheWebDav::password());
    dialog.loginButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 30000);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(dialog.info());
    QCOMPARE(dialog.info()->password, ApacheWebDav::password());
    QVERIFY(dialog.info()->lastLoginTime > 0);
    QCOMPARE(dialog.info()->authScheme, QStringLiteral("basic"));
}

void TestCloud::loginDialog_passwordInTheUrl_movesToItsField()
{
    WebDavLoginDialog dialog(std::nullopt);
    dialog.urlEdit()->setText(QStringLiteral("https://me:p%40ss@dav.example/dav/"));
    dialog.loginButton()->click(); // no "密码不能为空": the address holds it
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.info(), std::optional(WebDavInfo{QStringLiteral("https://dav.example/dav/"), QStringLiteral("me"),
                                                     QStringLiteral("p@ss"), -1}));
    QCOMPARE(dialog.urlEdit()->text(), QStringLiteral("https://dav.example/dav/"));
}

void TestCloud::listDialog_showsNamesAndDates_andYieldsTheClickedItem()
{
    AssetItem dated;
    dated.name = QStringLiteral("2026-03-03-08-00-backup.zip");
    dated.modifyTime = QDateTime(QDate(2026, 3, 3), QTime(8, 0)).toMSecsSinceEpoch();
    AssetItem folder;
    folder.name = QStringLiteral("sub");
    WebdavListDialog dialog({dated, folder});
    QCOMPARE(dialog.list()->count(), 2);
    QCOMPARE(dialog.list()->item(0)->text(), dated.name + QStringLiteral("\n2026/03/03"));
    QCOMPARE(dialog.list()->item(1)->text(), QStringLiteral("sub"));
    emit dialog.list()->itemClicked(dialog.list()->item(1));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.chosen()->name, QStringLiteral("sub"));
}

void TestCloud::webdavBackupAndRestore_withoutAccount_failLogin()
{
    for (QPushButton *button : {webdavCard()->backupButton(), webdavCard()->restoreButton()}) {
        MessageBar::show(nullptr, kUntouched);
        button->click();
        QCOMPARE(MessageBar::lastMessage(), QStringLiteral("登录失败"));
        QVERIFY(!m_store->app().jobs().isRunning());
    }
}

void TestCloud::webdavBackupThenRestore_againstApache()
{
    if (!startApache())
        QSKIP("apache2 is not installed");
    const QString remoteFolder = m_apache->storagePath(ApacheWebDav::Auth::Digest) + QStringLiteral("/orvalen");
    QDir(remoteFolder).removeRecursively();
    NoteDao &notes = m_store->db().noteDao();
    notes.insert(Records::note(11, 11, QStringLiteral("备份前"))).waitForFinished();
    m_store->hive().putWebDav(WebDavInfo{m_apache->url(ApacheWebDav::Auth::Digest) + QStringLiteral("/"),
                                         ApacheWebDav::user(), ApacheWebDav::password(), -1});
    webdavCard()->refresh();

    webdavCard()->backupButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(MessageBar::lastMessage(), QStringLiteral("备份成功"), 60000);
    QCOMPARE(QDir(remoteFolder).entryList(QDir::Files).size(), 1);
    QCOMPARE(webdavCard()->lastLoginLabel()->text(),
             QStringLiteral("上次登录时间:") + DateUtil::getTimeText(QDateTime::currentMSecsSinceEpoch()));
    QTRY_VERIFY(!m_store->app().jobs().isRunning());

    notes.insert(Records::note(12, 12, QStringLiteral("备份后"))).waitForFinished();
    MessageBar::show(nullptr, kUntouched);
    CloudDialogUtil::setNextListPick(0);
    ConfirmDialogUtil::setNextAnswer(true);
    webdavCard()->restoreButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(MessageBar::lastMessage(), QStringLiteral("还原成功"), 60000);
    QCOMPARE(CloudDialogUtil::lastListShown().size(), 1);
    QCOMPARE(Records::idsOf(notes.getByTimeDesc().result()), QList<int64_t>{11});
}

void TestCloud::webdavBackup_wrongPassword_showsTheFailure()
{
    if (!startApache())
        QSKIP("apache2 is not installed");
    m_store->hive().putWebDav(
        WebDavInfo{m_apache->url(ApacheWebDav::Auth::Basic), ApacheWebDav::user(), QStringLiteral("wrong-pass"), -1});
    webdavCard()->backupButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(MessageBar::lastMessage() != kUntouched, 60000);
    const QString message = MessageBar::lastMessage();
    QVERIFY2(message.startsWith(QStringLiteral("备份失败：用户名或密码错误")), qPrintable(message));
    QVERIFY(!message.contains(QStringLiteral("wrong-pass")));
}

void TestCloud::webdavRestore_cancelled_changesNothing()
{
    if (!startApache())
        QSKIP("apache2 is not installed");
    // A real archive, so that it can be described once downloaded.
    AssetItem made;
    made.backupInfo.backupZipPath = QDir(outDir()).filePath(QStringLiteral("made-backup.zip"));
    TestContext::await(LocalManager(m_store->app().jobs(), DiaryTables(m_store->db())).backup(made));
    QFile archive(made.backupInfo.backupZipPath);
    QVERIFY(archive.open(QIODevice::ReadOnly));
    m_apache->plantFile(ApacheWebDav::Auth::Basic, QStringLiteral("orvalen/2026-01-01-00-00-backup.zip"),
                        archive.readAll());
    NoteDao &notes = m_store->db().noteDao();
    notes.insert(Records::note(21, 21, QStringLiteral("留下"))).waitForFinished();
    m_store->hive().putWebDav(
        WebDavInfo{m_apache->url(ApacheWebDav::Auth::Basic), ApacheWebDav::user(), ApacheWebDav::password(), -1});
    CloudDialogUtil::setNextListPick(0);
    ConfirmDialogUtil::setNextAnswer(false);
    webdavCard()->restoreButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(MessageBar::lastMessage(), QStringLiteral("取消恢复"), 60000);
    // The question named what the archive holds and what it would replace.
    QVERIFY2(ConfirmDialogUtil::lastText().contains(QStringLiteral("将替换当前")),
             qPrintable(ConfirmDialogUtil::lastText()));
    QVERIFY(!m_store->app().jobs().isRunning());
    QCOMPARE(Records::idsOf(notes.getByTimeDesc().result()), QList<int64_t>{21});
}

void TestCloud::webdavRestore_beforeAnyBackup_saysSo()
{
    if (!startApache())
        QSKIP("apache2 is not installed");
    QDir(m_apache->storagePath(ApacheWebDav::Auth::Digest) + QStringLiteral("/orvalen")).removeRecursively();
    m_store->hive().putWebDav(
        WebDavInfo{m_apache->url(ApacheWebDav::Auth::Digest), ApacheWebDav::user(), ApacheWebDav::password(), -1});
    webdavCard()->refresh();
    webdavCard()->restoreButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(MessageBar::lastMessage(), QStringLiteral("还没有备份"), 30000);
    QVERIFY(!m_store->app().jobs().isRunning());
}

void TestCloud::webdavRestore_showsProgress_andCancelStopsIt()
{
    const QString name = QStringLiteral("2026-01-01-00-00-backup.zip");
    LocalHttpServer server;
    server.reply(QStringLiteral("/dav/orvalen/"),
                 {{207, "Multi-Status",
                   "<d:multistatus xmlns:d=\"DAV:\"><d:response><d:href>/dav/orvalen/</d:href><d:propstat><d:prop>"
                   "<d:resourcetype><d:collection/></d:resourcetype></d:prop><d:status>HTTP/1.1 200 OK</d:status>"
                   "</d:propstat></d:response><d:response><d:href>/dav/orvalen/" +
                       name.toUtf8() +
                       "</d:href><d:propstat><d:prop><d:resourcetype/><d:getcontentlength>100000"
                       "</d:getcontentlength></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat>"
                       "</d:response></d:multistatus>",
                   "application/xml"}});
    LocalHttpServer::Reply slow{200, "OK", QByteArray(100000, 'x'), "application/zip"};
    slow.trickleMs = 50; // a server that would take more than an hour
    server.reply(QStringLiteral("/dav/orvalen/") + name, {{200, "OK"}, slow});
    NoteDao &notes = m_store->db().noteDao();
    notes.insert(Records::note(31, 31, QStringLiteral("留下"))).waitForFinished();
    m_store->hive().putWebDav(
        WebDavInfo{server.url(QStringLiteral("/dav")), QStringLiteral("u"), QStringLiteral("p"), -1});
    webdavCard()->refresh();
    QVERIFY(!webdavCard()->cancelButton()->isVisible());
    QVERIFY(!webdavCard()->progressBar()->isVisible());

    CloudDialogUtil::setNextListPick(0);
    ConfirmDialogUtil::setNextAnswer(true);
    webdavCard()->restoreButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(server.requestsTo(QStringLiteral("/dav/orvalen/") + name).size(), 2, 30000);
    QTRY_VERIFY(webdavCard()->cancelButton()->isVisible());
    QVERIFY(webdavCard()->progressBar()->isVisible());
    QCOMPARE(webdavCard()->statusLabel()->text(), QStringLiteral("正在还原…"));
    webdavCard()->cancelButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(MessageBar::lastMessage(), QStringLiteral("还原失败：已取消"), 30000);
    QTRY_VERIFY(!m_store->app().jobs().isRunning());
    QVERIFY(!webdavCard()->cancelButton()->isVisible());
    QVERIFY(!webdavCard()->progressBar()->isVisible());
    QCOMPARE(Records::idsOf(notes.getByTimeDesc().result()), QList<int64_t>{31});
}

void TestCloud::webdavBackup_whileALocalJobRuns_isRefused()
{
    // The login sends nothing, so any usable address reaches the guard of the chains.
    m_store->hive().putWebDav(
        WebDavInfo{QStringLiteral("http://127.0.0.1:9/dav"), QStringLiteral("u"), QStringLiteral("p"), -1});
    QSemaphore gate;
    auto running = m_store->app().jobs().run(AssetItem{}, {std::make_shared<GateInterceptor>(&gate)});
    webdavCard()->backupButton()->click();
    QTRY_COMPARE(MessageBar::lastMessage(), QStringLiteral("备份失败：已有备份或恢复正在进行，请稍后再试"));
    gate.release();
    TestContext::await(running);
}

// The card "导入与导出" opens the export dialog; an export of 全部 writes every live note, one of a
// custom range without notes writes none, and the dialog says what it wrote in Chinese.
void TestCloud::exportCard_exportsTheChosenNotesAndTellsTheOutcome()
{
    m_store->addNote(QStringLiteral("第一篇"), 20, QStringLiteral("正文一"));
    m_store->addNote(QStringLiteral("第二篇"), 10, QStringLiteral("正文二"));
    m_store->addNote(QStringLiteral("回收站里"), 5, QString(), 1);
    auto *card = m_page->findChild<CloudExchangeCardWidget *>();
    QVERIFY(card);
    QCOMPARE(card->info().title, QStringLiteral("导入与导出"));
    auto *open = card->findChild<QPushButton *>(QStringLiteral("exchangeExport"));
    QVERIFY(open);
    open->click();
    auto *dialog = card->findChild<ExportDialog *>();
    QVERIFY(dialog);
    QCOMPARE(dialog->findChild<QComboBox *>(QStringLiteral("exportCategory"))->itemText(1), QStringLiteral("未分类"));

    const QString folder = outDir() + QStringLiteral("/日记");
    ExportDialog::setNextDestination(folder);
    dialog->findChild<QPushButton *>(QStringLiteral("exportStart"))->click();
    QTRY_VERIFY(!dialog->isRunning());
    QVERIFY2(dialog->resultText().startsWith(QStringLiteral("已导出 2 篇日记、0 张图片到 ")),
             qPrintable(dialog->resultText()));
    int files = 0;
    for (QDirIterator it(folder, {QStringLiteral("*.md")}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();
         it.next())
        ++files;
    QCOMPARE(files, 2);

    // A custom range before any note: nothing to export, still a page.
    dialog->findChild<QAbstractButton *>(QStringLiteral("exportRange3"))->click();
    QVERIFY(dialog->findChild<QDateEdit *>(QStringLiteral("exportFrom"))->isEnabled());
    dialog->findChild<QDateEdit *>(QStringLiteral("exportFrom"))->setDate(QDate(2001, 1, 1));
    dialog->findChild<QDateEdit *>(QStringLiteral("exportTo"))->setDate(QDate(2001, 1, 31));
    auto *format = dialog->findChild<QComboBox *>(QStringLiteral("exportFormat"));
    format->setCurrentIndex(1);
    QVERIFY(!dialog->findChild<QComboBox *>(QStringLiteral("exportPage"))->isEnabled()); // PDF only
    ExportDialog::setNextDestination(outDir() + QStringLiteral("/empty.html"));
    dialog->findChild<QPushButton *>(QStringLiteral("exportStart"))->click();
    QTRY_VERIFY(!dialog->isRunning());
    QVERIFY2(dialog->resultText().startsWith(QStringLiteral("已导出 0 篇日记")), qPrintable(dialog->resultText()));
    QCOMPARE(dialog->request().from, QDate(2001, 1, 1));
    QCOMPARE(dialog->request().format, ExportRequest::Format::Html);
    QVERIFY(QFile::exists(outDir() + QStringLiteral("/empty.html")));
}

QTEST_MAIN(TestCloud)
#include "tst_cloud.moc"
