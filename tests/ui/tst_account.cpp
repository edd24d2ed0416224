/*
 * Drives the sign-in flow against a local HTTP server. Environment variables point the service,
 * the QR page and the app id at that server, and a URL-launcher handler records every address the
 * app would open in a browser and takes the sign-in UUID from it. Check answers are queued per
 * test and registered on the server only once that UUID is known. Each test function gets a fresh
 * fixture, server and providers from init, and cleanup tears them down in reverse order after the
 * database worker has drained. The tests cover the login dialog, QR polling, the personal page,
 * signing out and the launch report.
 */
#include "AppInstanceFixture.h"
#include "LocalHttpServer.h"
#include "app/AppContext.h"

#include "account/CommonDialogUtil.h"
#include "account/LoginUtil.h"
#include "account/PersonalWidget.h"
#include "account/UrlLauncher.h"
#include "base/Clock.h"
#include "base/PlatformUtil.h"
#include "controls/IconButton.h"
#include "image/AppImageWidget.h"
#include "prefs/NoteHive.h"
#include "service/EncryptUtil.h"
#include "shell/HomeLeftPanel.h"
#include "shell/HomePage.h"
#include "shell/MainWindow.h"
#include "state/SettingProvider.h"
#include "state/UserProvider.h"
#include "store/AppDB.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// The launcher is sent here for the QR page; the sign-in test expects this address followed by the
// query the app builds.
const QString qrPage = QStringLiteral("https://qr.example/connect/qrconnect");
// Path prefix of the polling requests; the UUID taken from the opened URL completes it.
const QString checkPrefix = QStringLiteral("/api/wechat/check/");
// Fetched after a successful sign-in; its answer carries the service's WebDAV account.
const QString configPath = QStringLiteral("/api/cloudControllerV2/getCloudConfig");

// A full account answer with status 200. The data rows of the no-usable-account test show that
// dropping the nickname or giving userId as text makes such an answer unusable.
QByteArray accountJson(int64_t userId, const QString &nickname)
{
    const Json data = {{"avatarUrl", "https://img.example/a.png"},
                       {"userId", userId},
                       {"unionId", "union-1"},
                       {"registerTime", 1700000000000},
                       {"nickname", toStd(nickname)},
                       {"wxOpenId", "open-1"}};
    // The payload is wrapped in status and data, the same shape as every other answer in these
    // tests.
    return QByteArray::fromStdString(Json{{"status", 200}, {"data", data}}.dump());
}

// The narrow panel's account control shows the sign-in icon, the wide one a "登录" button.
bool isSignInControl(QWidget *control)
{
    // A control of neither type counts as not the sign-in control, so a signed-in control of
    // another kind reads as false.
    if (auto *button = qobject_cast<IconButton *>(control))
        return button->assetPath() == QStringLiteral("assets/images/ic_sign_in.svg");
    if (auto *button = qobject_cast<QPushButton *>(control))
        return button->text() == QStringLiteral("登录");
    return false;
}

} // namespace

// Signing in with the QR page, the personal page, signing out, and the launch report.
class TestAccount : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and before each of its data rows, so every row starts from a
    // new data folder and server.
    void init();
    void cleanup();

    void doLogin_withStoredAccount_showsNoDialogAndNoTimer();
    void choiceDialog_closedWithoutChoice_opensNoBrowser_data();
    void choiceDialog_closedWithoutChoice_opensNoBrowser();
    void choiceDialog_withoutService_saysNotConfigured();
    void signIn_answeredOnTheThirdCheck_data();
    void signIn_answeredOnTheThirdCheck();
    void successfulCheckWithoutUsableAccount_stopsPollingAndSignsNobodyIn_data();
    void successfulCheckWithoutUsableAccount_stopsPollingAndSignsNobodyIn();
    void panelGoingAway_cancelsItsPolling();
    void personalPage_showsAccountRegistered36HoursAgo();
    void signOut_whilePersonalPageNotShown_turnsControlBack_data();
    void signOut_whilePersonalPageNotShown_turnsControlBack();
    void launchReport_afterFirstFrame_sendsStoredDeviceId();

