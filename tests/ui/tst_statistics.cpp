// The statistics page over a real diary: the cards before and after the results, the goal dialog,
// the mood card and its switch, the chart's four views and its hover text, the word cloud, the
// streaks and the heat map with its jump to the timeline.
#include "AppInstanceFixture.h"
#include "Records.h"
#include "WorkerHold.h"

#include "app/FirstRunNote.h"
#include "base/Clock.h"
#include "model/AssetImages.h"
#include "notes/NoteListWidget.h"
#include "notes/NoteTrash.h"
#include "notes/TimelineWidget.h"
#include "prefs/NoteHive.h"
#include "shell/HomeLeftPanel.h"
#include "shell/HomePage.h"
#include "shell/MainWindow.h"
#include "state/SettingProvider.h"
#include "state/UserProvider.h"
#include "statistics/CircleProgressWidget.h"
#include "statistics/StatisticsChartWidget.h"
#include "statistics/StatisticsDialogUtil.h"
#include "statistics/StatisticsWidget.h"
#include "statistics/WordCloudWidget.h"
#include "statistics/WritingHeatMapWidget.h"
#include "store/AppDB.h"
#include "theme/IconUtil.h"
#include "theme/Theme.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSemaphore>
#include <QtTest>

#include <memory>

namespace {

// Milliseconds in a day. addNote subtracts daysAgo times this from kNow, so a fraction lands on an
// earlier hour: 0.1 is 2.4 hours before noon, still today, and 3.2 is later in its day than 3.4.
constexpr int64_t kDay = 86400000;
// Wednesday 12 June 2024, noon local: this week began on Monday the 10th.
const int64_t kNow = QDateTime(QDate(2024, 6, 12), QTime(12, 0)).toMSecsSinceEpoch();

// A live note `daysAgo` days before now with `length` characters of content and no title.
void addNote(AppInstanceFixture &store, int64_t id, double daysAgo, int length,
             const QString &mood = QStringLiteral("MOOD_HAPPY"), const QString &content = {},
             const QString &level = QStringLiteral("LOW"))
{
    // With empty content the body is length copies of 'x', so the character count equals length.
    // With content given, that text is used and length is ignored, which is why the word cloud
    // test passes 0.
    Note note = Records::note(id, kNow - int64_t(daysAgo * kDay), QString(),
                              content.isEmpty() ? QString(length, QLatin1Char('x')) : content);
    note.mood = mood;
    note.moodLevel = level;
    store.insert(note);
}

// Reads the "icon" property of every label named moodIcon in child order, which the tests treat as
// display order.
QStringList moodIcons(QWidget *page)
{
    QStringList icons;
    for (QLabel *icon : page->findChildren<QLabel *>(QStringLiteral("moodIcon")))
        icons << icon->property("icon").toString();
    return icons;
}

// An absent label yields a marker that names it instead of a null dereference, so the test fails
// on a readable mismatch rather than crashing.
QString text(QWidget *page, const char *name)
{
    auto *label = page->findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<missing %1>").arg(QString::fromLatin1(name));
}

// Same walk as moodIcons, but reading the mood code each face stands for.
QStringList moodsShown(QWidget *page)
{
    QStringList moods;
    for (QLabel *icon : page->findChildren<QLabel *>(QStringLiteral("moodIcon")))
        moods << icon->property("mood").toString();
    return moods;
}

// The view buttons are named viewItem0 to viewItem3, and the index matches the view values: 0
// year, 1 month, 2 week, 3 day.
QPushButton *viewItem(QWidget *page, int index)
{
    return page->findChild<QPushButton *>(QStringLiteral("viewItem%1").arg(index));
}

// Returns the index of each of the four view buttons whose "selected" property is set. The tests
// expect a one-element list, so two highlighted views would fail.
QList<int> highlighted(QWidget *page)
{
    QList<int> on;
    for (int i = 0; i < 4; ++i) {
        if (viewItem(page, i)->property("selected").toBool())
            on << i;
    }
    return on;
}

// Finds a dialog button by its visible text and returns null if none has it.
QPushButton *dialogButton(QWidget *dialog, const QString &label)
{
    for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
        if (b->text() == label)
            return b;
    }
    return nullptr;
}

// Whether the ring paints the accent colour at a point of its stroke.
bool ringLit(CircleProgressWidget *ring, QPoint at)
{
    // grab renders the ring into an image. Only the rgb parts are compared, so alpha is ignored.
    const QImage image = ring->grab().toImage();
    return image.pixelColor(at).rgb() == Theme::palette().accent.rgb();
}

// Whether the ring paints its track (the unfilled part of the circle) at a point of its stroke.
bool ringTrack(CircleProgressWidget *ring, QPoint at)
{
    const QImage image = ring->grab().toImage();
    // The unfilled part of the stroke is painted in accentTintStrong, so a point shows either this
    // colour or the accent.
    return image.pixelColor(at).rgb() == Theme::palette().accentTintStrong.rgb();
}

} // namespace

// The clock is fixed at kNow for every test, so the page's today, this week, this month and the
// last 30 days are always counted from the same Wednesday noon.
class StatisticsPageTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<AppInstanceFixture> m_store;

    // Shows the page at 1200 by 800 without waiting for its data, so tests can look at what it
    // shows before any result arrives.
    std::unique_ptr<StatisticsWidget> openPage()
    {
        auto page = std::make_unique<StatisticsWidget>(m_store->ui());
        page->resize(1200, 800);
        page->show();
        return page;
    }

    std::unique_ptr<StatisticsWidget> openLoadedPage()
    {
        auto page = openPage();
        // Gives up after qWaitFor's default timeout and returns null, which each caller checks
        // with QVERIFY(page).
        if (!QTest::qWaitFor([&] { return page->isLoaded(); }))
            return nullptr;
        return page;
    }

