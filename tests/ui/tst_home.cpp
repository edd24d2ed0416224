/*
 * Tests the main window's home page. It covers which panel style shows (narrow
 * HomeLeftShrinkWidget or wide HomeLeftExpandWidget, picked from the hive's expand setting), which
 * page is current, which entry is highlighted, the first-run welcome note, timeline reloads, and
 * layout at the smallest and a 1000 x 700 window. init builds a fresh fixture plus setting and
 * user providers on its hive. makeWindow builds a MainWindow from them after deleting any earlier
 * one. Pages are reached through getItemFunctions, showPage, panel clicks and F1. waitForStore
 * lets the database worker drain so late loads land before checks.
 */
#include "AppInstanceFixture.h"
#include "WorkerHold.h"

#include "app/FirstRunNote.h"
#include "controls/IconButton.h"
#include "model/Note.h"
#include "notes/NoteListModel.h"
#include "notes/NoteListWidget.h"
#include "notes/TimelineWidget.h"
#include "prefs/NoteHive.h"
#include "shell/CornerRibbonWidget.h"
#include "shell/HomeLeftExpandWidget.h"
#include "shell/HomeLeftShrinkWidget.h"
#include "shell/HomeNavButton.h"
#include "shell/HomePage.h"
#include "shell/MainWindow.h"
#include "state/SettingProvider.h"
#include "state/UserProvider.h"
#include "store/AppDB.h"
#include "theme/Theme.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QtTest>

#include <memory>

// The home page: first start, the panel styles, the page switch and the timeline's reloads.
class TestHome : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void firstStart_showsNarrowPanelTimelineHighlightedAndOneWelcomeNote();
    void welcomeNote_hasTenLinesOf502CodeUnitsWithTheFeatureHeadings();
    void laterStart_addsNoSecondWelcomeNote();
    void storedWideStyle_replacesNarrowPanelAfterFirstFrame();
    void styleSwitch_keepsPageAndItsHighlight();
    void storedWideStyle_highlightsThePageOpenedAtStart_data();
    void storedWideStyle_highlightsThePageOpenedAtStart();
    void pageSwitch_byNumber_data();
    void pageSwitch_byNumber();
    void samePageAgain_keepsItWhileTimelineReloads();
    void panelEntries_openTheirPages_data();
    void panelEntries_openTheirPages();
    void highlight_followsThePageShownHoweverReached_data();
    void highlight_followsThePageShownHoweverReached();
    void lateTimelineLoad_doesNotPullUserBack();
    void timelineWhileLoading_saysNothingIsFound_never();
    void smallestWindow_nothingOverlaps_data();
    void smallestWindow_nothingOverlaps();
    void widePanel_windowOf1000By700_showsEveryControlWhole_data();
    void widePanel_windowOf1000By700_showsEveryControlWhole();

private:
    MainWindow *makeWindow();
    // The panel marks `shown` as the page shown: its entry alone is highlighted, or none for a page
    // without one.
    static void highlightsOnly(HomeLeftPanel *panel, PageId shown);
    TimelineWidget *timeline() const;
    void waitForStore();

    // cleanup resets these explicitly, window first and store last, since the window uses the
    // providers and both use the store.
    std::unique_ptr<AppInstanceFixture> m_store;
    std::unique_ptr<SettingProvider> m_settings;
    std::unique_ptr<UserProvider> m_user;
    std::unique_ptr<MainWindow> m_window;
};

void TestHome::init()
{
    m_store = std::make_unique<AppInstanceFixture>();
    // Both providers work on the fixture's hive, so a style put into the hive before makeWindow
    // decides the panel the window starts with.
    m_settings = std::make_unique<SettingProvider>(m_store->hive());
    m_user = std::make_unique<UserProvider>(m_store->hive());
}

void TestHome::cleanup()
{
    m_window.reset();
    // Runs deleteLater calls left by the window's widgets now, while the providers and store still
    // exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_user.reset();
    m_settings.reset();
    m_store.reset();
}

