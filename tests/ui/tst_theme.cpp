// The theme: a second palette recolours the pages without touching a widget's code.
#include "AppInstanceFixture.h"

#include "notes/NoteListModel.h"
#include "notes/NoteListWidget.h"
#include "notes/TimelineWidget.h"
#include "shell/HomeLeftPanel.h"
#include "shell/HomePage.h"
#include "shell/MyApp.h"
#include "state/SettingProvider.h"
#include "state/UserProvider.h"
#include "store/AppDB.h"
#include "theme/Theme.h"

#include <QListView>
#include <QtTest>

#include <memory>

namespace {
// The colour that covers most of `area` of `image`.
QColor dominantColour(const QImage &image, const QRect &area)
{
    QHash<QRgb, int> counts;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    }
    return QColor::fromRgb(best);
}
} // namespace

class TestTheme : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void nightPalette_beforeHomePage_recoloursPageCardAndPanel();
};

void TestTheme::cleanup()
{
    Theme::setPalette(Palette::light());
}

void TestTheme::nightPalette_beforeHomePage_recoloursPageCardAndPanel()
{
    const Palette &night = Palette::night();
    QVERIFY(night.pageBackground != Palette::light().pageBackground);
    QVERIFY(night.card != Palette::light().card);
    Theme::setPalette(night);

    auto store = std::make_unique<AppInstanceFixture>();
    SettingProvider settings;
    UserProvider user;
    {
        MyApp window(&settings, &user);
        window.resize(1280, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        HomePage *home = window.homePage();
        auto *timeline = qobject_cast<TimelineWidget *>(home->currentPage());
        QVERIFY(timeline);
        QTRY_COMPARE_WITH_TIMEOUT(timeline->noteList()->model()->rowCount(), 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(AppDB::instance().worker().pending(), 0, 20000);

        // The page behind the cards.
        NoteListWidget *list = timeline->noteList();
        const auto pageColour = [list] { return dominantColour(list->grab().toImage(), list->rect()); };
        QTRY_COMPARE(pageColour(), night.pageBackground);

        // A card of the list.
        QListView *view = list->view();
        const auto cardColour = [view, list] {
            return dominantColour(view->viewport()->grab().toImage(), view->visualRect(list->model()->index(0, 0)));
        };
        QTRY_COMPARE(cardColour(), night.card);

        // The panel.
        const auto panelColour = [home] {
            return dominantColour(home->panel()->grab().toImage(), home->panel()->rect());
        };
        QTRY_COMPARE(panelColour(), night.card);
    }
    QVERIFY(QTest::qWaitFor([] { return AppDB::instance().worker().pending() == 0; }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
