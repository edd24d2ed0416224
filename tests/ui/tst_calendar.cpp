// test-time-zones: Asia/Shanghai America/Los_Angeles
#include "AppInstanceFixture.h"
#include "Records.h"

#include "base/BusyTracker.h"
#include "base/Clock.h"
#include "controls/IconButton.h"
#include "controls/MessageBar.h"
#include "editor/MarkdownEditorWrapWidget.h"
#include "notes/CalendarMonthView.h"
#include "notes/CalendarWidget.h"
#include "notes/NoteListModel.h"
#include "notes/NoteListWidget.h"
#include "notes/NoteNormalTitle.h"
#include "notes/NoteTitleRoute.h"
#include "notes/TimelineWidget.h"
#include "store/AppDB.h"

#include <QApplication>
#include <QListView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// An instant given in the zone the test runs in.
int64_t local(int y, int mo, int d, int h, int mi)
{
    // No time zone is passed, so this is local time: the same call gives a different instant under
    // each test zone. None of the times used falls between 1:00 and 3:00, the hours that daylight
    // saving skips or repeats.
    return QDateTime(QDate(y, mo, d), QTime(h, mi)).toMSecsSinceEpoch();
}

// One note for makeTimeline. The id is also used to tell the notes apart in checks, the time is
// milliseconds since the epoch, and a nonzero isRemove puts the note in the trash.
struct Stored
{
    int64_t id;
    int64_t time;
    QString content;
    // The default of 0 lets three-value initializers, as in the jump tests, describe live notes.
    int isRemove = 0;
};

using DayCounts = QMap<int, int64_t>;

} // namespace

// Registering the type lets QTest::addColumn and QFETCH carry a day-of-month to count map. The
// alias is needed because a template argument with a comma would split the macro's argument.
Q_DECLARE_METATYPE(DayCounts)

// The timeline's calendar: the month in Chinese with marks by local day, the keys and the
// year / month jump, and the jump of the list and the editor to a chosen day.
class TestCalendar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each test function and each data row gets a new fixture, so notes stored by one never show
    // up in another.
    void init();
    void cleanup();

    void month_isChineseMondayFirst_withTodayOutlined();
    void marks_countWritingByLocalDay_data();
    void marks_countWritingByLocalDay();
    void marks_areDrawnAndGrowWithTheCharacters();
    void keysAndArrows_changeMonth_oneQueryPerMonth();
    void titleClick_jumpsToAnyYearAndMonth();
    void jump_toDayWithNotes_selectsItsNewest_andTheEditorShowsIt();
    void jump_toDayWithout_goesToNearestEarlierDay_andSaysSo();
    void jump_beforeEveryNote_keepsTheSelection();
    void jump_acrossDaylightSaving_data();
    void jump_acrossDaylightSaving();
    void titleIconAndCtrlG_openIt_andChoosingJumps();

private:
    TimelineWidget *makeTimeline(const QList<Stored> &stored);
    static CalendarWidget *waitForCalendar();
    static bool waitForMonth(CalendarWidget *calendar, int year, int month);

    // Created anew in init and destroyed near the end of cleanup, after every widget and pending
    // task that may use it.
    std::unique_ptr<AppInstanceFixture> m_store;
    // Owns the timeline page built by makeTimeline and deletes it in cleanup before the store goes
    // away.
    std::unique_ptr<QWidget> m_window;
    // A QPointer becomes null once the calendar is destroyed. The tests wait on that after closing
    // it, and cleanup can delete whatever is left without deleting it twice.
    QPointer<CalendarWidget> m_calendar;
};

void TestCalendar::init()
{
    m_store = std::make_unique<AppInstanceFixture>();
}

// Teardown order matters: popups and widgets first, then any background work, then the store, so
// nothing queued can reach a destroyed database.
void TestCalendar::cleanup()
{
    // A calendar opened from the timeline is the active popup; closing it first keeps it from
    // outliving the page it belongs to.
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    // Deleting a null pointer does nothing, so this also works when the calendar already destroyed
    // itself.
    delete m_calendar.data();
    m_window.reset();
    // Work still counted by BusyTracker may use the store, so it must finish before the store is
    // reset.
    QVERIFY(QTest::qWaitFor([] { return BusyTracker::pending() == 0; }));
    m_store.reset();
    Clock::reset();
}