MainWindow *TestHome::makeWindow()
{
    // An earlier window in the same test is deleted, and its deferred deletions run, before the
    // new one is built on the same store.
    m_window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_window = std::make_unique<MainWindow>(m_store->ui(), m_settings.get(), m_user.get());
    return m_window.get();
}

TimelineWidget *TestHome::timeline() const
{
    // Null whenever the current page is not a TimelineWidget, so callers poll it with QTRY_VERIFY.
    return qobject_cast<TimelineWidget *>(m_window->homePage()->currentPage());
}

void TestHome::highlightsOnly(HomeLeftPanel *panel, PageId shown)
{
    // For a page without an entry, selectedEntry still equals that page while no button matches
    // it, so every button must be unselected.
    QCOMPARE(panel->selectedEntry(), shown);
    for (HomeNavButton *button : panel->entryButtons())
        QVERIFY2(button->isSelected() == (button->entry().page == shown), qPrintable(button->entry().title));
}

void TestHome::waitForStore()
{
    // Once the worker has no pending work, processing events delivers the results it posted to the
    // UI thread.
    QTRY_COMPARE(m_store->db().worker().pending(), 0);
    QCoreApplication::processEvents();
}

void TestHome::firstStart_showsNarrowPanelTimelineHighlightedAndOneWelcomeNote()
{
    MainWindow *window = makeWindow();
    window->show();
    HomePage *home = window->homePage();

    QVERIFY(qobject_cast<HomeLeftShrinkWidget *>(home->panel()));
    HomeNavButton *timelineEntry = home->panel()->entryButton(QStringLiteral("时光轴"));
    QVERIFY(timelineEntry);
    QVERIFY(timelineEntry->isSelected());
    // The selected entry's title uses the accent color and every other entry the secondary text
    // color.
    QCOMPARE(timelineEntry->titleColor(), Theme::palette().accent);
    for (HomeNavButton *other : home->panel()->entryButtons()) {
        if (other != timelineEntry) {
            QVERIFY(!other->isSelected());
            QCOMPARE(other->titleColor(), Theme::palette().secondaryText);
        }
    }

    // The first load is asynchronous; the welcome note is its only row and ends up selected.
    QTRY_VERIFY(timeline() && timeline()->noteList()->model()->rowCount() == 1);
    const Note shown = timeline()->noteList()->model()->noteAt(0);
    QCOMPARE(shown.title, QStringLiteral("Orvalen-功能说明"));
    QCOMPARE(timeline()->noteList()->selectedIndex(), 0);
    QCOMPARE(timeline()->selectedNote().id, shown.id);
    // The first-start flag is cleared and exactly one note is stored.
    QVERIFY(!m_store->hive().getFirst());
    QCOMPARE(m_store->allNotes().size(), 1);
}

void TestHome::welcomeNote_hasTenLinesOf502CodeUnitsWithTheFeatureHeadings()
{
    const Note note = FirstRunNote::build();
    QCOMPARE(note.title, QStringLiteral("Orvalen-功能说明"));
    // QString size counts UTF-16 code units, newlines included.
    QCOMPARE(note.content.size(), 502);
    const QStringList lines = note.content.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 10);
    QVERIFY(lines.first().startsWith(QStringLiteral("这是一个非常小巧的日记 APP")));
    for (int i = 1; i < lines.size(); ++i) {
        // Each line after the first is indented by exactly six spaces: it starts with six but not
        // seven.
        QVERIFY2(lines.at(i).startsWith(QStringLiteral("      ")) && !lines.at(i).startsWith(QStringLiteral("       ")),
                 qPrintable(lines.at(i)));
    }
    const QStringList headings{"「云同步」",     "「LaTex」", "「MD 工具栏」", "「输入工具栏」",
                               "「天气与地址」", "「日历」",  "「教程中心」"};
    for (int i = 0; i < headings.size(); ++i)
        QVERIFY2(lines.at(i + 1).startsWith(QStringLiteral("      **") + headings.at(i) + QStringLiteral("**")),
                 qPrintable(lines.at(i + 1)));
    for (const char *name : {"「回收站」", "「分类」", "「夜间模式」"})
        QVERIFY(lines.at(8).contains(QString::fromUtf8(name)));
    // It promises only what this version does.
    QVERIFY(!note.content.contains(QStringLiteral("OneDrive")));
    QVERIFY(!note.content.contains(QStringLiteral("多主题")));
    QCOMPARE(note.mood, QStringLiteral("MOOD_HAPPY"));
    QCOMPARE(note.moodLevel, QStringLiteral("LOW"));
    QCOMPARE(note.weather, 1);
    QCOMPARE(note.categoryId, int64_t(-1));
}

