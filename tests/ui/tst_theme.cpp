// The theme: a second palette recolours the pages without touching a widget's code.
#include "AppInstanceFixture.h"
#include "ImageColours.h"

#include "image/AppImageWidget.h"
#include "notes/NoteListModel.h"
#include "notes/NoteListWidget.h"
#include "notes/TimelineWidget.h"
#include "settings/SettingWidget.h"
#include "settings/SettingWrapWidget.h"
#include "shell/HomeLeftPanel.h"
#include "shell/HomePage.h"
#include "shell/MainWindow.h"
#include "state/SettingProvider.h"
#include "state/UserProvider.h"
#include "store/AppDB.h"
#include "theme/IconUtil.h"
#include "theme/Theme.h"

#include <QLabel>
#include <QListView>
#include <QtTest>

#include <memory>

// Qt Test runs each private slot below as a test function. A slot ending in _data fills the rows
// of the function with the same name, and cleanup runs after every function, once per data row.
class TestTheme : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void nightPalette_beforeHomePage_recoloursPageCardAndPanel();
    void everyPage_hasNoBackgroundOfTheOtherLook_data();
    void everyPage_hasNoBackgroundOfTheOtherLook();
    void icons_areRecolouredFromTheSameSvg_data();
    void icons_areRecolouredFromTheSameSvg();
};

// Runs after each test function and each of its data rows, so a night look chosen by one row does
// not carry over to the next.
void TestTheme::cleanup()
{
    Theme::setMode(ThemeMode::Light);
}

