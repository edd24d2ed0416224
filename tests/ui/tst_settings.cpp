// The settings page: the panel style and look switches, signing out, and the about view.
#include "AppInstanceFixture.h"
#include "ImageColours.h"

#include "controls/CircleBlackButton.h"
#include "controls/CircleButton.h"
#include "controls/IconButton.h"
#include "controls/LogoWidget.h"
#include "prefs/NoteHive.h"
#include "settings/AboutWidget.h"
#include "settings/SegmentSwitchWidget.h"
#include "settings/SettingWidget.h"
#include "settings/SettingWrapWidget.h"
#include "shell/HomeLeftExpandWidget.h"
#include "shell/HomeLeftShrinkWidget.h"
#include "shell/HomePage.h"
#include "shell/MainWindow.h"
#include "state/SettingProvider.h"
#include "state/UserProvider.h"
#include "store/AppDB.h"
#include "theme/Theme.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <memory>

// init() creates a fresh store and providers, and start() builds the window on them. restart()
// rebuilds providers and window but keeps the store, so a test can check what survives a relaunch.
class TestSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void panelSwitch_startsAtStoredStyle_appliesAndStoresChoice_data();
    void panelSwitch_startsAtStoredStyle_appliesAndStoresChoice();
    void logout_data();
    void logout();
    void about_replacesSettingsView_panelSettingsIconBringsItBack_data();
    void about_replacesSettingsView_panelSettingsIconBringsItBack();
    void aboutView_showsItsCardsAndPeople();
    void themeSwitch_appliesAtOnceAndSurvivesRestart_data();
    void themeSwitch_appliesAtOnceAndSurvivesRestart();
    void systemLook_isFollowedOnlyWhileChosen();
    void storedLookOutOfRange_readsAsLight();

private:
    // Starts the window as main() does: the stored look in force, then the window.
    void start();
    void restart();
    SettingWrapWidget *openSettings();
    SettingWidget *settingView();
    IconButton *panelSettingButton() const;
    void waitForStore();

    // Teardown order is set explicitly in cleanup(): window, then pending deletes, then the
    // store's worker queue, then user and settings, and finally the store.
    std::unique_ptr<AppInstanceFixture> m_store;
    std::unique_ptr<SettingProvider> m_settings;
    std::unique_ptr<UserProvider> m_user;
    std::unique_ptr<MainWindow> m_window;
};

namespace {
// Clicks the middle of one segment, so an index is chosen the way a user would choose it, through
// the widget's mouse handling.
void click(SegmentSwitchWidget *segments, int index)
{
    QTest::mouseClick(segments, Qt::LeftButton, {}, segments->segmentRect(index).center());
}

// The user has only a nickname, an id and a union id; every other field keeps its default.
UserInfo someone()
{
    UserInfo u;
    u.nickname = QStringLiteral("林间");
    u.userId = 42;
    u.unionId = QStringLiteral("union-42");
    return u;
}
} // namespace

void TestSettings::init()
{
    // Theme state is global and outlives each test, so every test starts with a light system
    // preference and light mode.
    Theme::setSystemPrefersDark(false);
    Theme::setMode(ThemeMode::Light);
    m_store = std::make_unique<AppInstanceFixture>();
    m_settings = std::make_unique<SettingProvider>(m_store->hive());
    m_user = std::make_unique<UserProvider>(m_store->hive());
}

void TestSettings::cleanup()
{
    // The window goes first because it holds the providers. Flushing deferred deletes and then
    // waiting for the store worker to finish means no widget or pending write outlives the store
    // it uses.
    m_window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(QTest::qWaitFor([this] { return m_store->db().worker().pending() == 0; }));
    m_user.reset();
    m_settings.reset();
    m_store.reset();
    // Light mode is restored so the next test does not inherit a dark palette.
    Theme::setMode(ThemeMode::Light);
}

void TestSettings::start()
{
    // The stored look is read and put in force before the window exists, so the window is first
    // drawn in it.
    m_settings->initThemeMode();
    Theme::setMode(ThemeMode(m_settings->getThemeMode()));
    m_window = std::make_unique<MainWindow>(m_store->ui(), m_settings.get(), m_user.get());
    m_window->show();
    HomePage *home = m_window->homePage();
    // QVERIFY inside a helper returns only from start(); the calling test keeps running after a
    // timeout here.
    QVERIFY(QTest::qWaitFor([home] { return home->isStyleLoaded(); }));
}