void TestHome::laterStart_addsNoSecondWelcomeNote()
{
    makeWindow()->show();
    QTRY_VERIFY(timeline() && timeline()->noteList()->model()->rowCount() == 1);

    // The user deletes it; neither a new window nor a reload brings it back.
    m_store->db().noteDao().remove(timeline()->noteList()->model()->noteAt(0).id).waitForFinished();
    MainWindow *second = makeWindow();
    second->show();
    waitForStore();
    QTRY_VERIFY(timeline());
    QCOMPARE(m_store->allNotes().size(), 0);
    QCOMPARE(timeline()->noteList()->model()->rowCount(), 0);
    // The empty-list label shows for an empty store.
    QVERIFY(!timeline()->noteList()->emptyLabel()->isHidden());
}

void TestHome::storedWideStyle_replacesNarrowPanelAfterFirstFrame()
{
    // The wide style is stored before the window exists.
    m_store->hive().putSettingExpand(1);
    MainWindow *window = makeWindow();
    window->show();
    // The first frame still has the narrow panel; the stored style follows right after.
    QVERIFY(qobject_cast<HomeLeftShrinkWidget *>(window->homePage()->panel()));
    QVERIFY(!window->homePage()->isStyleLoaded());
    QTRY_VERIFY(qobject_cast<HomeLeftExpandWidget *>(window->homePage()->panel()));
    // The wide panel is 264 pixels wide and keeps the timeline highlighted.
    QCOMPARE(window->homePage()->panel()->width(), 264);
    QCOMPARE(window->homePage()->panel()->selectedEntry(), PageId::Timeline);
    auto *wide = static_cast<HomeLeftExpandWidget *>(window->homePage()->panel());
    QCOMPARE(wide->versionText(), QCoreApplication::applicationVersion());
    QVERIFY(wide->accountControl() && qobject_cast<QPushButton *>(wide->accountControl()));
    QCOMPARE(static_cast<QPushButton *>(wide->accountControl())->text(), QStringLiteral("登录"));
}

void TestHome::styleSwitch_keepsPageAndItsHighlight()
{
    MainWindow *window = makeWindow();
    window->show();
    HomePage *home = window->homePage();
    QTRY_VERIFY(home->isStyleLoaded());
    // Waiting for the stored style first makes the click land on the panel that stays.
    home->panel()->entryButton(QStringLiteral("统计"))->click();
    QCOMPARE(home->currentPageNumber(), PageId::Statistics);
    QWidget *statistics = home->currentPage();
    QCOMPARE(home->panel()->selectedEntry(), PageId::Statistics);

    // Changing the style through the settings provider swaps the panel at once. The same page
    // widget stays current, its highlight carries over to the new panel, and the style is written
    // to the hive.
    m_settings->setHomePanelExpand(1);
    QVERIFY(qobject_cast<HomeLeftExpandWidget *>(home->panel()));
    QCOMPARE(home->currentPage(), statistics);
    QCOMPARE(home->panel()->selectedEntry(), PageId::Statistics);
    QVERIFY(home->panel()->entryButton(QStringLiteral("统计"))->isSelected());
    QVERIFY(!home->panel()->entryButton(QStringLiteral("时光轴"))->isSelected());
    QCOMPARE(m_store->hive().getSettingExpand(), 1);

    // On the settings page, which has no entry, the new panel highlights none either.
    home->getItemFunctions(PageId::Settings);
    m_settings->setHomePanelExpand(0);
    QVERIFY(qobject_cast<HomeLeftShrinkWidget *>(home->panel()));
    QCOMPARE(home->currentPageNumber(), PageId::Settings);
    highlightsOnly(home->panel(), PageId::Settings);
}