// Stores every note, but hands the page only the notes not in the trash, newest first, under the
// all-notes title. This matches what the timeline shows for stored data.
TimelineWidget *TestCalendar::makeTimeline(const QList<Stored> &stored)
{
    QList<Note> notes;
    for (const Stored &s : stored) {
        // The title is "note <id>", so each note can be told apart in the list.
        const Note n = Records::note(s.id, s.time, QStringLiteral("note %1").arg(s.id), s.content, -1, s.isRemove);
        m_store->insert(n);
        if (!s.isRemove)
            notes.append(n);
    }
    NoteDao::sortByTimeDesc(notes);
    NoteListWrap wrap;
    wrap.titleInfo.title = QStringLiteral("全部日记");
    wrap.noteList = notes;
    auto *page = new TimelineWidget(m_store->ui(), wrap);
    // The page is owned by m_window from here on, and the test gets only a raw pointer.
    m_window.reset(page);
    page->resize(1200, 800);
    page->show();
    page->activateWindow();
    // A window that is never exposed only logs a warning; the test then goes on and fails at its
    // own checks.
    if (!QTest::qWaitForWindowExposed(page))
        qWarning("page not exposed");
    return page;
}

// Polls the active popup until it is a CalendarWidget. It returns nullptr if none appears within
// qWaitFor's default timeout.
CalendarWidget *TestCalendar::waitForCalendar()
{
    CalendarWidget *calendar = nullptr;
    const bool open = QTest::qWaitFor([&] {
        calendar = qobject_cast<CalendarWidget *>(QApplication::activePopupWidget());
        return calendar != nullptr;
    });
    return open ? calendar : nullptr;
}

// Day counts are fetched asynchronously, so marks can be read only after the month reports it has
// loaded. Capturing by reference is fine because qWaitFor runs the lambda before returning.
bool TestCalendar::waitForMonth(CalendarWidget *calendar, int year, int month)
{
    return QTest::qWaitFor([&] { return calendar->isMonthLoaded(year, month); });
}

void TestCalendar::month_isChineseMondayFirst_withTodayOutlined()
{
    // The calendar has no parent and is shown as its own window; cleanup deletes it through
    // m_calendar.
    m_calendar = new CalendarWidget(m_store->ui(), QDate(2026, 12, 15));
    m_calendar->show();
    QCOMPARE(m_calendar->titleText(), QStringLiteral("2026年12月"));
    // Row 0 of the table's model holds the weekday header, and the weeks start at row 1.
    auto *table = m_calendar->monthView()->findChild<QTableView *>();
    QVERIFY(table);
    QStringList header;
    for (int column = 0; column < 7; ++column)
        header << table->model()->data(table->model()->index(0, column)).toString();
    QCOMPARE(header, QStringList({"一", "二", "三", "四", "五", "六", "日"}));
    // December 2026 starts on a Tuesday: the first row holds Monday 30 November, then 1 December.
    QCOMPARE(table->model()->data(table->model()->index(1, 0)).toInt(), 30);
    QCOMPARE(table->model()->data(table->model()->index(1, 1)).toInt(), 1);

    // Today carries an outline that another day without notes does not.
    CalendarMonthView *view = m_calendar->monthView();
    // Today is fixed so the test does not depend on the real date. The selection is put on the
    // 20th, away from the three cells compared, so selection drawing cannot cause the difference.
    view->setToday(QDate(2026, 12, 9));
    view->setSelectedDate(QDate(2026, 12, 20));
    // Each cell is painted into its own 40×40 image through the same paintDay the view uses.
    QImage today(40, 40, QImage::Format_ARGB32_Premultiplied);
    QImage plain(40, 40, QImage::Format_ARGB32_Premultiplied);
    view->paintDay(&today, QDate(2026, 12, 9));
    view->paintDay(&plain, QDate(2026, 12, 10));
    QImage plainAgain(40, 40, QImage::Format_ARGB32_Premultiplied);
    view->paintDay(&plainAgain, QDate(2026, 12, 11));
    // The outline runs along the top of the cell; plain days have nothing there.
    QVERIFY(today.pixelColor(20, 3) != plain.pixelColor(20, 3));
    QCOMPARE(plainAgain.pixelColor(20, 3), plain.pixelColor(20, 3));
}

