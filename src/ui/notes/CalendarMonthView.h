#pragma once

#include <QCalendarWidget>
#include <QHash>
#include <QMap>

class QImage;

#include <cstdint>

// The days of one month in Chinese, Monday first: the days with live notes carry a tint and a dot
// that grow with the characters written that day, today is outlined, the chosen day is filled.
// Arrows move the day, PageUp / PageDown the month; Enter or a click chooses (activated / clicked).
class CalendarMonthView final : public QCalendarWidget
{
    Q_OBJECT
public:
    explicit CalendarMonthView(QWidget *parent = nullptr);

    // The characters written on each day with notes of a month; replaces what that month had.
    void setMonthMarks(int year, int month, const QMap<int, int64_t> &days);
    bool hasMark(QDate day) const { return m_marks.contains(day); }
    int64_t marksOn(QDate day) const { return m_marks.value(day, 0); }
    // 0 for a day without notes, then 1 (a little) to 3 (a lot) by the characters written.
    static int markLevel(bool hasNotes, int64_t characters);
    // The day drawn as today (the clock's local date at first; tests move it).
    QDate today() const { return m_today; }
    void setToday(QDate day);
    // Draws the cell of `day` as the view would, filling `image` (the marks and outlines in tests).
    void paintDay(QImage *image, QDate day) const;

protected:
    void paintCell(QPainter *painter, const QRect &rect, QDate date) const override;

private:
    QHash<QDate, int64_t> m_marks;
    QDate m_today;
};