void TestHome::storedWideStyle_highlightsThePageOpenedAtStart_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("highlighted");
    // Page 5 has no entry, so selectedEntry reports 5 while no button is highlighted.
    QTest::addRow("2 categories") << 2 << 2;
    QTest::addRow("3 cloud") << 3 << 3;
    QTest::addRow("4 trash") << 4 << 4;
    QTest::addRow("8 statistics") << 8 << 8;
    QTest::addRow("5 settings: no entry") << 5 << 5;
}

void TestHome::storedWideStyle_highlightsThePageOpenedAtStart()
{
    QFETCH(int, page);
    QFETCH(int, highlighted);
    // As "--page N" does: the page is opened at once, the wide panel comes after the first frame.
    m_store->hive().putSettingExpand(1);
    MainWindow *window = makeWindow();
    window->show();
    // showPage right after show opens the page before the wide panel arrives, and the wide panel
    // must still highlight it.
    window->showPage(PageId(page));
    HomePage *home = window->homePage();
    QTRY_VERIFY(qobject_cast<HomeLeftExpandWidget *>(home->panel()));
    waitForStore();
    QCOMPARE(home->currentPageNumber(), PageId(page));
    QCOMPARE(home->panel()->selectedEntry(), PageId(highlighted));
    for (HomeNavButton *button : home->panel()->entryButtons())
        QCOMPARE(button->isSelected(), button->entry().page == PageId(highlighted));
}

void TestHome::pageSwitch_byNumber_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("className");
    QTest::addRow("1 timeline") << 1 << "TimelineWidget";
    QTest::addRow("2 categories") << 2 << "CategoryRouterWidget";
    QTest::addRow("3 cloud") << 3 << "CloudWidget";
    QTest::addRow("4 trash") << 4 << "TrashWidget";
    QTest::addRow("5 settings") << 5 << "SettingWrapWidget";
    QTest::addRow("6 feedback") << 6 << "FeedbackWidget";
    QTest::addRow("7 personal") << 7 << "PersonalWidget";
    QTest::addRow("8 statistics") << 8 << "StatisticsWidget";
    QTest::addRow("9 tutorials") << 9 << "TutorialWidget";
}

void TestHome::pageSwitch_byNumber()
{
    QFETCH(int, page);
    QFETCH(QString, className);
    MainWindow *window = makeWindow();
    window->show();
    waitForStore();
    HomePage *home = window->homePage();
    // The timeline is already current after start, so page 1 is reached from the cloud page to
    // make a real switch.
    home->getItemFunctions(page == 1 ? PageId::Cloud : PageId(page));
    if (page == 1)
        home->getItemFunctions(PageId::Timeline);
    QCOMPARE(QString::fromLatin1(home->currentPage()->metaObject()->className()), className);
    QCOMPARE(int(home->currentPageNumber()), page);
    QVERIFY(home->currentPage()->isVisible());

    // Numbers outside 1 to 9 keep the page.
    QWidget *shown = home->currentPage();
    // Numbers outside 1 to 9 are ignored and the current page stays.
    home->getItemFunctions(PageId(0));
    home->getItemFunctions(PageId(10));
    QCOMPARE(home->currentPage(), shown);
    // Loads started by the switch finish before cleanup tears the store down.
    waitForStore();
}

