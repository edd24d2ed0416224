/*
 * A popup for choosing a day: a header with month arrows, a month title button and a today button,
 * above a stack holding the CalendarMonthView and a year-and-month jump panel. Every page change
 * goes through `onPageChanged`, which sets the title, enables the arrows against the view's date
 * range and has `loadMonth` fetch that month's per-day character counts, each month at most once
 * unless the fetch failed. Clicking or activating a day emits `daySelected` and closes the popup,
 * which deletes itself on close. Escape leaves the jump panel first and closes only from the day
 * grid.
 */
#include "notes/CalendarWidget.h"

#include "app/AppContext.h"
#include "base/Errors.h"
#include "notes/CalendarMonthView.h"
#include "store/CategoryDao.h"
#include "store/NoteDao.h"
#include "theme/Theme.h"

#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton *flatButton(QWidget *parent, const QString &name, const QString &text, const QString &tip = {})
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::NoFocus);
    b->setStyleSheet(Theme::qss(QStringLiteral("QToolButton { border: none; border-radius: 4px;"
                                               " color: @text; padding: 2px 6px; }"
                                               "QToolButton:hover { background: @accentTint; }"
                                               "QToolButton:checked { background: @accent; color: @onAccent; }"
                                               "QToolButton:disabled { color: @hintText; }")));
    return b;
}

void setPixelFont(QWidget *w, int size, QFont::Weight weight = QFont::Normal)
{
    QFont f = w->font();
    f.setPixelSize(size);
    f.setWeight(weight);
    w->setFont(f);
}

QString monthTitle(int year, int month)
{
    return QStringLiteral("%1年%2月").arg(year).arg(month);
}

} // namespace

// As a Qt::Popup the frame closes when the user clicks outside it.
CalendarWidget::CalendarWidget(const UiContext &ui, QDate shown, QWidget *parent) : QFrame(parent, Qt::Popup), m_ui(ui)
{
    setObjectName(QStringLiteral("calendarPopup"));
    // Closing, by choice, Escape or a click outside, deletes the popup.
    setAttribute(Qt::WA_DeleteOnClose);
    setStyleSheet(Theme::qss(QStringLiteral("#calendarPopup { background: @card; border: 1px solid @divider; }")));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
    column->addWidget(buildHeader());

    m_stack = new QStackedWidget(this);
    m_view = new CalendarMonthView(m_stack);
    m_stack->addWidget(m_view);
    m_stack->addWidget(buildJumpPanel());
    column->addWidget(m_stack, 1);

    connect(m_view, &QCalendarWidget::currentPageChanged, this, &CalendarWidget::onPageChanged);
    connect(m_view, &QCalendarWidget::clicked, this, &CalendarWidget::choose);
    connect(m_view, &QCalendarWidget::activated, this, &CalendarWidget::choose);

    // An invalid `shown` starts on the view's today.
    const QDate day = shown.isValid() ? shown : m_view->today();
    m_view->setSelectedDate(day);
    m_view->setCurrentPage(day.year(), day.month());
    // Called directly as well, so the title, arrows and marks are set even when the page did not
    // change and no signal came.
    onPageChanged(m_view->yearShown(), m_view->monthShown());
    // Focus on the grid lets the arrows and Enter work at once.
    m_view->setFocus();
}