private:
    // Returns null if the style never settles, so callers QVERIFY the result.
    MainWindow *makeWindow(int style);
    // Registers `replies` for the check of the sign-in that the browser is sent to.
    void answerChecksWith(const QList<LocalHttpServer::Reply> &replies);

    // Recreated by init, so each test has its own data folder and database.
    std::unique_ptr<AppInstanceFixture> m_store;
    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<SettingProvider> m_settings;
    std::unique_ptr<UserProvider> m_user;
    std::unique_ptr<MainWindow> m_window;
    // Every URL the app asked the launcher to open, in order; empty means no browser was opened.
    QList<QUrl> m_opened;
    // Kept until the UUID is known, because the check path contains the UUID.
    QList<LocalHttpServer::Reply> m_checkReplies;
    // Sign-in UUID parsed from the last opened URL; stays empty when no URL holds one.
    QString m_uuid;
};

void TestAccount::init()
{
    m_store = std::make_unique<AppInstanceFixture>();
    m_server = std::make_unique<LocalHttpServer>();
    // The base ends in /api/, so the check, config and launch paths used below all resolve on the
    // local server.
    qputenv("ORVALEN_SERVICE_URL", m_server->url(QStringLiteral("/api/")).toUtf8());
    qputenv("ORVALEN_SERVICE_SIGN", "0123456789abcdef0123456789abcdef");
    qputenv("ORVALEN_WECHAT_APP_ID", "wx-test");
    qputenv("ORVALEN_WECHAT_QR_URL", qrPage.toUtf8());
    m_settings = std::make_unique<SettingProvider>(m_store->hive());
    m_user = std::make_unique<UserProvider>(m_store->hive());
    m_opened.clear();
    m_checkReplies.clear();
    m_uuid.clear();
    // Returning true reports the URL as opened without any browser running.
    UrlLauncher::setHandler([this](const QUrl &url) {
        m_opened.append(url);
        // The sign-in UUID is the last part of the address the browser is sent back to.
        const QString text = url.toString();
        // Worked example: for "...wechat/login/abc&response_type=code", the text after the 13
        // characters of "wechat/login/" up to the first '&' gives "abc".
        const qsizetype at = text.indexOf(QStringLiteral("wechat/login/"));
        if (at >= 0)
            m_uuid = text.mid(at + 13).section(QLatin1Char('&'), 0, 0);
        // Registered here rather than in answerChecksWith, since the check path is known only at
        // this point.
        if (!m_uuid.isEmpty() && !m_checkReplies.isEmpty())
            m_server->reply(checkPrefix + m_uuid, m_checkReplies);
        return true;
    });
}

void TestAccount::cleanup()
{
    // The window goes first and deferred deletes are flushed, so widgets deleted later are gone
    // while the providers and store still exist.
    m_window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Global hooks are cleared so one test's launcher, preset choice or fixed clock cannot carry
    // over into the next.
    UrlLauncher::setHandler({});
    CommonDialogUtil::setNextChoice(std::nullopt);
    Clock::reset();
    m_user.reset();
    m_settings.reset();
    // Waits until the database worker has no queued work before the fixture and its folder are
    // removed.
    QTRY_COMPARE(m_store->db().worker().pending(), 0);
    m_server.reset();
    m_store.reset();
}

MainWindow *TestAccount::makeWindow(int style)
{
    // Style 0 is the narrow panel, anything else the wide one; it is written before the window
    // exists and the wait below checks the panel matches it.
    m_store->hive().putSettingExpand(style);
    m_window = std::make_unique<MainWindow>(m_store->ui(), m_settings.get(), m_user.get());
    m_window->show();
    HomePage *home = m_window->homePage();
    if (!QTest::qWaitFor([&] { return home->isStyleLoaded() && home->panel()->isWide() == (style != 0); }))
        return nullptr;
    return m_window.get();
}

void TestAccount::answerChecksWith(const QList<LocalHttpServer::Reply> &replies)
{
    m_checkReplies = replies;
}