void TestHome::samePageAgain_keepsItWhileTimelineReloads()
{
    MainWindow *window = makeWindow();
    window->show();
    HomePage *home = window->homePage();
    QTRY_VERIFY(timeline() && timeline()->noteList()->model()->rowCount() == 1);

    home->getItemFunctions(PageId::Cloud);
    QWidget *cloud = home->currentPage();
    // Asking again for the page already shown keeps the same widget.
    home->getItemFunctions(PageId::Cloud);
    QCOMPARE(home->currentPage(), cloud);

    // "时光轴" on the timeline reloads it: a note stored meanwhile shows up.
    home->getItemFunctions(PageId::Timeline);
    m_store->addNote(QStringLiteral("后来写的"), 0);
    // A second request for the timeline while it is shown reloads it, so the note added meanwhile
    // makes two rows.
    home->getItemFunctions(PageId::Timeline);
    QTRY_VERIFY(timeline() && timeline()->noteList()->model()->rowCount() == 2);
}

void TestHome::panelEntries_openTheirPages_data()
{
    QTest::addColumn<int>("style");
    QTest::addRow("narrow") << 0;
    QTest::addRow("wide") << 1;
}

void TestHome::panelEntries_openTheirPages()
{
    QFETCH(int, style);
    m_store->hive().putSettingExpand(style);
    MainWindow *window = makeWindow();
    window->show();
    HomePage *home = window->homePage();
    QTRY_VERIFY(home->isStyleLoaded());
    HomeLeftPanel *panel = home->panel();
    // isWide matches the stored style once the style has loaded.
    QCOMPARE(panel->isWide(), style != 0);

    const QList<std::pair<QString, int>> entries{{"分类", 2}, {"统计", 8}, {"云同步", 3}, {"回收站", 4}, {"时光轴", 1}};
    for (const auto &[title, page] : entries) {
        HomeNavButton *button = panel->entryButton(title);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        // Each click makes that page current and highlights its entry on the same panel.
        QCOMPARE(int(home->currentPageNumber()), page);
        QCOMPARE(int(panel->selectedEntry()), page);
        QVERIFY(button->isSelected());
    }

    // The foot icons and the signed-in account control open settings, feedback and the personal
    // page, which have no entry: none is highlighted.
    IconButton *setting = style ? static_cast<HomeLeftExpandWidget *>(panel)->settingButton()
                                : static_cast<HomeLeftShrinkWidget *>(panel)->settingButton();
    IconButton *feedback = style ? static_cast<HomeLeftExpandWidget *>(panel)->feedbackButton()
                                 : static_cast<HomeLeftShrinkWidget *>(panel)->feedbackButton();
    QTest::mouseClick(setting, Qt::LeftButton);
    QCOMPARE(home->currentPageNumber(), PageId::Settings);
    highlightsOnly(panel, PageId::Settings);
    QTest::mouseClick(feedback, Qt::LeftButton);
    QCOMPARE(home->currentPageNumber(), PageId::Feedback);
    highlightsOnly(panel, PageId::Feedback);
    UserInfo account;
    account.userId = 7;
    account.nickname = QStringLiteral("阿橙");
    // With a signed-in user, the account control opens the personal page.
    m_user->setUser(account);
    QTest::mouseClick(panel->accountControl(), Qt::LeftButton);
    QCOMPARE(home->currentPageNumber(), PageId::Personal);
    highlightsOnly(panel, PageId::Personal);
    waitForStore();
}

void TestHome::highlight_followsThePageShownHoweverReached_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("shown");
    // Every way runs in both styles; the rows after the loop run with the wide panel only.
    for (int style : {0, 1}) {
        const char *name = style ? "wide" : "narrow";
        QTest::addRow("%s: entry 分类", name) << style << "entry 分类" << int(PageId::Categories);
        QTest::addRow("%s: settings icon", name) << style << "settings icon" << int(PageId::Settings);
        QTest::addRow("%s: feedback icon", name) << style << "feedback icon" << int(PageId::Feedback);
        QTest::addRow("%s: help icon", name) << style << "help icon" << int(PageId::Tutorial);
        QTest::addRow("%s: account control", name) << style << "account control" << int(PageId::Personal);
    }
    QTest::addRow("F1") << 1 << "F1" << int(PageId::Tutorial);
    QTest::addRow("command line: trash") << 1 << "page 4" << int(PageId::Trash);
    QTest::addRow("command line: tutorials") << 1 << "page 9" << int(PageId::Tutorial);
    QTest::addRow("settings, then 时光轴 by number") << 1 << "settings then page 1" << int(PageId::Timeline);
    QTest::addRow("settings, then the other panel style") << 1 << "settings then restyle" << int(PageId::Settings);
}