void TestSettings::restart()
{
    m_window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Waits for pending writes, so the new providers read what the old window stored.
    waitForStore();
    m_settings = std::make_unique<SettingProvider>(m_store->hive());
    m_user = std::make_unique<UserProvider>(m_store->hive());
    // Light is forced before start(), so any other look after the restart can come only from the
    // store.
    Theme::setMode(ThemeMode::Light);
    start();
}

SettingWrapWidget *TestSettings::openSettings()
{
    QTest::mouseClick(panelSettingButton(), Qt::LeftButton);
    // Returns null when the current page is not the settings page; callers wrap the call in
    // QVERIFY.
    return qobject_cast<SettingWrapWidget *>(m_window->homePage()->currentPage());
}

SettingWidget *TestSettings::settingView()
{
    auto *page = qobject_cast<SettingWrapWidget *>(m_window->homePage()->currentPage());
    // The wrap page shows either the settings view or the about view; in the latter case this
    // returns null.
    return page ? qobject_cast<SettingWidget *>(page->view()) : nullptr;
}

IconButton *TestSettings::panelSettingButton() const
{
    HomeLeftPanel *panel = m_window->homePage()->panel();
    // The panel is one of two widgets depending on the stored style. If it is not the wide one, it
    // is taken to be the narrow one.
    if (auto *wide = qobject_cast<HomeLeftExpandWidget *>(panel))
        return wide->settingButton();
    return static_cast<HomeLeftShrinkWidget *>(panel)->settingButton();
}

void TestSettings::waitForStore()
{
    QVERIFY(QTest::qWaitFor([this] { return m_store->db().worker().pending() == 0; }));
    QCoreApplication::processEvents();
}

void TestSettings::panelSwitch_startsAtStoredStyle_appliesAndStoresChoice_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("chosen");
    // 0 is the narrow panel and 1 the wide one, matching the label order checked below. The third
    // row picks the style that is already stored.
    QTest::addRow("narrow to wide") << 0 << 1;
    QTest::addRow("wide to narrow") << 1 << 0;
    QTest::addRow("wide chosen again") << 1 << 1;
}

void TestSettings::panelSwitch_startsAtStoredStyle_appliesAndStoresChoice()
{
    QFETCH(int, stored);
    QFETCH(int, chosen);
    m_store->hive().putSettingExpand(stored);
    start();
    QVERIFY(openSettings());
    SettingWidget *view = settingView();
    QVERIFY(view);
    QCOMPARE(view->panelSwitch()->current(), stored);
    QCOMPARE(view->panelSwitch()->labels(), QStringList({QStringLiteral("窄侧边栏"), QStringLiteral("宽侧边栏")}));

    click(view->panelSwitch(), chosen);
    QCOMPARE(view->panelSwitch()->current(), chosen);
    // The choice is stored at the moment of the click, with no separate save step.
    QCOMPARE(m_store->hive().getSettingExpand(), chosen);
    // The panel follows at once and the settings page stays.
    QCOMPARE(m_window->homePage()->panel()->isWide(), chosen == 1);
    QCOMPARE(m_window->homePage()->currentPageNumber(), PageId::Settings);
    QCOMPARE(settingView(), view);

    // After the relaunch, both the panel and the switch must show the stored choice.
    restart();
    QCOMPARE(m_window->homePage()->panel()->isWide(), chosen == 1);
    QVERIFY(openSettings());
    QCOMPARE(settingView()->panelSwitch()->current(), chosen);
}

void TestSettings::logout_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<int>("style");
    // Each of the two panel styles is run both signed out and signed in, because the two styles
    // rebuild the account control differently.
    QTest::addRow("nobody, narrow") << false << 0;
    QTest::addRow("nobody, wide") << false << 1;
    QTest::addRow("signed in, narrow") << true << 0;
    QTest::addRow("signed in, wide") << true << 1;
}