void TestAccount::doLogin_withStoredAccount_showsNoDialogAndNoTimer()
{
    // With a stored account, doLogin must report a null timer and neither show a dialog nor open a
    // browser.
    UserInfo account;
    account.userId = 9;
    m_store->hive().putUser(account);
    QWidget context;
    const int dialogs = CommonDialogUtil::shownCount();
    bool delivered = false;
    // A non-null pointer that is never dereferenced, so the comparison with nullptr below proves
    // the callback replaced it.
    QTimer *timer = reinterpret_cast<QTimer *>(1);
    bool done = false;
    LoginUtil::doLogin(
        m_store->app().network(), &context, m_user.get(), [&] { done = true; },
        [&](QTimer *t) {
            delivered = true;
            timer = t;
        });
    QVERIFY(QTest::qWaitFor([&] { return delivered; }));
    QCOMPARE(timer, nullptr);
    QCOMPARE(CommonDialogUtil::shownCount(), dialogs);
    QVERIFY(m_opened.isEmpty());
    // The finish callback stays uncalled when an account was already stored.
    QVERIFY(!done);
}

void TestAccount::choiceDialog_closedWithoutChoice_opensNoBrowser_data()
{
    // True shows the real dialog and rejects it; false presets an empty choice through
    // setNextChoice instead.
    QTest::addColumn<bool>("realDialog");
    QTest::addRow("dialog closed") << true;
    QTest::addRow("empty choice") << false;
}

void TestAccount::choiceDialog_closedWithoutChoice_opensNoBrowser()
{
    QFETCH(bool, realDialog);
    QWidget context;
    context.show();
    if (!realDialog)
        CommonDialogUtil::setNextChoice(QString());
    bool delivered = false;
    QTimer *timer = nullptr;
    LoginUtil::doLogin(
        m_store->app().network(), &context, m_user.get(), [] {},
        [&](QTimer *t) {
            delivered = true;
            timer = t;
        });
    if (realDialog) {
        QDialog *dialog = nullptr;
        QVERIFY(
            QTest::qWaitFor([&] { return (dialog = context.findChild<QDialog *>(QStringLiteral("LoginDialog"))); }));
        QVERIFY(dialog->findChild<IconButton *>(QStringLiteral("wechatButton")));
        QVERIFY(!dialog->findChild<QLabel *>(QStringLiteral("notConfiguredLabel")));
        // The configured dialog shows the WeChat button without the not-configured note and stays
        // at most 180 pixels high.
        QVERIFY(dialog->maximumHeight() <= 180);
        dialog->reject();
    }
    QVERIFY(QTest::qWaitFor([&] { return delivered; }));
    QCOMPARE(timer, nullptr);
    QVERIFY(m_opened.isEmpty());
    // No polling timer was left under the context widget.
    QCOMPARE(context.findChildren<QTimer *>().size(), 0);
}

void TestAccount::choiceDialog_withoutService_saysNotConfigured()
{
    // An empty service URL makes the dialog show the not-configured note instead of the WeChat
    // button.
    qputenv("ORVALEN_SERVICE_URL", "");
    QWidget context;
    context.show();
    bool delivered = false;
    QTimer *timer = nullptr;
    const auto started = [&](QTimer *t) {
        delivered = true;
        timer = t;
    };
    LoginUtil::doLogin(
        m_store->app().network(), &context, m_user.get(), [] {}, started);
    QDialog *dialog = nullptr;
    QVERIFY(QTest::qWaitFor([&] { return (dialog = context.findChild<QDialog *>(QStringLiteral("LoginDialog"))); }));
    auto *note = dialog->findChild<QLabel *>(QStringLiteral("notConfiguredLabel"));
    QVERIFY(note);
    // The window speaks Chinese; the missing setting is named only in the tooltip.
    QCOMPARE(note->text(), QStringLiteral("登录服务未配置"));
    QVERIFY2(note->toolTip().contains(QStringLiteral("ORVALEN_SERVICE_URL")), qPrintable(note->toolTip()));
    QVERIFY(!dialog->findChild<IconButton *>(QStringLiteral("wechatButton")));
    dialog->reject();
    QVERIFY(QTest::qWaitFor([&] { return delivered; }));
    QCOMPARE(timer, nullptr);

    // Even a choice made some other way starts nothing without the service.
    delivered = false;
    // A preset "wechat" choice skips the dialog, yet still yields a null timer, no opened URL and
    // no request to the server.
    CommonDialogUtil::setNextChoice(QStringLiteral("wechat"));
    LoginUtil::doLogin(
        m_store->app().network(), &context, m_user.get(), [] {}, started);
    QVERIFY(QTest::qWaitFor([&] { return delivered; }));
    QCOMPARE(timer, nullptr);
    QVERIFY(m_opened.isEmpty());
    QCOMPARE(m_server->requestCount(), 0);
}