QWidget *CalendarWidget::buildHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_previous =
        flatButton(header, QStringLiteral("previousMonth"), QStringLiteral("‹"), QStringLiteral("上个月 (PageUp)"));
    m_next = flatButton(header, QStringLiteral("nextMonth"), QStringLiteral("›"), QStringLiteral("下个月 (PageDown)"));
    for (QToolButton *b : {m_previous, m_next}) {
        setPixelFont(b, 20);
        b->setFixedSize(32, 28);
    }
    m_title = flatButton(header, QStringLiteral("monthTitle"), QString(), QStringLiteral("选择年份和月份"));
    setPixelFont(m_title, Theme::fontSubtitle, QFont::DemiBold);
    m_todayButton = flatButton(header, QStringLiteral("todayButton"), QStringLiteral("今天"));
    setPixelFont(m_todayButton, Theme::fontSmall);
    row->addWidget(m_previous);
    row->addStretch(1);
    row->addWidget(m_title);
    row->addStretch(1);
    row->addWidget(m_todayButton);
    row->addWidget(m_next);

    // Returning to the days first lets the arrows leave the jump panel.
    connect(m_previous, &QToolButton::clicked, this, [this] {
        showDays();
        m_view->showPreviousMonth();
    });
    connect(m_next, &QToolButton::clicked, this, [this] {
        showDays();
        m_view->showNextMonth();
    });
    connect(m_title, &QToolButton::clicked, this, [this] {
        if (isJumpPanelShown())
            showDays();
        else
            showJumpPanel();
    });
    // Goes back to the grid, selects today and shows its month.
    connect(m_todayButton, &QToolButton::clicked, this, [this] {
        showDays();
        m_view->setSelectedDate(m_view->today());
        m_view->showToday();
        showMonth(m_view->today().year(), m_view->today().month());
    });
    return header;
}

QWidget *CalendarWidget::buildJumpPanel()
{
    m_jump = new QWidget(this);
    m_jump->setObjectName(QStringLiteral("calendarJumpPanel"));
    auto *column = new QVBoxLayout(m_jump);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(10);
    auto *yearRow = new QHBoxLayout;
    m_jumpPrevYear = flatButton(m_jump, QStringLiteral("previousYear"), QStringLiteral("‹"), QStringLiteral("上一年"));
    m_jumpNextYear = flatButton(m_jump, QStringLiteral("nextYear"), QStringLiteral("›"), QStringLiteral("下一年"));
    for (QToolButton *b : {m_jumpPrevYear, m_jumpNextYear}) {
        setPixelFont(b, 20);
        b->setFixedSize(32, 28);
    }
    m_jumpYearLabel = new QLabel(m_jump);
    m_jumpYearLabel->setObjectName(QStringLiteral("jumpYear"));
    m_jumpYearLabel->setAlignment(Qt::AlignCenter);
    m_jumpYearLabel->setStyleSheet(Theme::qss(QStringLiteral("color: @text;")));
    setPixelFont(m_jumpYearLabel, Theme::fontSubtitle, QFont::DemiBold);
    yearRow->addWidget(m_jumpPrevYear);
    yearRow->addWidget(m_jumpYearLabel, 1);
    yearRow->addWidget(m_jumpNextYear);
    column->addLayout(yearRow);

    auto *grid = new QGridLayout;
    grid->setSpacing(8);
    for (int month = 1; month <= 12; ++month) {
        QToolButton *b =
            flatButton(m_jump, QStringLiteral("jumpMonth%1").arg(month), QStringLiteral("%1月").arg(month));
        b->setCheckable(true);
        b->setMinimumSize(64, 36);
        setPixelFont(b, Theme::fontBody);
        // A month button takes the panel's year, not the one shown.
        connect(b, &QToolButton::clicked, this, [this, month] { showMonth(m_jumpYear, month); });
        // Three months a row: month 5 lands in row 1, column 1.
        grid->addWidget(b, (month - 1) / 3, (month - 1) % 3);
        m_jumpMonths.append(b);
    }
    column->addLayout(grid);
    column->addStretch(1);
    connect(m_jumpPrevYear, &QToolButton::clicked, this, [this] { setJumpYear(m_jumpYear - 1); });
    connect(m_jumpNextYear, &QToolButton::clicked, this, [this] { setJumpYear(m_jumpYear + 1); });
    return m_jump;
}

QString CalendarWidget::titleText() const
{
    return m_title->text();
}

bool CalendarWidget::isJumpPanelShown() const
{
    return m_stack->currentWidget() == m_jump;
}

