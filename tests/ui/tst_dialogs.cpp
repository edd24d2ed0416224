// The shared dialogs: one order of answer buttons, and the calendar's names and chosen day.
#include "controls/ConfirmDialogUtil.h"
#include "editor/MarkdownDialogUtil.h"
#include "theme/Theme.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTimeEdit>
#include <QToolButton>
#include <QtTest>

#include <optional>

namespace {

// The cell of `day` in the calendar's month grid (which shows the month of `day`).
QModelIndex cellOf(QCalendarWidget *calendar, QDate day)
{
    // The month grid is taken to be the calendar's first QTableView descendant, and its model is
    // read cell by cell.
    auto *view = calendar->findChild<QTableView *>();
    QAbstractItemModel *model = view->model();
    // Row 0 holds the weekday names; the month's first day is the first cell reading "1".
    for (int i = 0; i < 7 * (model->rowCount() - 1); ++i) {
        if (model->index(1 + i / 7, i % 7).data().toString() == QLatin1String("1")) {
            // This counts forward from the "1" cell. For example, if "1" sits at i = 2 (row 1,
            // third column), day 5 gives at = 6, which is row 1, column 6.
            const int at = i + day.day() - 1;
            return model->index(1 + at / 7, at % 7);
        }
    }
    // If no cell reads "1", an invalid index is returned, and callers then get an empty visual
    // rect.
    return {};
}

// The colour in the corner of a cell, away from its number.
QColor cellBackground(QCalendarWidget *calendar, QDate day)
{
    auto *view = calendar->findChild<QTableView *>();
    const QRect cell = view->visualRect(cellOf(calendar, day));
    // The viewport is grabbed, and one pixel is read in viewport coordinates, the same frame
    // visualRect uses. The point 2 px inside the top-left corner misses the day number drawn near
    // the centre.
    return view->viewport()->grab().toImage().pixelColor(cell.topLeft() + QPoint(2, 2));
}

} // namespace

class TestDialogs : public QObject
{
    Q_OBJECT

private:
    // The host is rebuilt for every test and dropped after it. Dialogs are found as its children,
    // so any dialog left open dies with it instead of leaking into the next test.
    std::optional<QWidget> m_host;

    QDialog *openedDialog() const
    {
        QDialog *dialog = nullptr;
        // This polls until a visible QDialog child exists, up to QTest's default timeout. If none
        // appears, it returns nullptr, which callers reject with QVERIFY.
        const bool shown = QTest::qWaitFor([&] {
            dialog = m_host->findChild<QDialog *>();
            return dialog && dialog->isVisible();
        });
        return shown ? dialog : nullptr;
    }

    // The calendar dialog, shown, reporting into `answer` (set once it closes).
    QDialog *openCalendar(std::optional<std::optional<QDateTime>> &answer)
    {
        // The callback writes into the caller's `answer` by reference, so `answer` must outlive
        // the dialog. The outer optional stays empty until the dialog answers. An inner nullopt
        // means the dialog answered with no date.
        MarkdownDialogUtil::showCalenderDialog(&*m_host, noteTime(),
                                               [&answer](std::optional<QDateTime> when) { answer = when; });
        return openedDialog();
    }

    // The moment of the note the calendar is opened for.
    static QDateTime noteTime() { return QDateTime(QDate(2024, 3, 5), QTime(21, 40, 10)); }

private slots:
    void init();
    void cleanup();

    void answerButtons_cancelComesFirst_data();
    void answerButtons_cancelComesFirst();
    void calendar_opensOnThisMonthInChinese_withNothingChosen();
    void calendar_tappedDay_isShownChosen_andKeysMoveIt();
    void calendar_monthButtons_turnThePageOnly();
    void calendar_timeOfDay_data();
    void calendar_timeOfDay();
};

void TestDialogs::init()
{
    // Each test gets a fresh, shown 800×600 host that is exposed before any dialog opens on it.
    m_host.emplace();
    m_host->resize(800, 600);
    m_host->show();
    QVERIFY(QTest::qWaitForWindowExposed(&*m_host));
}

void TestDialogs::cleanup()
{
    // Any preset answer is cleared so it cannot answer a confirmation in a later test.
    ConfirmDialogUtil::setNextAnswer(std::nullopt);
    m_host.reset();
}

void TestDialogs::answerButtons_cancelComesFirst_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("confirmName");
    // Each row gives the dialog to open, the confirm button's expected text, and its object name.
    QTest::addRow("address") << "address" << QStringLiteral("更新") << "updateButton";
    QTest::addRow("calendar") << "calendar" << QStringLiteral("确定") << "okButton";
    QTest::addRow("confirmation") << "confirm" << QStringLiteral("确定") << "okButton";
}