// Marks come from the notes' local days: a note just after local midnight or just before the next
// one belongs to that day in every zone, a day whose notes are empty is still marked, the trash
// never counts, and the day after a change of daylight saving time starts at its own midnight.
// A day's figure is the statistics' count of its notes' titles and texts: Markdown marks and spaces
// are not writing.
void TestCalendar::marks_countWritingByLocalDay_data()
{
    // times, contents and removed are parallel lists: index i describes one note, and every note
    // gets the title "题".
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<QList<int64_t>>("times");
    QTest::addColumn<QStringList>("contents");
    QTest::addColumn<QList<int>>("removed");
    QTest::addColumn<DayCounts>("expected");

    // Each day counts its notes' titles (1 each) plus text. On the 10th, "**abc**" gives 1+3 and
    // "日记 😀" gives 1+3 (the emoji is one character, the space none), so 8. The 1st gives 1+1=2 and
    // the 31st gives 1+2=3. The empty note on the 11th still marks that day with 1. The November
    // and January notes fall outside the month, and the 12th holds only trash.
    QTest::newRow("edges of local days") << 2026 << 12
                                         << QList<int64_t>{local(2026, 12, 10, 0, 30), local(2026, 12, 10, 23, 30),
                                                           local(2026, 12, 11, 12, 0), local(2026, 11, 30, 23, 59),
                                                           local(2027, 1, 1, 0, 0),    local(2026, 12, 12, 9, 0),
                                                           local(2026, 12, 1, 0, 0),   local(2026, 12, 31, 23, 59)}
                                         << QStringList{"**abc**", "日记 😀", "", "x", "y", "trash", "1", "22"}
                                         << QList<int>{0, 0, 0, 0, 0, 1, 0, 0}
                                         << DayCounts{{1, 2}, {10, 8}, {11, 1}, {31, 3}};
    // Under America/Los_Angeles, 8 March 2026 is 23 hours long. 23:30 on the 7th gives 1+1=2,
    // 23:30 on the 8th gives 1+2=3, and 0:30 on the 9th gives 1+3=4 on its own day.
    QTest::newRow("spring forward") << 2026 << 3
                                    << QList<int64_t>{local(2026, 3, 8, 23, 30), local(2026, 3, 9, 0, 30),
                                                      local(2026, 3, 7, 23, 30)}
                                    << QStringList{"aa", "bbb", "c"} << QList<int>{0, 0, 0}
                                    << DayCounts{{7, 2}, {8, 3}, {9, 4}};
    // 1 November 2026 is 25 hours long in Los Angeles. Its 23:30 note stays on the 1st (1+2=3),
    // and 0:30 the next day counts on the 2nd (1+3=4).
    QTest::newRow("fall back") << 2026 << 11 << QList<int64_t>{local(2026, 11, 1, 23, 30), local(2026, 11, 2, 0, 30)}
                               << QStringList{"aa", "bbb"} << QList<int>{0, 0} << DayCounts{{1, 3}, {2, 4}};
    // The only note lies in March, so February's map is empty and every day must show no mark and
    // a count of 0.
    QTest::newRow("empty month") << 2026 << 2 << QList<int64_t>{local(2026, 3, 1, 0, 0)} << QStringList{"a"}
                                 << QList<int>{0} << DayCounts{};
}