// Whichever way a page is reached, the panel highlights its entry, and none for a page without one;
// the way starts from "统计", so a highlight left behind shows.
void TestHome::highlight_followsThePageShownHoweverReached()
{
    QFETCH(int, style);
    QFETCH(QString, way);
    QFETCH(int, shown);
    m_store->hive().putSettingExpand(style);
    MainWindow *window = makeWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    HomePage *home = window->homePage();
    QTRY_VERIFY(home->isStyleLoaded() && home->panel()->isWide() == (style != 0));
    waitForStore();
    home->panel()->entryButton(QStringLiteral("统计"))->click();
    highlightsOnly(home->panel(), PageId::Statistics);

    // The panel from the start is kept here. For the restyle way it is replaced, which is why the
    // checks at the end ask home for the panel again.
    HomeLeftPanel *panel = home->panel();
    // Picks the foot icon from whichever panel class is current, tested with qobject_cast.
    const auto footIcon = [panel](bool settings) -> IconButton * {
        if (auto *wide = qobject_cast<HomeLeftExpandWidget *>(panel))
            return settings ? wide->settingButton() : wide->feedbackButton();
        auto *narrow = static_cast<HomeLeftShrinkWidget *>(panel);
        return settings ? narrow->settingButton() : narrow->feedbackButton();
    };
    if (way == QStringLiteral("entry 分类")) {
        QTest::mouseClick(panel->entryButton(QStringLiteral("分类")), Qt::LeftButton);
    } else if (way == QLatin1String("settings icon")) {
        QTest::mouseClick(footIcon(true), Qt::LeftButton);
    } else if (way == QLatin1String("feedback icon")) {
        QTest::mouseClick(footIcon(false), Qt::LeftButton);
    } else if (way == QLatin1String("help icon")) {
        QTRY_VERIFY(panel->helpButton()->isVisible());
        QTest::mouseClick(panel->helpButton(), Qt::LeftButton);
    } else if (way == QLatin1String("account control")) {
        UserInfo account;
        account.userId = 7;
        account.nickname = QStringLiteral("阿橙");
        m_user->setUser(account);
        QTest::mouseClick(panel->accountControl(), Qt::LeftButton);
    } else if (way == QLatin1String("F1")) {
        // The F1 key is sent to the window, which must be active to receive it.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_F1);
    } else if (way.startsWith(QLatin1String("page "))) {
        // The number after "page " picks the page, as a command line would.
        window->showPage(PageId(way.mid(5).toInt()));
    } else if (way == QLatin1String("settings then page 1")) {
        QTest::mouseClick(footIcon(true), Qt::LeftButton);
        window->showPage(PageId::Timeline);
    } else if (way == QLatin1String("settings then restyle")) {
        QTest::mouseClick(footIcon(true), Qt::LeftButton);
        m_settings->setHomePanelExpand(style ? 0 : 1);
        // Changing the style replaces the panel object.
        QVERIFY(home->panel() != panel);
    } else {
        QFAIL(qPrintable(QStringLiteral("unknown way ") + way));
    }
    QCOMPARE(int(home->currentPageNumber()), shown);
    highlightsOnly(home->panel(), PageId(shown));
    waitForStore();
}