void TestAccount::signIn_answeredOnTheThirdCheck_data()
{
    QTest::addColumn<int>("style");
    QTest::addRow("narrow panel") << 0;
    QTest::addRow("wide panel") << 1;
}

void TestAccount::signIn_answeredOnTheThirdCheck()
{
    QFETCH(int, style);
    // Leading and trailing spaces and non-ASCII characters check that unscrambling gives back the
    // exact text.
    const QString plain = QStringLiteral(" dav-密码 ");
    // Scrambled by XOR with the account name, then UTF-8 and Base64; the test expects plain back
    // from the stored WebDAV account.
    const QString scrambled =
        QString::fromLatin1(EncryptUtil::xorCode(plain, QStringLiteral("alice")).toUtf8().toBase64());
    // A newline comes before the scrambled password, yet the stored password must still equal
    // plain.
    m_server->reply(configPath, {LocalHttpServer::json(QByteArray::fromStdString(Json{
                                    {"status", 200},
                                    {"data",
                                     {{"url", "https://dav.example/dav/"},
                                      {"account", "alice"},
                                      {"password",
                                       toStd(QStringLiteral("\n") + scrambled)}}}}.dump()))});
    // Three check answers in order: a 401, a plain-text 500, then success; polling has to carry on
    // past the first two.
    answerChecksWith({LocalHttpServer::json(R"({"status": 401, "data": null})"),
                      LocalHttpServer::Reply{500, "Internal Server Error", {}, "text/plain"},
                      LocalHttpServer::json(accountJson(4021, QStringLiteral("阿橙")))});

    MainWindow *window = makeWindow(style);
    QVERIFY(window);
    HomePage *home = window->homePage();
    HomeLeftPanel *panel = home->panel();
    QVERIFY(isSignInControl(panel->accountControl()));
    // Counts sign-ins; a second success from checks still in flight would show as a second change.
    QSignalSpy userChanges(m_user.get(), &UserProvider::changed);
    // Preset so clicking the control goes straight to the WeChat flow.
    CommonDialogUtil::setNextChoice(QStringLiteral("wechat"));
    QTest::mouseClick(panel->accountControl(), Qt::LeftButton);

    QVERIFY(QTest::qWaitFor([&] { return panel->signInTimer() != nullptr; }));
    QCOMPARE(m_opened.size(), 1);
    QVERIFY(!QUuid::fromString(m_uuid).isNull());
    // The expected address lists appid, redirect_uri, response_type, scope and state in this order
    // and ends with a trailing '&'.
    QCOMPARE(m_opened.first().toString(QUrl::FullyEncoded),
             qrPage + QStringLiteral("?appid=wx-test&redirect_uri=") + m_server->url(QStringLiteral("/api/")) +
                 QStringLiteral("wechat/login/") + m_uuid +
                 QStringLiteral("&response_type=code&scope=snsapi_login&state=STATE&"));

    // A long wait, since the account only arrives on the third check.
    QVERIFY(QTest::qWaitFor([&] { return m_user->getUser().has_value(); }, 15000));
    // At least three requests; more may have reached the server before polling stopped.
    QVERIFY(m_server->requestsTo(checkPrefix + m_uuid).size() >= 3);
    QCOMPARE(m_user->getUser()->nickname, QStringLiteral("阿橙"));
    QCOMPARE(m_store->hive().getUser()->userId, 4021);
    // A successful sign-in switches home to the personal page with the new nickname.
    QCOMPARE(home->currentPageNumber(), PageId::Personal);
    auto *personal = qobject_cast<PersonalWidget *>(home->currentPage());
    QVERIFY(personal);
    QCOMPARE(personal->greetingText(), QStringLiteral("Hi，阿橙"));
    QVERIFY(!isSignInControl(panel->accountControl()));
    QVERIFY(QTest::qWaitFor([&] { return panel->signInTimer() == nullptr; }));

    // The WebDAV account of the service is stored, its password unscrambled.
    QVERIFY(QTest::qWaitFor([this] { return m_store->hive().getWebDav().has_value(); }));
    const WebDavInfo dav = *m_store->hive().getWebDav();
    QCOMPARE(dav.url, QStringLiteral("https://dav.example/dav/"));
    QCOMPARE(dav.username, QStringLiteral("alice"));
    QCOMPARE(dav.password, plain);
    // The config request carries the new userId as its query.
    QCOMPARE(m_server->requestsTo(configPath).first().query.toString(), QStringLiteral("userId=4021"));

    // Checks still in flight when the first success came are ignored: one sign-in only.
    QCOMPARE(userChanges.size(), 1);
    QCOMPARE(m_server->requestsTo(configPath).size(), 1);
}