void TestDialogs::answerButtons_cancelComesFirst()
{
    QFETCH(QString, dialog);
    QFETCH(QString, confirm);
    QFETCH(QString, confirmName);
    std::optional<bool> confirmed;
    // Only the confirmation dialog gets a callback. The address and calendar dialogs are opened
    // with empty callbacks, so only the "confirm" row can check an answer.
    if (dialog == QLatin1String("address"))
        MarkdownDialogUtil::showAddressDialog(&*m_host, QStringLiteral("杭州"), {});
    else if (dialog == QLatin1String("calendar"))
        MarkdownDialogUtil::showCalenderDialog(&*m_host, noteTime(), {});
    else
        ConfirmDialogUtil::showConfirmDialog(&*m_host, QStringLiteral("恢复"),
                                             QStringLiteral("恢复会覆盖当前数据，确定恢复？"),
                                             [&confirmed](bool answer) { confirmed = answer; });
    QDialog *shown = openedDialog();
    QVERIFY(shown);
    auto *cancel = shown->findChild<QPushButton *>(QStringLiteral("cancelButton"));
    auto *ok = shown->findChild<QPushButton *>(QStringLiteral("%1").arg(confirmName));
    QVERIFY(cancel && ok);
    QCOMPARE(cancel->text(), QStringLiteral("取消"));
    QCOMPARE(ok->text(), confirm);
    QVERIFY(cancel->isVisible() && ok->isVisible());
    // Both buttons are mapped into the dialog's own coordinates, so they can be compared even if
    // they sit in different layouts.
    const QPoint cancelAt = cancel->mapTo(shown, QPoint(0, 0));
    const QPoint okAt = ok->mapTo(shown, QPoint(0, 0));
    QCOMPARE(cancelAt.y(), okAt.y());
    // Cancel must end at or before OK's left edge. For example, cancel at x = 20 with width 80
    // ends at 100, so OK must start at x ≥ 100.
    QVERIFY2(cancelAt.x() + cancel->width() <= okAt.x(),
             qPrintable(QStringLiteral("取消 at %1, %2 at %3").arg(cancelAt.x()).arg(confirm).arg(okAt.x())));
    // The QPointer becomes null if the dialog deletes itself. The check below therefore passes
    // whether clicking OK hides the dialog or destroys it.
    QPointer<QDialog> guard(shown);
    ok->click();
    QTRY_VERIFY(!guard || !guard->isVisible());
    if (dialog == QLatin1String("confirm"))
        QCOMPARE(confirmed, std::optional<bool>(true));
}

void TestDialogs::calendar_opensOnThisMonthInChinese_withNothingChosen()
{
    std::optional<std::optional<QDateTime>> answer;
    QDialog *dialog = openCalendar(answer);
    QVERIFY(dialog);
    auto *calendar = dialog->findChild<QCalendarWidget *>(QStringLiteral("calendar"));
    QVERIFY(calendar);

    // The test reads the current date, so it passes on whatever day it runs.
    const QDate today = QDate::currentDate();
    QVERIFY(dialog->findChild<QLabel *>(QStringLiteral("monthLabel")));
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("monthLabel"))->text(),
             QStringLiteral("%1年%2月").arg(today.year()).arg(today.month()));
    QCOMPARE(calendar->firstDayOfWeek(), Qt::Monday);
    QAbstractItemModel *model = calendar->findChild<QTableView *>()->model();
    QStringList weekdays;
    for (int column = 0; column < 7; ++column)
        weekdays << model->index(0, column).data().toString();
    QCOMPARE(weekdays, QStringList({"一", "二", "三", "四", "五", "六", "日"}));

    // Today is marked by its number only: its cell is drawn like any other day's.
    const QDate other = today.addDays(today.day() < 15 ? 1 : -1);
    // QTRY is used because the grid may not be painted yet when the dialog first appears.
    QTRY_COMPARE(cellBackground(calendar, today), cellBackground(calendar, other));

    dialog->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
    QTRY_VERIFY(answer);
    // Confirming without choosing a day still answers, but with no date.
    QCOMPARE(*answer, std::nullopt);
}

void TestDialogs::calendar_tappedDay_isShownChosen_andKeysMoveIt()
{
    std::optional<std::optional<QDateTime>> answer;
    QDialog *dialog = openCalendar(answer);
    QVERIFY(dialog);
    auto *calendar = dialog->findChild<QCalendarWidget *>(QStringLiteral("calendar"));
    auto *view = calendar->findChild<QTableView *>();
    const QDate today = QDate::currentDate();
    // The 10th exists in every month, so the tapped cell is always in the grid.
    const QDate tapped(today.year(), today.month(), 10);

    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cellOf(calendar, tapped)).center());
    // The accent colour filling the cell's corner is how a chosen day looks.
    QTRY_COMPARE(cellBackground(calendar, tapped), Theme::palette().accent);

    // The arrow key moves the chosen look to the next day, and "确定" returns that day.
    view->setFocus();
    // The key goes to the grid, which has just been given focus, and moves the choice from the
    // 10th to the 11th.
    QTest::keyClick(view, Qt::Key_Right);
    QTRY_COMPARE(cellBackground(calendar, tapped.addDays(1)), Theme::palette().accent);
    QVERIFY(cellBackground(calendar, tapped) != Theme::palette().accent);
    dialog->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
    QTRY_VERIFY(answer);
    // The answer pairs the chosen day with the note's full time, seconds included (21:40:10).
    QCOMPARE(*answer, std::optional<QDateTime>(QDateTime(tapped.addDays(1), noteTime().time())));
}