void TestCalendar::marks_countWritingByLocalDay()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(QList<int64_t>, times);
    QFETCH(QStringList, contents);
    QFETCH(QList<int>, removed);
    QFETCH(DayCounts, expected);
    // Ids start at 100 and every note gets the title "题", so each note adds 1 to its day beyond
    // its text.
    for (int i = 0; i < times.size(); ++i)
        m_store->insert(Records::note(100 + i, times.at(i), QStringLiteral("题"), contents.at(i), -1, removed.at(i)));

    // The query result is checked before the widget, so the counts are verified apart from drawing
    // and loading.
    QCOMPARE(m_store->db().noteDao().getMonthDayCounts(year, month).result(), expected);

    // Opening on the 15th makes the tested month the one shown and loaded.
    m_calendar = new CalendarWidget(m_store->ui(), QDate(year, month, 15));
    m_calendar->show();
    QVERIFY(waitForMonth(m_calendar, year, month));
    CalendarMonthView *view = m_calendar->monthView();
    // Walks every day of the month until addDays leaves it. A day must be marked exactly when it
    // has a key, and its count must equal the value, or 0 when absent.
    for (QDate d(year, month, 1); d.month() == month; d = d.addDays(1)) {
        QCOMPARE(view->hasMark(d), expected.contains(d.day()));
        QCOMPARE(view->marksOn(d), expected.value(d.day(), 0));
    }
}

// A marked day is drawn differently from an unmarked one, and more characters draw a stronger mark.
void TestCalendar::marks_areDrawnAndGrowWithTheCharacters()
{
    // The level is 0 only when the day has no notes. A day with notes but no characters still gets
    // level 1, and the level rises strictly through 20, 300 and 1500 characters.
    QCOMPARE(CalendarMonthView::markLevel(false, 0), 0);
    QCOMPARE(CalendarMonthView::markLevel(true, 0), 1);
    QVERIFY(CalendarMonthView::markLevel(true, 1500) > CalendarMonthView::markLevel(true, 300));
    QVERIFY(CalendarMonthView::markLevel(true, 300) > CalendarMonthView::markLevel(true, 20));

    m_calendar = new CalendarWidget(m_store->ui(), QDate(2026, 12, 1));
    CalendarMonthView *view = m_calendar->monthView();
    // Today is set outside December, so no cell painted here gets the today outline.
    view->setToday(QDate(2026, 1, 1));
    // The counts are set directly without a query: 20 characters on the 10th, 5000 on the 11th,
    // nothing on the 12th.
    view->setMonthMarks(2026, 12, DayCounts{{10, 20}, {11, 5000}});
    QImage none(40, 40, QImage::Format_ARGB32_Premultiplied);
    QImage few(40, 40, QImage::Format_ARGB32_Premultiplied);
    QImage many(40, 40, QImage::Format_ARGB32_Premultiplied);
    view->paintDay(&none, QDate(2026, 12, 12));
    view->paintDay(&few, QDate(2026, 12, 10));
    view->paintDay(&many, QDate(2026, 12, 11));
    // The corner of the cell holds the tint only.
    const QColor cornerNone = none.pixelColor(6, 20);
    const QColor cornerFew = few.pixelColor(6, 20);
    const QColor cornerMany = many.pixelColor(6, 20);
    QVERIFY(cornerFew != cornerNone);
    QVERIFY(cornerMany != cornerFew);
    // A stronger mark must also be darker, not just a different colour.
    QVERIFY(cornerMany.lightness() < cornerFew.lightness());
}