void TestHome::lateTimelineLoad_doesNotPullUserBack()
{
    // Fifty stored notes plus the welcome note make the 51 the load must reach.
    for (int i = 0; i < 50; ++i)
        m_store->addNote(QStringLiteral("日记 %1").arg(i), i);
    MainWindow *window = makeWindow();
    window->show();
    HomePage *home = window->homePage();
    // The user picks "分类" while the first load is still on its way.
    home->panel()->entryButton(QStringLiteral("分类"))->click();
    QCOMPARE(home->currentPageNumber(), PageId::Categories);
    QTRY_COMPARE(home->allNoteListWrap().noteList.size(), 51);
    waitForStore();
    // The late load fills the list without switching back to the timeline.
    QCOMPARE(home->currentPageNumber(), PageId::Categories);
    QCOMPARE(QString::fromLatin1(home->currentPage()->metaObject()->className()),
             QStringLiteral("CategoryRouterWidget"));

    // The same when a reload from "时光轴" is overtaken by another choice.
    home->getItemFunctions(PageId::Timeline);
    home->getItemFunctions(PageId::Trash);
    waitForStore();
    QCOMPARE(home->currentPageNumber(), PageId::Trash);
    QCOMPARE(QString::fromLatin1(home->currentPage()->metaObject()->className()), QStringLiteral("TrashWidget"));
}

void TestHome::smallestWindow_nothingOverlaps_data()
{
    QTest::addColumn<int>("style");
    QTest::addRow("narrow") << 0;
    QTest::addRow("wide") << 1;
}

void TestHome::smallestWindow_nothingOverlaps()
{
    QFETCH(int, style);
    m_store->hive().putSettingExpand(style);
    MainWindow *window = makeWindow();
    window->show();
    HomePage *home = window->homePage();
    QTRY_VERIFY(home->isStyleLoaded() && home->panel()->isWide() == (style != 0));
    QTRY_VERIFY(timeline() && timeline()->noteList()->model()->rowCount() == 1);
    // The window cannot shrink below its minimum size, so asking for 1 x 1 yields the minimum.
    window->resize(1, 1);
    QTRY_COMPARE(window->size(), window->minimumSize());
    QCoreApplication::processEvents();
    // Gives a widget's rectangle in window coordinates, so widgets under different parents can be
    // compared.
    const auto inWindow = [window](const QWidget *w) { return QRect(w->mapTo(window, QPoint(0, 0)), w->size()); };

    // The account control keeps a gap below the last entry.
    const QRect trash = inWindow(home->panel()->entryButton(QStringLiteral("回收站")));
    const QRect account = inWindow(home->panel()->accountControl());
    // The account control must start more than 16 pixels below the bottom of the 回收站 entry.
    QVERIFY2(trash.bottom() + 16 < account.top(),
             qPrintable(QStringLiteral("回收站 ends at %1, the account control starts at %2")
                            .arg(trash.bottom())
                            .arg(account.top())));

    // The corner ribbon stays clear of the editor's date.
    auto *date = timeline()->findChild<QLabel *>(QStringLiteral("dateLabel"));
    // The date must be shown and filled for the overlap check to mean anything.
    QVERIFY(date && date->isVisible() && !date->text().isEmpty());
    auto *ribbon = window->findChild<CornerRibbonWidget *>();
    QVERIFY(ribbon && ribbon->isVisible());
    QVERIFY2(!inWindow(date).intersects(ribbon->geometry()),
             qPrintable(QStringLiteral("date ends at x %1, the ribbon starts at x %2 (window %3 wide)")
                            .arg(inWindow(date).right())
                            .arg(ribbon->x())
                            .arg(window->width())));
    waitForStore();
}

void TestHome::widePanel_windowOf1000By700_showsEveryControlWhole_data()
{
    QTest::addColumn<int>("page");
    // One row per page in PageTable, named by its number and word.
    for (const PageEntry &entry : PageTable::pages())
        QTest::addRow("%d %s", int(entry.id), qPrintable(entry.word)) << int(entry.id);
}