void TestTheme::nightPalette_beforeHomePage_recoloursPageCardAndPanel()
{
    // Both colours must first differ between the two palettes; otherwise the screen checks below
    // could pass with the light colours still applied.
    const Palette &night = Palette::night();
    QVERIFY(night.pageBackground != Palette::light().pageBackground);
    QVERIFY(night.card != Palette::light().card);
    // The palette is set before the store and window exist, so the pages are built under it rather
    // than repainted later.
    Theme::setPalette(night);

    // The store is held on the heap and outlives the inner block. The window is destroyed at the
    // block's end, then the worker is drained and deferred deletions are flushed before the store
    // goes.
    auto store = std::make_unique<AppInstanceFixture>();
    SettingProvider settings(store->hive());
    UserProvider user(store->hive());
    {
        MainWindow window(store->ui(), &settings, &user);
        window.resize(1280, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        HomePage *home = window.homePage();
        auto *timeline = qobject_cast<TimelineWidget *>(home->currentPage());
        QVERIFY(timeline);
        // Waits up to 20 s for the single row a fresh store lists, then for the database worker to
        // have nothing pending, so the grabs below see loaded content.
        QTRY_COMPARE_WITH_TIMEOUT(timeline->noteList()->model()->rowCount(), 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(store->db().worker().pending(), 0, 20000);

        // The page behind the cards.
        NoteListWidget *list = timeline->noteList();
        // Grabs the list itself and takes the dominant colour over its whole rect. QTRY_COMPARE
        // grabs again until the colour matches or time runs out, since repaints can lag the load.
        const auto pageColour = [list] { return dominantColour(list->grab().toImage(), list->rect()); };
        QTRY_COMPARE(pageColour(), night.pageBackground);

        // A card of the list.
        QListView *view = list->view();
        // The viewport is grabbed because visualRect returns viewport coordinates, so row 0's rect
        // covers the card's own pixels in that image.
        const auto cardColour = [view, list] {
            return dominantColour(view->viewport()->grab().toImage(), view->visualRect(list->model()->index(0, 0)));
        };
        QTRY_COMPARE(cardColour(), night.card);

        // The panel.
        const auto panelColour = [home] {
            return dominantColour(home->panel()->grab().toImage(), home->panel()->rect());
        };
        // The side panel is expected in the card colour, not the page background.
        QTRY_COMPARE(panelColour(), night.card);
    }
    // Runs after the window is destroyed inside the block, so work it queued on the worker and
    // objects it left for deferred deletion finish while the store still exists.
    QVERIFY(QTest::qWaitFor([&store] { return store->db().worker().pending() == 0; }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Builds 18 rows: for each look, pages 1 to 8, plus an about row on page 5, whose page is switched
// to mode 0 of its SettingWrapWidget.
void TestTheme::everyPage_hasNoBackgroundOfTheOtherLook_data()
{
    QTest::addColumn<bool>("night");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("about");
    for (bool night : {true, false}) {
        const char *look = night ? "night" : "light";
        for (int page = 1; page <= 8; ++page)
            QTest::addRow("%s, page %d", look, page) << night << page << false;
        QTest::addRow("%s, about", look) << night << 5 << true;
    }
}

// Every visible widget of the page, the panel included, is drawn mostly in a colour of its own
// look: no light surface stays in the night look, no dark one in the light look. Pictures keep
// their own colours and are left out.
void TestTheme::everyPage_hasNoBackgroundOfTheOtherLook()
{
    QFETCH(bool, night);
    QFETCH(int, page);
    QFETCH(bool, about);
    // The mode is chosen before the store and window exist, so every page is built in that look.
    Theme::setMode(night ? ThemeMode::Night : ThemeMode::Light);

    auto store = std::make_unique<AppInstanceFixture>();
    // A category, and a note carrying the same trailing 1 the timeline tests use for trashed
    // notes, so pages that list either have rows to draw and not only empty states.
    store->addCategory(QStringLiteral("旅行"), QStringLiteral("路上的事"), 1);
    store->addNote(QStringLiteral("删掉的"), 2, QStringLiteral("旧的"), 1);
    SettingProvider settings(store->hive());
    UserProvider user(store->hive());
    {
        MainWindow window(store->ui(), &settings, &user);
        window.resize(1280, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        HomePage *home = window.homePage();
        QVERIFY(QTest::qWaitFor([&store, home] { return home->isStyleLoaded(); }));
        QVERIFY(QTest::qWaitFor([&store] { return store->db().worker().pending() == 0; }, 20000));
        // Opens the page for this row. The waits around it let the store's answers and the
        // previous page's deferred deletion land before the checks.
        home->getItemFunctions(PageId(page));
        if (about) {
            auto *wrap = qobject_cast<SettingWrapWidget *>(home->currentPage());
            QVERIFY(wrap);
            wrap->setMode(0);
        }
        QVERIFY(QTest::qWaitFor([&store] { return store->db().worker().pending() == 0; }, 20000));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(); // lets the pages apply what the store answered
        QVERIFY(home->currentPage()->isVisible());

        const QImage shot = window.grab().toImage();
        QStringList wrong;
        // Every descendant of the home page is examined, the panel included. Skipped are widgets
        // under 12 px on a side, pictures (labels holding a pixmap, AppImageWidget) and anything
        // nested inside an AppImageWidget.
        for (QWidget *w : home->findChildren<QWidget *>()) {
            if (!w->isVisible() || w->width() < 12 || w->height() < 12)
                continue;
            const auto *label = qobject_cast<QLabel *>(w);
            if ((label && !label->pixmap().isNull()) || qobject_cast<AppImageWidget *>(w))
                continue;
            bool insidePicture = false;
            for (QWidget *up = w->parentWidget(); up && !insidePicture; up = up->parentWidget())
                insidePicture = qobject_cast<AppImageWidget *>(up) != nullptr;
            if (insidePicture)
                continue;
            // Only what the window shows: a widget scrolled out of view has nothing to check.
            const QRect shown = w->visibleRegion().boundingRect();
            if (shown.width() < 12 || shown.height() < 12)
                continue;
            const QColor c = dominantColour(shot, QRect(w->mapTo(&window, shown.topLeft()), shown.size()));
            // An invalid colour means the area has no dominant colour, and it counts as neither
            // right nor wrong.
            if (!c.isValid())
                continue;
            // QColor::lightness runs from 0 to 255. In the night look, anything above 200 is a
            // light surface; in the light look, anything below 60 is a dark one. For example,
            // white (255) fails only at night, black (0) only in the light look, and 128 passes in
            // both.
            const bool offLook = night ? c.lightness() > 200 : c.lightness() < 60;
            if (offLook)
                wrong << QStringLiteral("%1 \"%2\" %3")
                             .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), c.name());
        }
        // Offenders are gathered first, so one failure lists them all, each as class name, quoted
        // object name and #rrggbb colour.
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    }
    QVERIFY(QTest::qWaitFor([&store] { return store->db().worker().pending() == 0; }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Four rows: each look, with and without selection.
void TestTheme::icons_areRecolouredFromTheSameSvg_data()
{
    QTest::addColumn<bool>("night");
    QTest::addColumn<bool>("select");
    QTest::addRow("light plain") << false << false;
    QTest::addRow("light select") << false << true;
    QTest::addRow("night plain") << true << false;
    QTest::addRow("night select") << true << true;
}

void TestTheme::icons_areRecolouredFromTheSameSvg()
{
    QFETCH(bool, night);
    QFETCH(bool, select);
    Theme::setMode(night ? ThemeMode::Night : ThemeMode::Light);
    // A grey line icon without a packaged "_select" picture.
    const QString plain = QStringLiteral("assets/images/ic_login_setting.svg");
    // For the selected rows the path is the _select variant. The resource check proves that no
    // such packaged file exists while the plain one does, so the selected colour can only come
    // from recolouring.
    const QString path = select ? IconUtil::selectVariant(plain) : plain;
    QCOMPARE(QFile::exists(QStringLiteral(":/") + path), !select);

    // The strokes are drawn in the palette's grey, or its accent for the selected entry.
    const QImage image = IconUtil::pixmap(path, {48, 48}).toImage().convertToFormat(QImage::Format_ARGB32);
    const QColor expected = select ? Theme::palette().accent : Theme::palette().secondaryText;
    QCOMPARE(dominantColour(image, image.rect(), true).name(), expected.name());
    // Both looks draw the same shape.
    QVERIFY(IconUtil::svgSource(path).contains("M9.67 5.40"));
}

QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