void TestCalendar::keysAndArrows_changeMonth_oneQueryPerMonth()
{
    m_calendar = new CalendarWidget(m_store->ui(), QDate(2026, 12, 15));
    m_calendar->show();
    m_calendar->activateWindow();
    QVERIFY(waitForMonth(m_calendar, 2026, 12));
    // Showing the first month issues exactly one query.
    QCOMPARE(m_calendar->queriesIssued(), 1);
    // Keys go to the month's table view, which handles PageUp/PageDown and the arrows.
    QWidget *keys = m_calendar->monthView()->findChild<QTableView *>();
    QVERIFY(keys);

    // The title changes at once on the key press, before the new month's counts have loaded.
    QTest::keyClick(keys, Qt::Key_PageDown);
    QCOMPARE(m_calendar->titleText(), QStringLiteral("2027年1月"));
    QVERIFY(waitForMonth(m_calendar, 2027, 1));
    // January back to December, then to November. December is already loaded, so only November
    // adds a query; the next and previous buttons then move between two loaded months.
    QTest::keyClick(keys, Qt::Key_PageUp);
    QTest::keyClick(keys, Qt::Key_PageUp);
    QCOMPARE(m_calendar->titleText(), QStringLiteral("2026年11月"));
    QTest::mouseClick(m_calendar->nextButton(), Qt::LeftButton);
    QCOMPARE(m_calendar->titleText(), QStringLiteral("2026年12月"));
    QTest::mouseClick(m_calendar->previousButton(), Qt::LeftButton);
    QCOMPARE(m_calendar->titleText(), QStringLiteral("2026年11月"));
    QVERIFY(waitForMonth(m_calendar, 2026, 11));
    // December, January, November: one query each, however often they were shown.
    QCOMPARE(m_calendar->queriesIssued(), 3);

    // Arrows move the day; Enter chooses it.
    QSignalSpy chosen(m_calendar.data(), &CalendarWidget::daySelected);
    // The selected day is carried from 15 December into November as the 15th. Right adds a day and
    // Down a week, so Enter chooses 15 + 1 + 7 = 23 November.
    QTest::keyClick(keys, Qt::Key_Right);
    QTest::keyClick(keys, Qt::Key_Down);
    QTest::keyClick(keys, Qt::Key_Return);
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.first().first().toDate(), QDate(2026, 11, 15).addDays(8));
}

void TestCalendar::titleClick_jumpsToAnyYearAndMonth()
{
    // Starting on the 31st tests what happens to the selected day when the chosen month is
    // shorter.
    m_calendar = new CalendarWidget(m_store->ui(), QDate(2026, 12, 31));
    m_calendar->show();
    QTest::mouseClick(m_calendar->titleButton(), Qt::LeftButton);
    QVERIFY(m_calendar->isJumpPanelShown());
    // The jump panel opens on the calendar's year, with the shown month's button checked.
    QCOMPARE(m_calendar->jumpYear(), 2026);
    QVERIFY(m_calendar->jumpMonthButton(12)->isChecked());
    // Two clicks go from 2026 to 2024, and picking February closes the panel. Since 2024 is a leap
    // year, the 31st becomes the 29th.
    QTest::mouseClick(m_calendar->jumpPreviousYear(), Qt::LeftButton);
    QTest::mouseClick(m_calendar->jumpPreviousYear(), Qt::LeftButton);
    QTest::mouseClick(m_calendar->jumpMonthButton(2), Qt::LeftButton);
    QVERIFY(!m_calendar->isJumpPanelShown());
    QCOMPARE(m_calendar->titleText(), QStringLiteral("2024年2月"));
    // The chosen day follows into the shorter month.
    QCOMPARE(m_calendar->monthView()->selectedDate(), QDate(2024, 2, 29));
    QVERIFY(waitForMonth(m_calendar, 2024, 2));

    // Escape leaves the grid first, then closes the calendar.
    QTest::mouseClick(m_calendar->titleButton(), Qt::LeftButton);
    // The first Escape, sent while the panel is open, only closes the panel; the calendar stays
    // visible.
    QTest::keyClick(m_calendar.data(), Qt::Key_Escape);
    QVERIFY(!m_calendar->isJumpPanelShown());
    QVERIFY(m_calendar->isVisible());
}

void TestCalendar::jump_toDayWithNotes_selectsItsNewest_andTheEditorShowsIt()
{
    TimelineWidget *page = makeTimeline({{1, local(2026, 12, 12, 8, 0), "newest"},
                                         {2, local(2026, 12, 10, 21, 0), "late"},
                                         {3, local(2026, 12, 10, 7, 0), "early"},
                                         {4, local(2026, 12, 8, 12, 0), "old"}});
    // A message is posted before the jump. Because it is still the last one afterwards, jumping to
    // a day that has notes posts nothing.
    MessageBar::show(page, QStringLiteral("before"));
    // The return value is the day actually reached. Two notes fall on the 10th, and the later one,
    // note 2 at 21:00, is selected and opened in the editor.
    QCOMPARE(page->jumpToDay(QDate(2026, 12, 10)), QDate(2026, 12, 10));
    NoteListWidget *list = page->noteList();
    QCOMPARE(list->model()->noteAt(list->selectedIndex()).id, int64_t(2));
    QCOMPARE(page->editor()->noteId(), int64_t(2));
    QCOMPARE(page->editor()->contentField()->toPlainText(), QStringLiteral("late"));
    QCOMPARE(MessageBar::lastMessage(), QStringLiteral("before"));
    // The selected card's rectangle must overlap the viewport, so the list has scrolled the chosen
    // note into view.
    const QRect card = list->view()->visualRect(list->model()->index(list->selectedIndex()));
    QVERIFY(list->view()->viewport()->rect().intersects(card));
}