void TestAccount::successfulCheckWithoutUsableAccount_stopsPollingAndSignsNobodyIn_data()
{
    // Each answer has status 200 but no usable account: no data, userId as text, or no nickname.
    QTest::addColumn<QByteArray>("answer");
    QTest::addRow("no data") << QByteArray(R"({"status": 200})");
    QTest::addRow("user id as text") << QByteArray(
        R"({"status": 200, "data": {"avatarUrl": "", "userId": "7", "unionId": "", "registerTime": 0,
                      "nickname": "n", "wxOpenId": ""}})");
    QTest::addRow("nickname missing") << QByteArray(
        R"({"status": 200, "data": {"avatarUrl": "", "userId": 7, "unionId": "", "registerTime": 0,
                      "wxOpenId": ""}})");
}

void TestAccount::successfulCheckWithoutUsableAccount_stopsPollingAndSignsNobodyIn()
{
    QFETCH(QByteArray, answer);
    answerChecksWith({LocalHttpServer::json(answer)});
    QWidget context;
    CommonDialogUtil::setNextChoice(QStringLiteral("wechat"));
    // A QPointer becomes null once the timer is deleted, which is how the end of polling is seen.
    QPointer<QTimer> timer;
    bool done = false;
    LoginUtil::doLogin(
        m_store->app().network(), &context, m_user.get(), [&] { done = true; }, [&](QTimer *t) { timer = t; });
    QVERIFY(QTest::qWaitFor([&] { return !timer.isNull(); }));
    // The first successful check ends the polling, whatever its payload.
    QVERIFY(QTest::qWaitFor([&] { return timer.isNull(); }, 15000));
    QVERIFY(!m_server->requestsTo(checkPrefix + m_uuid).isEmpty());
    QVERIFY(!done);
    QVERIFY(!m_user->getUser());
    QVERIFY(!m_store->hive().getUser());
    // No config fetch happens, since no account was taken.
    QVERIFY(m_server->requestsTo(configPath).isEmpty());
}

void TestAccount::panelGoingAway_cancelsItsPolling()
{
    // Checks are refused with 401, so no sign-in ends the polling.
    answerChecksWith({LocalHttpServer::json(R"({"status": 401})")});
    MainWindow *window = makeWindow(0);
    QVERIFY(window);
    HomeLeftPanel *narrow = window->homePage()->panel();
    CommonDialogUtil::setNextChoice(QStringLiteral("wechat"));
    QTest::mouseClick(narrow->accountControl(), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return narrow->signInTimer() != nullptr; }));
    QPointer<QTimer> timer = narrow->signInTimer();
    QVERIFY(timer->isActive());
    // Waits for a check to reach the server, so polling is live before the panel is replaced.
    QVERIFY(QTest::qWaitFor([&] { return !m_server->requestsTo(checkPrefix + m_uuid).isEmpty(); }, 15000));

    QPointer<HomeLeftPanel> old = narrow;
    // Switching to the wide style replaces the panel; the old narrow one is deleted.
    m_settings->setHomePanelExpand(1);
    QVERIFY(QTest::qWaitFor([&] { return old.isNull(); }));
    // The timer went away together with its panel, and nobody was signed in.
    QVERIFY(timer.isNull());
    QVERIFY(!m_user->getUser());
    // The new panel starts without a timer of its own.
    QCOMPARE(window->homePage()->panel()->signInTimer(), nullptr);
}