void TestSettings::logout()
{
    QFETCH(bool, signedIn);
    QFETCH(int, style);
    m_store->hive().putSettingExpand(style);
    if (signedIn)
        m_store->hive().putUser(someone());
    start();
    QVERIFY(openSettings());
    HomeLeftPanel *panel = m_window->homePage()->panel();
    // The look of the panel with nobody signed in, taken before the press when that is the case.
    const QImage before = panel->grab().toImage();

    // "退出登录" is offered only while someone is signed in; with nobody, pressing it changes nothing.
    QCOMPARE(settingView()->logoutButton()->isVisibleTo(settingView()), signedIn);
    QTest::mouseClick(settingView()->logoutButton(), Qt::LeftButton);
    // Whatever the starting state, the button is hidden after the click, and the user is cleared
    // in both the store and the provider.
    QVERIFY(!settingView()->logoutButton()->isVisibleTo(settingView()));
    QVERIFY(!m_store->hive().getUser().has_value());
    QVERIFY(!m_user->getUser().has_value());
    // Deferred deletes are flushed so the old account control is gone before the panel is asked
    // for the current one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The account control is the sign-in control again, without a restart.
    QWidget *account = panel->accountControl();
    QVERIFY(account);
    // The wide panel shows the sign-in control as a push button with text, and the narrow one as a
    // control with only a tooltip.
    if (style)
        QCOMPARE(qobject_cast<QPushButton *>(account)->text(), QStringLiteral("登录"));
    else
        QCOMPARE(account->toolTip(), QStringLiteral("登录"));
    // Once the rebuilt control has its place, the panel looks as before.
    if (!signedIn)
        QTRY_COMPARE(panel->grab().toImage(), before);
    QCOMPARE(m_window->homePage()->currentPageNumber(), PageId::Settings);
}

void TestSettings::about_replacesSettingsView_panelSettingsIconBringsItBack_data()
{
    QTest::addColumn<int>("style");
    QTest::addRow("narrow") << 0;
    QTest::addRow("wide") << 1;
}

void TestSettings::about_replacesSettingsView_panelSettingsIconBringsItBack()
{
    QFETCH(int, style);
    m_store->hive().putSettingExpand(style);
    start();
    SettingWrapWidget *page = openSettings();
    QVERIFY(page);
    // On this page, mode 1 is the settings view and mode 0 the about view.
    QCOMPARE(page->mode(), 1);
    CircleButton *about = settingView()->aboutButton();
    QCOMPARE(about->text(), QStringLiteral("关于我们"));
    // The icon path is given without the ":/" resource prefix.
    QCOMPARE(about->iconPath(), QStringLiteral("assets/images/ic_about_tips.svg"));

    QTest::mouseClick(about, Qt::LeftButton);
    // Choosing about keeps the same page object and only swaps its view.
    QCOMPARE(m_window->homePage()->currentPage(), page);
    QCOMPARE(page->mode(), 0);
    QVERIFY(qobject_cast<AboutWidget *>(page->view()));
    QTRY_VERIFY(page->view()->isVisible());

    // The panel's settings icon must bring back the settings view even while the settings page is
    // already current.
    QTest::mouseClick(panelSettingButton(), Qt::LeftButton);
    auto *again = qobject_cast<SettingWrapWidget *>(m_window->homePage()->currentPage());
    QVERIFY(again);
    QCOMPARE(again->mode(), 1);
    QVERIFY(settingView());
    QVERIFY(settingView()->isVisible());
}

void TestSettings::aboutView_showsItsCardsAndPeople()
{
    AboutWidget about;
    about.resize(1100, 900);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QCOMPARE(about.cards().size(), 3);
    QVERIFY(about.cards().at(0)->findChild<LogoWidget *>());
    QCOMPARE(AboutWidget::introduction().size(), 7);
    QCOMPARE(AboutWidget::introduction().join(QString()).count(QStringLiteral("「Orvalen」")), 2);
    QVERIFY(AboutWidget::introduction().last().contains(QStringLiteral("2022 年夏")));

    // Every portrait is a packaged picture, and every name is shown beside its portrait.
    QCOMPARE(AboutWidget::developers().size(), 5);
    QStringList names;
    for (const auto &dev : AboutWidget::developers()) {
        // Portrait paths are stored relative, so ":/" is added to look them up in the compiled
        // resources. Each developer entry holds a name as key and a pointer to a path as value.
        QVERIFY2(QFile::exists(QStringLiteral(":/") + *dev.value), qPrintable(*dev.value));
        names << dev.key;
    }
    QStringList roles;
    for (const FunctionInfo3 &role : AboutWidget::roles()) {
        QVERIFY2(QFile::exists(QStringLiteral(":/") + role.avatar), qPrintable(role.avatar));
        QVERIFY2(QFile::exists(QStringLiteral(":/") + role.icon), qPrintable(role.icon));
        names << role.name;
        roles << role.role;
    }
    // The role entries must appear in exactly this order.
    QCOMPARE(roles, QStringList({QStringLiteral("设计"), QStringLiteral("美术"), QStringLiteral("运营")}));
    QStringList shown;
    for (QLabel *label : about.findChildren<QLabel *>())
        shown << label->text();
    for (const QString &name : names)
        QVERIFY2(shown.contains(name), qPrintable(name));
    QStringList badges;
    for (CircleBlackButton *badge : about.findChildren<CircleBlackButton *>()) {
        badges << badge->text();
        QVERIFY(badge->width() >= 90);
        QVERIFY(badge->isVisible());
    }
    // Four badges in the order findChildren returns them: the developers' badge first, then the
    // three roles.
    QCOMPARE(badges, QStringList({QStringLiteral("开发"), QStringLiteral("设计"), QStringLiteral("美术"),
                                  QStringLiteral("运营")}));

    auto *thanks = about.findChild<QLabel *>(QStringLiteral("aboutThanks"));
    QVERIFY(thanks);
    // The thanks label joins the handles with single spaces. Each handle must be an "@" followed
    // by at least one character.
    QCOMPARE(thanks->text().split(QLatin1Char(' ')).size(), AboutWidget::thanks().size());
    for (const QString &handle : thanks->text().split(QLatin1Char(' ')))
        QVERIFY(handle.startsWith(QLatin1Char('@')) && handle.size() > 1);
}