void TestCalendar::jump_toDayWithout_goesToNearestEarlierDay_andSaysSo()
{
    // The list is not in time order (a changed date does not move a card): the jump still finds
    // the nearest earlier day.
    TimelineWidget *page = makeTimeline({{1, local(2026, 12, 12, 8, 0), "a"},
                                         {2, local(2026, 12, 3, 9, 0), "b"},
                                         {3, local(2026, 12, 8, 22, 0), "c"},
                                         {4, local(2026, 12, 8, 6, 0), "d"}});
    // The 11th has no notes. The nearest earlier day with notes is the 8th, ahead of the 3rd. On
    // the 8th, note 3 at 22:00 is newer than note 4 at 6:00, so the editor opens note 3.
    QCOMPARE(page->jumpToDay(QDate(2026, 12, 11)), QDate(2026, 12, 8));
    QCOMPARE(page->editor()->noteId(), int64_t(3));
    // The message names the day actually reached.
    QCOMPARE(MessageBar::lastMessage(), QStringLiteral("这一天没有日记，已跳到 2026年12月8日"));
}

void TestCalendar::jump_beforeEveryNote_keepsTheSelection()
{
    TimelineWidget *page = makeTimeline({{1, local(2026, 12, 12, 8, 0), "a"}, {2, local(2026, 12, 3, 9, 0), "b"}});
    // This selects the second row of the newest-first list, note 2 of 3 December, which is the
    // note the editor must still show.
    page->noteList()->selectNote(1);
    // The 2nd comes before every note, so no day is found and an invalid date is returned.
    QVERIFY(!page->jumpToDay(QDate(2026, 12, 2)).isValid());
    QCOMPARE(page->editor()->noteId(), int64_t(2));
    QCOMPARE(MessageBar::lastMessage(), QStringLiteral("这一天及以前都没有日记"));
}

// A day is the local calendar day however long it is: 23 hours when the clocks spring forward,
// 25 when they fall back (in zones without daylight saving these are ordinary days).
void TestCalendar::jump_acrossDaylightSaving_data()
{
    // expectedDay and expectedId are read by QTEST inside the test by column name.
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QList<int64_t>>("times");
    QTest::addColumn<int64_t>("expectedId");
    QTest::addColumn<QDate>("expectedDay");

    // The short day's 23:30 note (id 2) belongs to 8 March. The 0:30 note (id 1) is already on the
    // 9th.
    QTest::newRow("short day, notes that day")
        << QDate(2026, 3, 8) << QList<int64_t>{local(2026, 3, 9, 0, 30), local(2026, 3, 8, 23, 30)} << int64_t(2)
        << QDate(2026, 3, 8);
    // Nothing is stored on the 10th, and the 11th comes later, so the jump goes back across the
    // short day to its 23:30 note.
    QTest::newRow("day after the short day, none that day")
        << QDate(2026, 3, 10) << QList<int64_t>{local(2026, 3, 11, 9, 0), local(2026, 3, 8, 23, 30)} << int64_t(2)
        << QDate(2026, 3, 8);
    // The 23:30 note (id 2) falls in the 25-hour day's last hour and must still count for 1
    // November, not the 2nd.
    QTest::newRow("long day, its last hour")
        << QDate(2026, 11, 1)
        << QList<int64_t>{local(2026, 11, 2, 0, 30), local(2026, 11, 1, 23, 30), local(2026, 10, 31, 12, 0)}
        << int64_t(2) << QDate(2026, 11, 1);
    // Only the next day and 31 October have notes, so the jump falls back to 31 October's note, id
    // 2.
    QTest::newRow("long day without notes")
        << QDate(2026, 11, 1) << QList<int64_t>{local(2026, 11, 2, 0, 30), local(2026, 10, 31, 23, 30)} << int64_t(2)
        << QDate(2026, 10, 31);
}