private slots:
    void init()
    {
        // The clock is fixed before the fixture exists and reset only after it is gone, so nothing
        // in a test sees the real time.
        Clock::setFixed(kNow);
        m_store = std::make_unique<AppInstanceFixture>();
    }
    void cleanup()
    {
        m_store.reset();
        Clock::reset();
    }

    // A note moved into the trash and back (a move undone from the message bar while this page is
    // shown) changes the figures at once; the chosen chart view stays.
    void trashMoves_reloadTheFigures()
    {
        // Both notes are from today: 1234 plus 100 gives the 1334 expected below.
        addNote(*m_store, 1, 0.1, 1234);
        addNote(*m_store, 2, 0.2, 100);
        auto page = openLoadedPage();
        QVERIFY(page);
        QCOMPARE(text(page.get(), "todayCountValue"), QStringLiteral("1334"));
        // Month view is picked here so the checks after each reload can show that the choice
        // survives.
        QTest::mouseClick(viewItem(page.get(), StatisticsWidget::MonthView), Qt::LeftButton);
        QTRY_COMPARE(highlighted(page.get()), QList<int>{StatisticsWidget::MonthView});

        const Note first = m_store->db().noteDao().getById(1).result().value();
        m_store->ui().trash.moveToTrash(first);
        // The reload is asynchronous, hence QTRY. Without note 1, both today and this week come to
        // 100.
        QTRY_COMPARE(text(page.get(), "todayCountValue"), QStringLiteral("100"));
        QTRY_VERIFY(page->isLoaded());
        QCOMPARE(text(page.get(), "weekCount"), QStringLiteral("100"));
        QCOMPARE(highlighted(page.get()), QList<int>{StatisticsWidget::MonthView});

        m_store->ui().trash.restore(first);
        QTRY_COMPARE(text(page.get(), "todayCountValue"), QStringLiteral("1334"));
        QTRY_VERIFY(page->isLoaded());
        QCOMPARE(highlighted(page.get()), QList<int>{StatisticsWidget::MonthView});
    }

    void beforeResults_showsTheInitialValues()
    {
        addNote(*m_store, 1, 0.1, 1234);
        // While the hold lives, the database worker answers nothing, so the page shows only what
        // it starts with.
        WorkerHold hold(m_store->db());
        auto page = openPage();
        QCoreApplication::processEvents();
        // Before any result, the counts start at the 5000 goal, so the remainder is 0 and the ring
        // shows 100%; the real 1234 appears only after the release.
        QCOMPARE(text(page.get(), "dayGoalValue"), QStringLiteral("5000字"));
        QCOMPARE(text(page.get(), "todayCountValue"), QStringLiteral("5000"));
        QCOMPARE(text(page.get(), "remainValue"), QStringLiteral("0"));
        QCOMPARE(page->findChild<CircleProgressWidget *>()->caption(), QStringLiteral("完成了100%"));
        QCOMPARE(text(page.get(), "weekCount"), QStringLiteral("5000"));
        QCOMPARE(text(page.get(), "preWeekCount"), QStringLiteral("上周 5000"));
        QVERIFY(page->chart()->showsNoData());
        QCOMPARE(highlighted(page.get()), QList<int>{StatisticsWidget::DayView});
        // No mood is shown that was not recorded, and no empty text before the moods arrive.
        QVERIFY(moodsShown(page.get()).isEmpty());
        QVERIFY(page->findChild<QLabel *>(QStringLiteral("moodEmpty"))->isHidden());
        QCOMPARE(page->wordCloud()->message(), WordCloudWidget::loadingText());
        QVERIFY(!page->isLoaded());

        hold.release();
        QVERIFY(QTest::qWaitFor([&] { return page->isLoaded(); }));
        QCOMPARE(text(page.get(), "todayCountValue"), QStringLiteral("1234"));
        QCOMPARE(text(page.get(), "weekCount"), QStringLiteral("1234"));
    }

    void emptyDiary_showsZerosEmptyBarsAndEmptyTexts()
    {
        auto page = openLoadedPage();
        QVERIFY(page);
        QCOMPARE(text(page.get(), "dayGoalValue"), QStringLiteral("5000字"));
        QCOMPARE(text(page.get(), "todayCountValue"), QStringLiteral("0"));
        QCOMPARE(text(page.get(), "remainValue"), QStringLiteral("5000"));
        QCOMPARE(page->findChild<CircleProgressWidget *>()->caption(), QStringLiteral("完成了0%"));
        QCOMPARE(text(page.get(), "weekCount"), QStringLiteral("0"));
        QCOMPARE(text(page.get(), "preWeekCount"), QStringLiteral("上周 0"));
        QVERIFY(moodsShown(page.get()).isEmpty());
        QVERIFY(page->findChild<QLabel *>(QStringLiteral("moodEmpty"))->isVisible());
        // Once results arrive, an empty diary draws 30 zero bars, one per day of the day view, not
        // the no-data state that the hold and failure tests see.
        QVERIFY(!page->chart()->showsNoData());
        QCOMPARE(page->chart()->bars(), QList<QList<qreal>>{QList<qreal>(30, 0.0)});
        QCOMPARE(page->wordCloud()->message(), WordCloudWidget::emptyText());
    }

    void dayCard_againstTheGoal_data()
    {
        QTest::addColumn<int>("written");
        QTest::addColumn<int>("storedGoal");
        QTest::addColumn<QString>("goalText");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("remain");
        QTest::addColumn<bool>("rightLit"); // the stroke at three o'clock (25 %)
        QTest::addColumn<bool>("leftLit");  // the stroke at nine o'clock (75 %)
        // Worked rows: 2999 of 1000 is 2.999, shown as 299% because the fraction is dropped, with
        // a remainder of 1000 minus 2999, which is -1999. Stored goals 0 and -20 both act as 5000:
        // 2500 gives 50% and 6000 gives 120% with -1000 left.
        QTest::addRow("past the goal: full ring") << 7500 << 5000 << "5000字"
                                                  << "完成了150%"
                                                  << "-2500" << true << true;
        QTest::addRow("fraction dropped") << 2999 << 1000 << "1000字"
                                          << "完成了299%"
                                          << "-1999" << true << true;
        QTest::addRow("half way") << 2500 << 5000 << "5000字"
                                  << "完成了50%"
                                  << "2500" << true << false;
        QTest::addRow("nothing written") << 0 << 5000 << "5000字"
                                         << "完成了0%"
                                         << "5000" << false << false;
        QTest::addRow("stored goal 0 shows 5000") << 2500 << 0 << "5000字"
                                                  << "完成了50%"
                                                  << "2500" << true << false;
        QTest::addRow("negative goal shows 5000") << 6000 << -20 << "5000字"
                                                  << "完成了120%"
                                                  << "-1000" << true << true;
    }
    void dayCard_againstTheGoal()
    {
        QFETCH(int, written);
        QFETCH(int, storedGoal);
        QFETCH(QString, goalText);
        QFETCH(QString, caption);
        QFETCH(QString, remain);
        QFETCH(bool, rightLit);
        QFETCH(bool, leftLit);
        m_store->hive().putDayGoal(storedGoal);
        if (written > 0)
            addNote(*m_store, 1, 0.1, written);
        auto page = openLoadedPage();
        QVERIFY(page);
        QCOMPARE(text(page.get(), "dayGoalValue"), goalText);
        QCOMPARE(text(page.get(), "remainValue"), remain);
        auto *ring = page->findChild<CircleProgressWidget *>();
        QCOMPARE(ring->caption(), caption);
        // The stroke is sampled on the middle row near the right edge (side - 5) and the left edge
        // (4). A ring filled to 50% lights only the right point.
        const int middle = CircleProgressWidget::side / 2;
        QCOMPARE(ringLit(ring, QPoint(CircleProgressWidget::side - 5, middle)), rightLit);
        QCOMPARE(ringLit(ring, QPoint(4, middle)), leftLit);
        // What is not filled shows the track, in both looks.
        for (ThemeMode mode : {ThemeMode::Light, ThemeMode::Night}) {
            Theme::setMode(mode);
            QCOMPARE(ringTrack(ring, QPoint(CircleProgressWidget::side - 5, middle)), !rightLit);
            QCOMPARE(ringTrack(ring, QPoint(4, middle)), !leftLit);
            QVERIFY(Theme::palette().accentTintStrong.rgb() != Theme::palette().card.rgb());
        }
        // Back to light mode, so later tests that compare colours start from the same look.
        Theme::setMode(ThemeMode::Light);
    }

    void goalDialog_acceptsOnlyWholeNumbersFromOneToAMillion_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored"); // 0: refused, the dialog stays open
        // Accepted values run from 1 to 1000000 inclusive. Empty text, zero, a negative, 1000001,
        // letters and 2.5 are all refused.
        QTest::addRow("8000") << "8000" << 8000;
        QTest::addRow("one") << "1" << 1;
        QTest::addRow("a million") << "1000000" << 1000000;
        QTest::addRow("empty") << "" << 0;
        QTest::addRow("zero") << "0" << 0;
        QTest::addRow("negative") << "-100" << 0;
        QTest::addRow("too large") << "1000001" << 0;
        QTest::addRow("not a number") << "abc" << 0;
        QTest::addRow("fraction") << "2.5" << 0;
    }
    void goalDialog_acceptsOnlyWholeNumbersFromOneToAMillion()
    {
        QFETCH(QString, typed);
        QFETCH(int, stored);
        auto page = openLoadedPage();
        QVERIFY(page);
        QTest::mouseClick(page->findChild<QAbstractButton *>(QStringLiteral("editGoalButton")), Qt::LeftButton);
        // The QPointer turns null once the dialog is deleted, which is how the accepted and
        // cancelled paths tell that it closed.
        QPointer<QDialog> dialog = page->findChild<QDialog *>(QStringLiteral("GoalDialog"));
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitFor([&] { return dialog->isVisible(); }));
        auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("goalField"));
        QCOMPARE(field->placeholderText(), QStringLiteral("填入新目标"));
        field->setText(typed);
        QTest::mouseClick(dialogButton(dialog, QStringLiteral("确定")), Qt::LeftButton);
        // Accepted: the dialog goes away, the hive holds the number, and the card shows it
        // followed by 字.
        if (stored) {
            QVERIFY(QTest::qWaitFor([&] { return dialog.isNull(); }));
            QCOMPARE(m_store->hive().getDayGoal(), stored);
            QCOMPARE(text(page.get(), "dayGoalValue"), QString::number(stored) + QStringLiteral("字"));
        } else {
            // Refused: the dialog stays open with the hint, the goal stays at the 5000 default in
            // both the hive and the card, and Cancel then closes the dialog without storing
            // anything.
            QCoreApplication::processEvents();
            QVERIFY(dialog && dialog->isVisible());
            auto *hint = dialog->findChild<QLabel *>(QStringLiteral("goalHint"));
            QVERIFY(hint->isVisible());
            QCOMPARE(hint->text(), QString::fromUtf8(StatisticsDialogUtil::refusedHint()));
            QCOMPARE(m_store->hive().getDayGoal(), 5000);
            QCOMPARE(text(page.get(), "dayGoalValue"), QStringLiteral("5000字"));
            QTest::mouseClick(dialogButton(dialog, QStringLiteral("取消")), Qt::LeftButton);
            QVERIFY(QTest::qWaitFor([&] { return dialog.isNull(); }));
            QCOMPARE(m_store->hive().getDayGoal(), 5000);
        }
    }

    void goalDialog_newGoalShowsOnReopening()
    {
        addNote(*m_store, 1, 0.1, 2000);
        {
            auto page = openLoadedPage();
            QVERIFY(page);
            // editGoal opens the same dialog that the edit button opens.
            page->editGoal();
            QPointer<QDialog> dialog = page->findChild<QDialog *>(QStringLiteral("GoalDialog"));
            dialog->findChild<QLineEdit *>(QStringLiteral("goalField"))->setText(QStringLiteral("8000"));
            QTest::mouseClick(dialogButton(dialog, QStringLiteral("确定")), Qt::LeftButton);
            QVERIFY(QTest::qWaitFor([&] { return dialog.isNull(); }));
            // 2000 written against the new 8000 leaves 6000 and fills 25% of the ring.
            QCOMPARE(text(page.get(), "remainValue"), QStringLiteral("6000"));
            QCOMPARE(page->findChild<CircleProgressWidget *>()->caption(), QStringLiteral("完成了25%"));
        }
        // A fresh page, built after the first is destroyed, reads the goal back from the hive.
        auto again = openLoadedPage();
        QVERIFY(again);
        QCOMPARE(text(again.get(), "dayGoalValue"), QStringLiteral("8000字"));
    }

    void moodCard_showsRecordedMoodsMostFrequentFirst_data()
    {
        QTest::addColumn<QStringList>("recorded"); // newest first
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("icons");
        // The lists are newest first. In the second row, MOOD_NORMAL is shown but drawn with the
        // happy low face. In the third, happy (3) comes before sad (2), and only three moods
        // appear: gloomy is shown and angry is left out.
        QTest::addRow("one") << QStringList{"MOOD_SAD", "MOOD_SAD"} << QStringList{"MOOD_SAD"}
                             << QStringList{"assets/images/ic_emoji_sad_low.svg"};
        QTest::addRow("two, one of them unknown")
            << QStringList{"MOOD_NORMAL", "MOOD_ANGRY", "MOOD_ANGRY"} << QStringList{"MOOD_ANGRY", "MOOD_NORMAL"}
            << QStringList{"assets/images/ic_emoji_angry_low.svg", "assets/images/ic_emoji_happy_low.svg"};
        QTest::addRow("three of four") << QStringList{"MOOD_GLOOMY", "MOOD_HAPPY", "MOOD_SAD",  "MOOD_HAPPY",
                                                      "MOOD_SAD",    "MOOD_HAPPY", "MOOD_ANGRY"}
                                       << QStringList{"MOOD_HAPPY", "MOOD_SAD", "MOOD_GLOOMY"}
                                       << QStringList{"assets/images/ic_emoji_happy_low.svg",
                                                      "assets/images/ic_emoji_sad_low.svg",
                                                      "assets/images/ic_emoji_gloomy_low.svg"};
    }
    void moodCard_showsRecordedMoodsMostFrequentFirst()
    {
        QFETCH(QStringList, recorded);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, icons);
        for (int i = 0; i < recorded.size(); ++i)
            addNote(*m_store, i + 1, 1 + i * 0.5, 10, recorded[i]);
        auto page = openLoadedPage();
        QVERIFY(page);
        QCOMPARE(moodsShown(page.get()), shown);
        QCOMPARE(moodIcons(page.get()), icons);
        QVERIFY(page->findChild<QLabel *>(QStringLiteral("moodEmpty"))->isHidden());
        QCOMPARE(text(page.get(), "moodPeriod"), QStringLiteral("本月"));
    }

    // Every mood and level the editor offers is drawn with its own face on the mood card.
    void moodCard_drawsEachMoodWithItsOwnFace_data()
    {
        QTest::addColumn<QString>("mood");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("icon");
        // Four moods times three levels gives twelve rows, each expecting the picture named after
        // its mood and level in lower case.
        for (const char *mood : {"happy", "angry", "gloomy", "sad"}) {
            for (const char *level : {"high", "mid", "low"}) {
                const QString code = QStringLiteral("MOOD_") + QString::fromLatin1(mood).toUpper();
                QTest::addRow("%s %s", mood, level) << code << QString::fromLatin1(level).toUpper()
                                                    << QStringLiteral("assets/images/ic_emoji_%1_%2.svg")
                                                           .arg(QLatin1String(mood), QLatin1String(level));
            }
        }
        // An unknown mood falls back to the happy low face, and an empty level on a known mood
        // falls back to low.
        QTest::addRow("unknown") << "MOOD_UNKNOWN"
                                 << "LOW"
                                 << "assets/images/ic_emoji_happy_low.svg";
        QTest::addRow("a known mood with an unknown level") << "MOOD_GLOOMY"
                                                            << ""
                                                            << "assets/images/ic_emoji_gloomy_low.svg";
    }
    void moodCard_drawsEachMoodWithItsOwnFace()
    {
        QFETCH(QString, mood);
        QFETCH(QString, level);
        QFETCH(QString, icon);
        // An older note of the same mood at another level: the face follows the newest note.
        addNote(*m_store, 1, 0.1, 10, mood, {}, level);
        // The older note takes HIGH, or MID when the newer one is HIGH, so its face always
        // differs; if the card followed it, the icon check would fail.
        addNote(*m_store, 2, 1, 10, mood, {}, level == QLatin1String("HIGH") ? "MID" : "HIGH");
        auto page = openLoadedPage();
        QVERIFY(page);
        QCOMPARE(moodsShown(page.get()), QStringList{mood});
        QCOMPARE(moodIcons(page.get()), QStringList{icon});
        // The face drawn is that picture, in its own colours.
        auto *label = page->findChild<QLabel *>(QStringLiteral("moodIcon"));
        const QSize size = label->size();
        // The expected image is built at the label's own size and device pixel ratio, so the two
        // can match pixel for pixel.
        QCOMPARE(label->pixmap().toImage(), IconUtil::pixmap(icon, size, label->devicePixelRatioF()).toImage());
    }

    // "本月" counts the calendar month: a mood of the last day of May is not this month's in June.
    void moodCard_monthIsTheCalendarMonth()
    {
        // kNow is the 12th, so 11 days back is the first of this month, while 12 and 13 days back
        // fall in the previous month, though still within 30 days.
        addNote(*m_store, 1, 12, 10, QStringLiteral("MOOD_GLOOMY")); // 31 May
        addNote(*m_store, 2, 13, 10, QStringLiteral("MOOD_GLOOMY")); // 30 May
        addNote(*m_store, 3, 11, 10, QStringLiteral("MOOD_SAD"));    // 1 June
        auto page = openLoadedPage();
        QVERIFY(page);
        QCOMPARE(text(page.get(), "moodPeriod"), QStringLiteral("本月"));
        QCOMPARE(moodsShown(page.get()), QStringList{QStringLiteral("MOOD_SAD")});
    }

    void moodCard_switchesBetweenMonthAndWeekWhenTheMoodsArrive()
    {
        // One day back is inside this week, which began on Monday, two days back. 10 and 11 days
        // back are this month but not this week, so the month shows angry (2) before sad (1) and
        // the week shows only sad.
        addNote(*m_store, 1, 1, 10, QStringLiteral("MOOD_SAD"));    // Tuesday of this week
        addNote(*m_store, 2, 10, 10, QStringLiteral("MOOD_ANGRY")); // the week before last
        addNote(*m_store, 3, 11, 10, QStringLiteral("MOOD_ANGRY"));
        auto page = openLoadedPage();
        QVERIFY(page);
        auto *toggle = page->findChild<QPushButton *>(QStringLiteral("moodSwitch"));
        QCOMPARE(toggle->text(), QStringLiteral("切换到本周"));
        QCOMPARE(moodsShown(page.get()), (QStringList{QStringLiteral("MOOD_ANGRY"), QStringLiteral("MOOD_SAD")}));

        {
            // While the worker is held, the click changes neither the button text nor the period;
            // both switch only when the week's moods arrive.
            WorkerHold hold(m_store->db());
            QTest::mouseClick(toggle, Qt::LeftButton);
            QCoreApplication::processEvents();
            QCOMPARE(toggle->text(), QStringLiteral("切换到本周"));
            QCOMPARE(text(page.get(), "moodPeriod"), QStringLiteral("本月"));
        }
        // Leaving the block ends the hold, and the week query can then answer.
        QVERIFY(QTest::qWaitFor([&] { return page->showsWeekMoods(); }));
        QCOMPARE(toggle->text(), QStringLiteral("切换到本月"));
        QCOMPARE(text(page.get(), "moodPeriod"), QStringLiteral("本周"));
        QCOMPARE(moodsShown(page.get()), QStringList{QStringLiteral("MOOD_SAD")});

        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !page->showsWeekMoods(); }));
        QCOMPARE(toggle->text(), QStringLiteral("切换到本周"));
        QCOMPARE(moodsShown(page.get()), (QStringList{QStringLiteral("MOOD_ANGRY"), QStringLiteral("MOOD_SAD")}));
    }

    void viewTap_highlightFollowsOnlyWhenTheSeriesArrives_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<int>("bars");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        // Year view over an empty diary has a single bar. The month view's 12 months end with the
        // current one, and the weeks end with the current Monday-to-Sunday week. The 30 days end
        // with today, the 12th, so they start on the 14th.
        QTest::addRow("年视图") << 0 << 1 << "2024年"
                                << "2024年";
        QTest::addRow("月视图") << 1 << 12 << "7月"
                                << "6月";
        QTest::addRow("周视图") << 2 << 10 << "04/08–04/14"
                                << "06/10–06/16";
        QTest::addRow("日视图") << 3 << 30 << "14"
                                << "12";
    }
    void viewTap_highlightFollowsOnlyWhenTheSeriesArrives()
    {
        QFETCH(int, view);
        QFETCH(int, bars);
        QFETCH(QString, first);
        QFETCH(QString, last);
        auto page = openLoadedPage();
        QVERIFY(page);
        // Day view is where the page starts, so for that row it first moves to year view, making
        // the tap a real change.
        if (view == StatisticsWidget::DayView) {
            page->selectView(StatisticsWidget::YearView);
            QVERIFY(QTest::qWaitFor([&] { return page->selectedView() == StatisticsWidget::YearView; }));
        }
        const int before = page->selectedView();
        {
            WorkerHold hold(m_store->db());
            // Under the hold, the tap does not move the highlight: it stays on the previous view
            // until the new series is in.
            QTest::mouseClick(viewItem(page.get(), view), Qt::LeftButton);
            QCoreApplication::processEvents();
            QCOMPARE(highlighted(page.get()), QList<int>{before});
        }
        QVERIFY(QTest::qWaitFor([&] { return page->selectedView() == view; }));
        QCOMPARE(highlighted(page.get()), QList<int>{view});
        const QStringList categories = page->chart()->categories();
        QCOMPARE(categories.size(), bars);
        QCOMPARE(categories.first(), first);
        QCOMPARE(categories.last(), last);
    }

    void viewTaps_lastTapWins()
    {
        auto page = openLoadedPage();
        QVERIFY(page);
        {
            WorkerHold hold(m_store->db());
            // Three requests are queued before any can answer. Only the last, month, may decide
            // the view, even though the earlier answers come in too.
            page->selectView(StatisticsWidget::YearView);
            page->selectView(StatisticsWidget::WeekView);
            page->selectView(StatisticsWidget::MonthView);
        }
        QVERIFY(QTest::qWaitFor([&] { return m_store->db().worker().pending() == 0; }));
        QVERIFY(QTest::qWaitFor([&] { return page->selectedView() == StatisticsWidget::MonthView; }));
        // One more event round, so a late handler for year or week would already have run before
        // the check.
        QCoreApplication::processEvents();
        QCOMPARE(page->selectedView(), int(StatisticsWidget::MonthView));
        QCOMPARE(page->chart()->categories().size(), 12);
    }

    void chart_barsInDataOrder()
    {
        addNote(*m_store, 1, 2, 100);
        addNote(*m_store, 2, 5, 300);
        addNote(*m_store, 3, 5.1, 20);
        addNote(*m_store, 4, 40, 999); // before the 30 days
        auto page = openLoadedPage();
        QVERIFY(page);
        QList<qreal> expected(30, 0.0);
        // Index 29 is today, so 2 days back is index 27. Notes 5 and 5.1 days back share the day
        // at index 24: 300 + 20 = 320. The note 40 days back falls outside the 30 bars.
        expected[27] = 100;
        expected[24] = 320;
        QCOMPARE(page->chart()->bars(), QList<QList<qreal>>{expected});
        QStringList labels;
        // Labels run oldest to newest as two-digit days of the month.
        for (int k = 29; k >= 0; --k)
            labels << QDate(2024, 6, 12).addDays(-k).toString(QStringLiteral("dd"));
        QCOMPARE(page->chart()->categories(), labels);
        QCOMPARE(text(page.get(), "chartUnit"), QStringLiteral("单位:个"));
    }

    void wordCloud_showsTheWordsOfTheLast30Days()
    {
        // 火锅 appears twice as a word and once more only as an image's alt text. The expected count
        // of 2 shows that image markup is not counted.
        addNote(*m_store, 1, 1, 0, QStringLiteral("MOOD_HAPPY"),
                QStringLiteral("火锅 火锅 朋友 ![火锅](assets:///image/a.png)"));
        // 45 days back is outside the 30 days, so 旧事 must not be placed.
        addNote(*m_store, 2, 45, 0, QStringLiteral("MOOD_HAPPY"), QStringLiteral("旧事 旧事"));
        Note trashed = Records::note(3, kNow - kDay, QString(), QStringLiteral("垃圾"), -1, 1);
        m_store->insert(trashed);
        auto page = openLoadedPage();
        QVERIFY(page);
        const auto placed = page->wordCloud()->placed();
        // Only two words are placed, so 垃圾 from the note built with the extra arguments is left
        // out as well.
        QCOMPARE(placed.size(), 2);
        QCOMPARE(placed[0].word, QStringLiteral("火锅"));
        QCOMPARE(placed[0].count, 2);
        QCOMPARE(placed[1].word, QStringLiteral("朋友"));
        // The more frequent word is drawn larger.
        QVERIFY(placed[0].pixelSize > placed[1].pixelSize);
        QVERIFY(page->wordCloud()->message().isEmpty());
    }

    void failingRequests_leaveTheValuesShown()
    {
        // Without the note table every query fails, yet the page still finishes loading and keeps
        // the values it started with, at the default goal, 100%, no data and day view.
        m_store->dropNoteTable();
        auto page = openLoadedPage();
        QVERIFY(page);
        QCOMPARE(text(page.get(), "dayGoalValue"), QStringLiteral("5000字"));
        QCOMPARE(text(page.get(), "todayCountValue"), QStringLiteral("5000"));
        QCOMPARE(page->findChild<CircleProgressWidget *>()->caption(), QStringLiteral("完成了100%"));
        QCOMPARE(text(page.get(), "weekCount"), QStringLiteral("5000"));
        QCOMPARE(text(page.get(), "preWeekCount"), QStringLiteral("上周 5000"));
        QVERIFY(page->chart()->showsNoData());
        QVERIFY(moodsShown(page.get()).isEmpty());
        QCOMPARE(highlighted(page.get()), QList<int>{StatisticsWidget::DayView});
    }

    void failingViewTap_keepsTheChartAndHighlight()
    {
        addNote(*m_store, 1, 2, 100);
        auto page = openLoadedPage();
        QVERIFY(page);
        // The table is dropped only after the first load, so the day view's data is already shown
        // when the year request fails.
        m_store->dropNoteTable();
        page->selectView(StatisticsWidget::YearView);
        QVERIFY(QTest::qWaitFor([this] { return m_store->db().worker().pending() == 0; }));
        // The answer is posted by now; its failure handler is posted by the first handler.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        // The failed request leaves the view, the highlight and the old series, with 100 at index
        // 27, as they were.
        QCOMPARE(page->selectedView(), int(StatisticsWidget::DayView));
        QCOMPARE(highlighted(page.get()), QList<int>{StatisticsWidget::DayView});
        QCOMPARE(page->chart()->categories().size(), 30);
        QCOMPARE(page->chart()->bars().first().at(27), 100.0);
    }

    // A brand-new diary holds only the welcome note: nothing of it counts as the user's writing.
    void brandNewDiary_welcomeNoteCountsNowhere()
    {
        Note welcome = FirstRunNote::build();
        welcome.id = 1;
        // One minute before now is today, so the welcome note would show in every today figure if
        // it counted; all of them are expected at zero.
        welcome.time = kNow - 60000;
        m_store->insert(welcome);
        auto page = openLoadedPage();
        QVERIFY(page);
        QCOMPARE(text(page.get(), "todayCountValue"), QStringLiteral("0"));
        QCOMPARE(page->findChild<CircleProgressWidget *>()->caption(), QStringLiteral("完成了0%"));
        QCOMPARE(text(page.get(), "weekCount"), QStringLiteral("0"));
        QVERIFY(moodsShown(page.get()).isEmpty());
        QCOMPARE(page->wordCloud()->message(), WordCloudWidget::emptyText());
        QCOMPARE(text(page.get(), "currentStreak"), QStringLiteral("当前连续 0 天"));
    }

    // The pointer over a bar shows its dates and exact value.
    void chart_hoverShowsTheDateAndValue_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<int>("bar"); // counted from the last
        QTest::addColumn<QString>("hover");
        // bar counts back from the last. In day view, 2 back is the Monday holding 1234. In the
        // week, month and year views, the last bar sums both notes: 1334.
        QTest::addRow("day") << 3 << 2 << "2024年6月10日：1234 字";
        QTest::addRow("week") << 2 << 0 << "2024年6月10日–6月16日：1334 字";
        QTest::addRow("month") << 1 << 0 << "2024年6月：1334 字";
        QTest::addRow("year") << 0 << 0 << "2024年：1334 字";
    }
    void chart_hoverShowsTheDateAndValue()
    {
        QFETCH(int, view);
        QFETCH(int, bar);
        QFETCH(QString, hover);
        addNote(*m_store, 1, 2, 1234); // Monday 10 June
        addNote(*m_store, 2, 1, 100);
        auto page = openLoadedPage();
        QVERIFY(page);
        page->selectView(view);
        QVERIFY(QTest::qWaitFor([&] { return page->selectedView() == view; }));
        StatisticsChartWidget *chart = page->chart();
        // The page must be exposed for the mouse move to reach the viewport and produce hover
        // text.
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        const int index = int(chart->categories().size()) - 1 - bar;
        // barCentre is in viewport coordinates. The hover text follows the move asynchronously,
        // hence QTRY below.
        QTest::mouseMove(chart->viewport(), chart->barCentre(index));
        QTRY_COMPARE(chart->hoverText(), hover);
    }

    // Streaks and the heat map: this year's days shaded by their counts, the year changed with the
    // arrows, from the first year with notes to this one.
    void heatMap_streaksYearsAndHoverText()
    {
        addNote(*m_store, 1, 0.1, 1500);    // today, 12 June 2024
        addNote(*m_store, 2, 1, 300);       // 11 June
        addNote(*m_store, 3, 1.1, 300);     // 11 June again
        addNote(*m_store, 4, 3, 10);        // 9 June
        addNote(*m_store, 5, 4, 10);        // 8 June
        addNote(*m_store, 6, 5, 10);        // 7 June
        addNote(*m_store, 7, 366 + 30, 50); // 13 May 2023
        auto page = openLoadedPage();
        QVERIFY(page);
        // Today and yesterday make the current streak of 2; the 10th has no note and breaks it.
        // The 7th to the 9th make the longest, 3. The two notes on the 11th add up to 600.
        QCOMPARE(text(page.get(), "currentStreak"), QStringLiteral("当前连续 2 天"));
        QCOMPARE(text(page.get(), "longestStreak"), QStringLiteral("最长连续 3 天"));
        QCOMPARE(text(page.get(), "heatYear"), QStringLiteral("2024年"));
        WritingHeatMapWidget *map = page->heatMap();
        QCOMPARE(map->year(), 2024);
        QCOMPARE(map->hoverText(QDate(2024, 6, 11)), QStringLiteral("2024年6月11日：600 字"));
        QCOMPARE(map->hoverText(QDate(2024, 6, 10)), QStringLiteral("2024年6月10日：没有日记"));

        // The squares are drawn in their shades.
        const QImage image = map->grab().toImage();
        auto shadeAt = [&](QDate day) { return image.pixelColor(map->cellRect(day).center()).rgb(); };
        // Going by these checks, shades rise with the day's count: 1500 gets 4, 600 gets 3, 10
        // gets 1, and an empty day gets 0.
        QCOMPARE(shadeAt(QDate(2024, 6, 12)), WritingHeatMapWidget::shade(4).rgb());
        QCOMPARE(shadeAt(QDate(2024, 6, 11)), WritingHeatMapWidget::shade(3).rgb());
        QCOMPARE(shadeAt(QDate(2024, 6, 9)), WritingHeatMapWidget::shade(1).rgb());
        QCOMPARE(shadeAt(QDate(2024, 6, 10)), WritingHeatMapWidget::shade(0).rgb());
        // Monday-first columns: Sunday 9 June sits under Monday 3 June, left of Monday 10 June.
        QCOMPARE(map->cellRect(QDate(2024, 6, 9)).x(), map->cellRect(QDate(2024, 6, 3)).x());
        QVERIFY(map->cellRect(QDate(2024, 6, 9)).x() < map->cellRect(QDate(2024, 6, 10)).x());
        // dayAt maps a point back to the day whose cell holds it, the reverse of cellRect.
        QCOMPARE(map->dayAt(map->cellRect(QDate(2024, 6, 11)).center()), QDate(2024, 6, 11));

        auto *previous = page->findChild<QPushButton *>(QStringLiteral("heatPreviousYear"));
        auto *next = page->findChild<QPushButton *>(QStringLiteral("heatNextYear"));
        // Notes exist one year earlier, so previous is enabled; next stays off in the current
        // year.
        QVERIFY(previous->isEnabled());
        QVERIFY(!next->isEnabled());
        QTest::mouseClick(previous, Qt::LeftButton);
        QCOMPARE(map->year(), 2023);
        QCOMPARE(text(page.get(), "heatYear"), QStringLiteral("2023年"));
        QVERIFY(!previous->isEnabled());
        QVERIFY(next->isEnabled());
        QCOMPARE(map->hoverText(QDate(2023, 5, 13)), QStringLiteral("2023年5月13日：50 字"));
        // Once 2023 is shown, a day of 2024 has no cell.
        QVERIFY(map->cellRect(QDate(2024, 6, 12)).isEmpty());
        QTest::mouseClick(previous, Qt::LeftButton); // no year before the first note
        QCOMPARE(map->year(), 2023);
    }

    // A click on a written day opens the timeline on that day's newest note.
    void heatMapClick_opensTheTimelineOnThatDay()
    {
        addNote(*m_store, 1, 0.1, 10);
        // 3.2 days back is later in the day than 3.4, so note 2 is the newest of that day and is
        // the note the timeline must select.
        addNote(*m_store, 2, 3.2, 20); // 9 June, the later of two
        addNote(*m_store, 3, 3.4, 30); // 9 June
        addNote(*m_store, 4, 5, 40);
        SettingProvider settings(m_store->hive());
        UserProvider user(m_store->hive());
        {
            // The jump changes the home page's current page, so this test needs the whole main
            // window rather than a lone page.
            MainWindow window(m_store->ui(), &settings, &user);
            window.resize(1280, 800);
            window.show();
            HomePage *home = window.homePage();
            QTRY_VERIFY(home->isFirstLoadDone());
            // After this call the current page is expected to be the statistics widget, as the
            // cast below checks.
            home->getItemFunctions(PageId::Statistics);
            auto *page = qobject_cast<StatisticsWidget *>(home->currentPage());
            QVERIFY(page);
            QTRY_VERIFY(page->isLoaded());
            WritingHeatMapWidget *map = page->heatMap();
            // A day without notes goes nowhere.
            QTest::mouseClick(map, Qt::LeftButton, {}, map->cellRect(QDate(2024, 6, 10)).center());
            // A click on an empty day leaves the statistics page in place.
            QCOMPARE(home->currentPageNumber(), PageId::Statistics);

            QTest::mouseClick(map, Qt::LeftButton, {}, map->cellRect(QDate(2024, 6, 9)).center());
            QTRY_VERIFY(qobject_cast<TimelineWidget *>(home->currentPage()));
            QCOMPARE(home->panel()->selectedEntry(), PageId::Timeline);
            QTRY_COMPARE(qobject_cast<TimelineWidget *>(home->currentPage())->selectedNote().id, int64_t(2));
        }
        // Deletes left behind by the destroyed window run now, while the settings and user
        // providers they may point at still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void closedPage_dropsLateResults()
    {
        addNote(*m_store, 1, 0.1, 10);
        WorkerHold hold(m_store->db());
        // The page sends its queries, which the hold keeps from answering.
        auto page = openPage();
        QCoreApplication::processEvents();
        // The page is destroyed before any answer arrives. After the release, the answers come
        // back for a page that no longer exists, and the test passes if handling them does not
        // crash.
        page.reset();
        hold.release();
        QVERIFY(QTest::qWaitFor([this] { return m_store->db().worker().pending() == 0; }));
        // One more event round delivers anything the worker posted as it finished.
        QTest::qWait(0);
    }
};

QTEST_MAIN(StatisticsPageTest)
#include "tst_statistics.moc"
