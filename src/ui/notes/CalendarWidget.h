#pragma once

#include "state/UiContext.h"
#include <QDate>
#include <QFrame>
#include <QSet>

class CalendarMonthView;
class QGridLayout;
class QLabel;
class QStackedWidget;
class QToolButton;

// The timeline's calendar: a pop-up month view ("2026年12月") whose days with notes are marked,
// with arrows to the month before and after, and the title opening a year / month grid so that any
// month is one click away. Choosing a day (a click, or Enter on the day the arrows reached) says
// which and closes. The marks of a month come from one query, issued the first time it is shown.
class CalendarWidget final : public QFrame
{
    Q_OBJECT
public:
    // Opens on the month of `shown`, with that day chosen.
    CalendarWidget(const UiContext &ui, QDate shown, QWidget *parent = nullptr);

    CalendarMonthView *monthView() const { return m_view; }
    QString titleText() const;
    QToolButton *titleButton() const { return m_title; }
    QToolButton *previousButton() const { return m_previous; }
    QToolButton *nextButton() const { return m_next; }
    QToolButton *todayButton() const { return m_todayButton; }
    // The year / month grid, shown in place of the days after a click on the title.
    QWidget *jumpPanel() const { return m_jump; }
    bool isJumpPanelShown() const;
    QToolButton *jumpMonthButton(int month) const;
    QToolButton *jumpPreviousYear() const { return m_jumpPrevYear; }
    QToolButton *jumpNextYear() const { return m_jumpNextYear; }
    int jumpYear() const { return m_jumpYear; }

    void showJumpPanel();
    void showMonth(int year, int month);
    void choose(QDate day);

    // Whether the marks of a month have arrived, and how many month queries were issued.
    bool isMonthLoaded(int year, int month) const { return m_loaded.contains(key(year, month)); }
    int queriesIssued() const { return m_queries; }

Q_SIGNALS:
    void daySelected(QDate day);
    void monthLoaded(int year, int month);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    UiContext m_ui;
    static int key(int year, int month) { return year * 12 + month - 1; }
    QWidget *buildHeader();
    QWidget *buildJumpPanel();
    void onPageChanged(int year, int month);
    void loadMonth(int year, int month);
    void setJumpYear(int year);
    void showDays();

    CalendarMonthView *m_view;
    QStackedWidget *m_stack;
    QWidget *m_jump = nullptr;
    QToolButton *m_title = nullptr;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
    QToolButton *m_todayButton = nullptr;
    QToolButton *m_jumpPrevYear = nullptr;
    QToolButton *m_jumpNextYear = nullptr;
    QLabel *m_jumpYearLabel = nullptr;
    QList<QToolButton *> m_jumpMonths;
    int m_jumpYear = 0;
    QSet<int> m_requested;
    QSet<int> m_loaded;
    int m_queries = 0;
};