void TestCalendar::jump_acrossDaylightSaving()
{
    QFETCH(QDate, day);
    QFETCH(QList<int64_t>, times);
    QList<Stored> stored;
    for (int i = 0; i < times.size(); ++i)
        stored.append({i + 1, times.at(i), QStringLiteral("n%1").arg(i + 1)});
    TimelineWidget *page = makeTimeline(stored);
    QTEST(page->jumpToDay(day), "expectedDay");
    QTEST(page->editor()->noteId(), "expectedId");
}

void TestCalendar::titleIconAndCtrlG_openIt_andChoosingJumps()
{
    TimelineWidget *page = makeTimeline(
        {{1, local(2026, 12, 12, 8, 0), "a"}, {2, local(2026, 12, 5, 9, 0), "b"}, {3, local(2026, 11, 20, 9, 0), "c"}});
    // The all-notes list carries a NoteNormalTitle bar, and that bar has the calendar button.
    auto *bar = qobject_cast<NoteNormalTitle *>(page->noteList()->titleRoute()->bar());
    QVERIFY(bar);
    QTest::mouseClick(bar->calendarButton(), Qt::LeftButton);
    CalendarWidget *calendar = waitForCalendar();
    QVERIFY(calendar);
    // Kept in m_calendar so cleanup deletes it if a check below fails.
    m_calendar = calendar;
    // It opens on the month of the note shown, with its days marked.
    QCOMPARE(calendar->titleText(), QStringLiteral("2026年12月"));
    QVERIFY(waitForMonth(calendar, 2026, 12));
    QVERIFY(calendar->monthView()->hasMark(QDate(2026, 12, 5)));
    // ORVALEN_SCREENSHOT_DIR=… keeps a picture of the calendar over the diary, to look at.
    const QString shots = qEnvironmentVariable("ORVALEN_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QImage picture = page->grab().toImage();
        QPainter p(&picture);
        // The calendar is a top-level popup, so its position is global and is mapped into the
        // page's coordinates before being drawn over it.
        p.drawPixmap(page->mapFromGlobal(calendar->pos()), calendar->grab());
        p.end();
        QVERIFY(picture.save(shots + QStringLiteral("/calendar.png")));
    }
    calendar->close();
    // Waits until the calendar is destroyed, not just hidden.
    QVERIFY(QTest::qWaitFor([&] { return !m_calendar; }));

    // The popup took activation, so the page must be active again before the shortcut reaches it.
    page->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(page));
    QListView *list = page->noteList()->view();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_G, Qt::ControlModifier);
    calendar = waitForCalendar();
    QVERIFY(calendar);
    m_calendar = calendar;
    QTest::mouseClick(calendar->previousButton(), Qt::LeftButton);
    QCOMPARE(calendar->titleText(), QStringLiteral("2026年11月"));
    // 25 November has no notes. The nearest earlier note is note 3 of the 20th, and choosing a day
    // also closes the calendar.
    calendar->choose(QDate(2026, 11, 25));
    QVERIFY(QTest::qWaitFor([&] { return !m_calendar; }));
    QCOMPARE(page->editor()->noteId(), int64_t(3));
    QCOMPARE(MessageBar::lastMessage(), QStringLiteral("这一天没有日记，已跳到 2026年11月20日"));

    // While searching there is no all-notes bar, and Ctrl+G opens nothing.
    page->noteList()->actionCallback(SearchInfo{}, NoteActionId::OpenSearch);
    QTest::qWait(0);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_G, Qt::ControlModifier);
    QVERIFY(!qobject_cast<CalendarWidget *>(QApplication::activePopupWidget()));
}

QTEST_MAIN(TestCalendar)
#include "tst_calendar.moc"