QToolButton *CalendarWidget::jumpMonthButton(int month) const
{
    // An out-of-range month gives nullptr.
    return m_jumpMonths.value(month - 1);
}

void CalendarWidget::showJumpPanel()
{
    // The panel opens on the year currently shown.
    setJumpYear(m_view->yearShown());
    m_stack->setCurrentWidget(m_jump);
}

void CalendarWidget::setJumpYear(int year)
{
    // Bounded to the view's date range; the year arrows are disabled at its ends.
    m_jumpYear = qBound(m_view->minimumDate().year(), year, m_view->maximumDate().year());
    m_jumpYearLabel->setText(QStringLiteral("%1年").arg(m_jumpYear));
    m_jumpPrevYear->setEnabled(m_jumpYear > m_view->minimumDate().year());
    m_jumpNextYear->setEnabled(m_jumpYear < m_view->maximumDate().year());
    for (int month = 1; month <= 12; ++month)
        m_jumpMonths.at(month - 1)->setChecked(m_jumpYear == m_view->yearShown() && month == m_view->monthShown());
}

void CalendarWidget::showDays()
{
    m_stack->setCurrentWidget(m_view);
    m_view->setFocus();
}

// Shows a month with the same day chosen in it (the last day of a shorter month), so that the
// arrows and Enter go on from there.
void CalendarWidget::showMonth(int year, int month)
{
    const QDate first(year, month, 1);
    // An impossible month, such as 13, is ignored.
    if (!first.isValid())
        return;
    // The chosen day carries over, cut to the month's length: the 31st moved to a 30-day month
    // becomes the 30th.
    const int day = qMin(m_view->selectedDate().day(), first.daysInMonth());
    m_view->setSelectedDate(QDate(year, month, day));
    m_view->setCurrentPage(year, month);
    showDays();
}

void CalendarWidget::choose(QDate day)
{
    // An invalid date chooses nothing and leaves the popup open.
    if (!day.isValid())
        return;
    qInfo().noquote() << "calendar day = " + day.toString(Qt::ISODate);
    Q_EMIT daySelected(day);
    close();
}

void CalendarWidget::onPageChanged(int year, int month)
{
    m_title->setText(monthTitle(year, month));
    const QDate first(year, month, 1);
    // Disabled when the view's minimum date falls on or after this month's first day.
    m_previous->setEnabled(first > m_view->minimumDate());
    // Enabled only if the next month's first day is still within range.
    m_next->setEnabled(first.addMonths(1) <= m_view->maximumDate());
    loadMonth(year, month);
}

void CalendarWidget::loadMonth(int year, int month)
{
    const int k = key(year, month);
    // `m_requested` holds months fetched or under way, so paging back and forth does not query
    // again.
    if (m_requested.contains(k))
        return;
    m_requested.insert(k);
    // Counts each query made; nothing here lowers it.
    ++m_queries;
    // The continuations run in the context of this widget, on its thread, where they may touch the
    // view.
    m_ui.app.notes()
        .getMonthDayCounts(year, month)
        .then(this,
              [this, year, month, k](const QMap<int, int64_t> &days) {
                  m_view->setMonthMarks(year, month, days);
                  // The month is marked loaded only after its marks are set, so `monthLoaded`
                  // listeners see them.
                  m_loaded.insert(k);
                  Q_EMIT monthLoaded(year, month);
              })
        .onFailed(this, [this, k](const std::exception &e) {
            // A later visit of the month asks again.
            m_requested.remove(k);
            qWarning().noquote() << "calendar marks error = " + errorMessage(e);
        });
}

void CalendarWidget::keyPressEvent(QKeyEvent *event)
{
    // Escape backs out of the jump panel before it closes the popup.
    if (event->key() == Qt::Key_Escape) {
        if (isJumpPanelShown())
            showDays();
        else
            close();
        return;
    }
    // Other keys go to the frame as usual.
    QFrame::keyPressEvent(event);
}