void TestDialogs::calendar_monthButtons_turnThePageOnly()
{
    std::optional<std::optional<QDateTime>> answer;
    QDialog *dialog = openCalendar(answer);
    QVERIFY(dialog);
    auto *calendar = dialog->findChild<QCalendarWidget *>(QStringLiteral("calendar"));
    auto *label = dialog->findChild<QLabel *>(QStringLiteral("monthLabel"));
    auto *next = dialog->findChild<QToolButton *>(QStringLiteral("nextMonth"));
    auto *previous = dialog->findChild<QToolButton *>(QStringLiteral("previousMonth"));
    QVERIFY(label && next && previous);

    // The page is set directly, and the label must follow a page change made by code, not only one
    // made by the buttons.
    calendar->setCurrentPage(2026, 11);
    QCOMPARE(label->text(), QStringLiteral("2026年11月"));
    next->click();
    QCOMPARE(label->text(), QStringLiteral("2026年12月"));
    // Going forward from December rolls over to January of the next year.
    next->click();
    QCOMPARE(label->text(), QStringLiteral("2027年1月"));
    previous->click();
    QCOMPARE(label->text(), QStringLiteral("2026年12月"));

    // The first and last months of the calendar end the way.
    calendar->setCurrentPage(2010, 10);
    QVERIFY(!previous->isEnabled());
    QVERIFY(next->isEnabled());
    calendar->setCurrentPage(2030, 3);
    QVERIFY(previous->isEnabled());
    QVERIFY(!next->isEnabled());

    dialog->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
    QTRY_VERIFY(answer);
    // Turning pages alone chooses nothing, so confirming answers with no date.
    QCOMPARE(*answer, std::nullopt);
}

// The time of day is set beside the day; the note's seconds stay unless the time was changed, and
// confirming with nothing changed answers nothing.
void TestDialogs::calendar_timeOfDay_data()
{
    QTest::addColumn<int>("tappedDay"); // 0: none
    QTest::addColumn<QTime>("typed");   // invalid: left as shown
    QTest::addColumn<QDateTime>("expected");
    const QDate today = QDate::currentDate();
    QTest::addRow("nothing changed") << 0 << QTime() << QDateTime();
    // Only the time changes, so the note's date 2024-03-05 stays and the seconds become zero.
    QTest::addRow("time only") << 0 << QTime(8, 15) << QDateTime(QDate(2024, 3, 5), QTime(8, 15));
    QTest::addRow("day and time") << 12 << QTime(23, 59)
                                  << QDateTime(QDate(today.year(), today.month(), 12), QTime(23, 59));
    // Only the day changes, so the note's time 21:40:10 is kept, seconds included.
    QTest::addRow("day only keeps the seconds")
        << 12 << QTime() << QDateTime(QDate(today.year(), today.month(), 12), QTime(21, 40, 10));
    // A time put back to what was shown counts as no change, so confirming answers nothing.
    QTest::addRow("time set back as shown") << 0 << QTime(21, 40) << QDateTime();
}

void TestDialogs::calendar_timeOfDay()
{
    QFETCH(int, tappedDay);
    QFETCH(QTime, typed);
    QFETCH(QDateTime, expected);
    std::optional<std::optional<QDateTime>> answer;
    QDialog *dialog = openCalendar(answer);
    QVERIFY(dialog);
    auto *timeEdit = dialog->findChild<QTimeEdit *>(QStringLiteral("timeEdit"));
    QVERIFY(timeEdit);
    // The editor shows the note's time to the minute, without its seconds.
    QCOMPARE(timeEdit->time(), QTime(21, 40));
    if (tappedDay) {
        auto *calendar = dialog->findChild<QCalendarWidget *>(QStringLiteral("calendar"));
        // The clicked signal is emitted directly for a day in the shown month, which skips the
        // mouse and finding the cell.
        Q_EMIT calendar->clicked(QDate(calendar->yearShown(), calendar->monthShown(), tappedDay));
    }
    if (typed.isValid()) {
        // Setting midnight first makes the next setTime a real change even when `typed` equals the
        // shown 21:40, as in the "time set back as shown" row.
        timeEdit->setTime(QTime(0, 0));
        timeEdit->setTime(typed);
    }
    dialog->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
    QTRY_VERIFY(answer);
    // An invalid expected value stands for "answered with nothing".
    QCOMPARE(*answer, expected.isValid() ? std::optional<QDateTime>(expected) : std::nullopt);
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