void TestSettings::themeSwitch_appliesAtOnceAndSurvivesRestart_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("systemDark");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<bool>("night");
    // Looks are 0 light, 1 dark and 2 follow-system. The night column is the expected result; for
    // the system rows it matches the system preference set in the same row.
    QTest::addRow("light to dark") << 0 << false << 1 << true;
    QTest::addRow("dark to light") << 1 << false << 0 << false;
    QTest::addRow("light to system, system dark") << 0 << true << 2 << true;
    QTest::addRow("dark to system, system light") << 1 << false << 2 << false;
}

void TestSettings::themeSwitch_appliesAtOnceAndSurvivesRestart()
{
    QFETCH(int, stored);
    QFETCH(bool, systemDark);
    QFETCH(int, chosen);
    QFETCH(bool, night);
    m_store->hive().putSettingThemeMode(stored);
    Theme::setSystemPrefersDark(systemDark);
    start();
    // At start the palette follows the stored look. No row stores 2, so stored equal to 1 alone
    // means dark.
    QCOMPARE(Theme::palette().dark, stored == 1);
    QVERIFY(openSettings());
    QCOMPARE(settingView()->themeSwitch()->current(), stored);
    QCOMPARE(settingView()->themeSwitch()->labels(),
             QStringList({QStringLiteral("浅色"), QStringLiteral("深色"), QStringLiteral("跟随系统")}));

    click(settingView()->themeSwitch(), chosen);
    QCOMPARE(m_store->hive().getSettingThemeMode(), chosen);
    const Palette &expected = night ? Palette::night() : Palette::light();
    // Addresses are compared, so Theme::palette() must return one of the two shared palettes
    // themselves and not a copy.
    QCOMPARE(&Theme::palette(), &expected);
    // The page and the panel are drawn in the new colours at once; the settings view stays.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTRY_VERIFY(settingView() && settingView()->isVisible());
    QCOMPARE(settingView()->themeSwitch()->current(), chosen);
    QCOMPARE(dominantColour(settingView()), expected.pageBackground);
    QCOMPARE(dominantColour(m_window->homePage()->panel()), expected.card);

    restart();
    QCOMPARE(&Theme::palette(), &expected);
    QVERIFY(openSettings());
    QCOMPARE(settingView()->themeSwitch()->current(), chosen);
}

void TestSettings::systemLook_isFollowedOnlyWhileChosen()
{
    m_store->hive().putSettingThemeMode(int(ThemeMode::System));
    start();
    QVERIFY(openSettings());
    QCOMPARE(Theme::palette().dark, false);

    // With follow-system chosen, a change of system preference switches the palette at once.
    Theme::setSystemPrefersDark(true);
    QCOMPARE(Theme::palette().dark, true);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTRY_VERIFY(settingView() && settingView()->isVisible());
    QCOMPARE(dominantColour(settingView()), Palette::night().pageBackground);

    click(settingView()->themeSwitch(), int(ThemeMode::Light));
    QCOMPARE(Theme::palette().dark, false);
    // The preference is set false and then true, so a real change to dark reaches Theme; with
    // light chosen, the palette must still stay light.
    Theme::setSystemPrefersDark(false);
    Theme::setSystemPrefersDark(true);
    QCOMPARE(Theme::palette().dark, false);
}

void TestSettings::storedLookOutOfRange_readsAsLight()
{
    // 7 lies outside the looks 0 to 2. The provider must read it back as 0, and the palette must
    // be light.
    m_store->hive().putSettingThemeMode(7);
    start();
    QCOMPARE(m_settings->getThemeMode(), 0);
    QCOMPARE(Theme::palette().dark, false);
}

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