void TestAccount::personalPage_showsAccountRegistered36HoursAgo()
{
    const int64_t now = 1765800000000;
    Clock::setFixed(now);
    UserInfo account;
    account.userId = 42;
    account.nickname = QStringLiteral("阿橙");
    account.avatarUrl = QStringLiteral("https://img.example/a.png");
    // 36 hours is 1.5 days and the page shows 1, so whole days are rounded down.
    account.registerTime = now - 36LL * 3600 * 1000;
    m_user->setUser(account);

    PersonalWidget page(m_store->ui().images, m_user.get());
    QCOMPARE(page.greetingText(), QStringLiteral("Hi，阿橙"));
    QCOMPARE(page.daysText(), QStringLiteral("Orvalen已经陪伴你1天"));
    QCOMPARE(page.idText(), QStringLiteral("ID:42"));
    QCOMPARE(page.avatar()->path(), account.avatarUrl);
    QCOMPARE(page.avatar()->size(), QSize(84, 84));

    // The card follows the account.
    account.nickname = QStringLiteral("小林");
    account.userId = 43;
    // 3 days and 1 ms shows 3, the same rounding down.
    account.registerTime = now - 3LL * 86400000 - 1;
    m_user->setUser(account);
    QCOMPARE(page.greetingText(), QStringLiteral("Hi，小林"));
    QCOMPARE(page.daysText(), QStringLiteral("Orvalen已经陪伴你3天"));
    QCOMPARE(page.idText(), QStringLiteral("ID:43"));
}

void TestAccount::signOut_whilePersonalPageNotShown_turnsControlBack_data()
{
    QTest::addColumn<int>("style");
    QTest::addRow("narrow panel") << 0;
    QTest::addRow("wide panel") << 1;
}

void TestAccount::signOut_whilePersonalPageNotShown_turnsControlBack()
{
    QFETCH(int, style);
    UserInfo account;
    account.userId = 5;
    account.nickname = QStringLiteral("阿橙");
    m_store->hive().putUser(account);
    MainWindow *window = makeWindow(style);
    QVERIFY(window);
    HomePage *home = window->homePage();
    QVERIFY(!isSignInControl(home->panel()->accountControl()));
    // Leaves home on the statistics page, so the personal page is not current when signing out.
    home->getItemFunctions(PageId::Statistics);

    // Signing out through the provider also clears the stored account, as the hive check below
    // confirms.
    m_user->setUser(std::nullopt);
    QVERIFY(isSignInControl(home->panel()->accountControl()));
    // Home stays on the statistics page.
    QCOMPARE(home->currentPageNumber(), PageId::Statistics);
    QVERIFY(!m_store->hive().getUser());
}

void TestAccount::launchReport_afterFirstFrame_sendsStoredDeviceId()
{
    const QString path = QStringLiteral("/api/statistics/launch");
    m_server->reply(path, {LocalHttpServer::json(R"({"status": 200, "data": null})")});
    MainWindow *window = makeWindow(0);
    QVERIFY(window);
    // The report is sent once the window shows, without any click.
    QVERIFY(QTest::qWaitFor([&] { return !m_server->requestsTo(path).isEmpty(); }));
    const LocalHttpServer::Request report = m_server->requestsTo(path).first();
    // The device id sent must be the one stored in the hive.
    QCOMPARE(report.query.queryItemValue(QStringLiteral("deviceId")), m_store->hive().getDeviceId());
    QCOMPARE(report.query.queryItemValue(QStringLiteral("platform")), PlatformUtil::getPlatform());
    QCOMPARE(report.header("version"), QByteArray("962"));
    // Exactly one report per launch.
    QCOMPARE(m_server->requestsTo(path).size(), 1);
}

QTEST_MAIN(TestAccount)
#include "tst_account.moc"