// Every page fits a 1000 x 700 window beside the wide panel: no button, field or label is cut by
// the window's edge or by the widget that holds it.
void TestHome::widePanel_windowOf1000By700_showsEveryControlWhole()
{
    QFETCH(int, page);
    m_store->hive().putSettingExpand(1);
    MainWindow *window = makeWindow();
    window->show();
    HomePage *home = window->homePage();
    QTRY_VERIFY(home->isStyleLoaded() && home->panel()->isWide());
    QTRY_VERIFY(timeline() && timeline()->noteList()->model()->rowCount() == 1);
    window->showPage(PageId(page));
    // Waiting first lets the page's load finish before the resize lays it out.
    waitForStore();
    window->resize(1000, 700);
    QTRY_COMPARE(window->size(), QSize(1000, 700));
    QCoreApplication::processEvents();
    // A minimum width or size hint above 1000 would keep the window from reaching the size being
    // checked.
    QVERIFY2(window->minimumWidth() <= 1000, qPrintable(QString::number(window->minimumWidth())));
    QVERIFY2(window->minimumSizeHint().width() <= 1000, qPrintable(QString::number(window->minimumSizeHint().width())));

    const QRect whole = window->rect();
    // Every descendant of the home page, panel and page widgets alike.
    const QList<QWidget *> controls = home->findChildren<QWidget *>();
    for (QWidget *control : controls) {
        const bool interactive = qobject_cast<QAbstractButton *>(control) || qobject_cast<QLabel *>(control) ||
                                 qobject_cast<QLineEdit *>(control);
        // Only visible buttons, labels and line edits belonging to this window are checked;
        // widgets in other top-level windows are skipped.
        if (!interactive || !control->isVisible() || control->window() != window)
            continue;
        const QRect own(control->mapTo(window, QPoint(0, 0)), control->size());
        const QWidget *holder = control->parentWidget();
        // The widget's parent, whose bounds the widget must also stay within.
        const QRect held(holder->mapTo(window, QPoint(0, 0)), holder->size());
        // A page that scrolls up and down shows the rest when scrolled: there only the width counts.
        bool cut = !whole.contains(own) || !held.contains(own);
        // The nearest ancestor scroll area whose vertical bar is not always off decides the
        // result. Inside it, a control is cut only if it crosses the viewport's left or right edge
        // or leaves its parent's bounds.
        for (QWidget *up = control->parentWidget(); up; up = up->parentWidget()) {
            auto *scroll = qobject_cast<QScrollArea *>(up);
            if (!scroll || scroll->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
                continue;
            const QRect view(scroll->viewport()->mapTo(window, QPoint(0, 0)), scroll->viewport()->size());
            cut = own.left() < view.left() || own.right() > view.right() || !held.contains(own);
            break;
        }
        QVERIFY2(!cut,
                 qPrintable(QStringLiteral("%1 \"%2\" at %3,%4 %5x%6 is cut")
                                .arg(QString::fromLatin1(control->metaObject()->className()), control->objectName())
                                .arg(own.x())
                                .arg(own.y())
                                .arg(own.width())
                                .arg(own.height())));
    }
}

QTEST_MAIN(TestHome)
#include "tst_home.moc"

// Until the first load arrives the timeline shows a blank list, not "没有找到日记".
void TestHome::timelineWhileLoading_saysNothingIsFound_never()
{
    // While the store's worker is held, the first load cannot arrive, and the list reports it is
    // still loading.
    WorkerHold hold(m_store->db());
    MainWindow *window = makeWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(timeline());
    QVERIFY(timeline()->noteList()->isLoading());
    // The empty label stays hidden for as long as the load is pending.
    QVERIFY(!timeline()->noteList()->emptyLabel()->isVisible());
    // Releasing the hold lets the load deliver the welcome note; the label stays hidden because a
    // row arrived.
    hold.release();
    QTRY_VERIFY(timeline() && timeline()->noteList()->model()->rowCount() == 1);
    QVERIFY(!timeline()->noteList()->isLoading());
    QVERIFY(!timeline()->noteList()->emptyLabel()->isVisible());
}
