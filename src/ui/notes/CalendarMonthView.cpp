/*
 * A QCalendarWidget that draws each day cell itself. `setMonthMarks` replaces one month at a time
 * in `m_marks`, a map from date to characters written; `paintCell` turns a day's count into a
 * level through `markLevel` and draws the tint, today's outline, the day number and a dot. The
 * selection fill is drawn in place of the tint, and days outside the shown month get level 0.
 * `setMonthMarks` and `setToday` call `updateCells` so the grid repaints.
 */
#include "notes/CalendarMonthView.h"

#include "base/Clock.h"
#include "theme/Theme.h"

#include <QPainter>
#include <QTextCharFormat>

// Taken once here; the day drawn as today changes only through `setToday`.
CalendarMonthView::CalendarMonthView(QWidget *parent) : QCalendarWidget(parent), m_today(Clock::now().date())
{
    setObjectName(QStringLiteral("calendarMonthView"));
    setLocale(QLocale(QLocale::Chinese, QLocale::China));
    setFirstDayOfWeek(Qt::Monday);
    setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setGridVisible(false);
    setNavigationBarVisible(false);
    const Palette &palette = Theme::palette();
    // The cells are drawn here; the formats only colour the day names, the weekend like the rest.
    QTextCharFormat header;
    header.setForeground(palette.secondaryText);
    header.setBackground(palette.card);
    setWeekdayTextFormat(Qt::Saturday, header);
    setWeekdayTextFormat(Qt::Sunday, header);
    setHeaderTextFormat(header);
    // A transparent selection colour keeps the view's own highlight from covering the painted
    // cells.
    setStyleSheet(Theme::qss(QStringLiteral("QAbstractItemView { background: @card; outline: none;"
                                            " selection-background-color: transparent; }")));
    setMinimumSize(300, 250);
}

void CalendarMonthView::setMonthMarks(int year, int month, const QMap<int, int64_t> &days)
{
    const QDate first(year, month, 1);
    // Every day of the month is cleared first, so a day missing from `days` loses its mark.
    for (QDate d = first; d.isValid() && d.month() == month; d = d.addDays(1))
        m_marks.remove(d);
    for (auto it = days.cbegin(); it != days.cend(); ++it)
        m_marks.insert(QDate(year, month, it.key()), it.value());
    updateCells();
}

// For example, 0 characters on a day with notes gives 1, 200 and 999 give 2, 1000 gives 3.
int CalendarMonthView::markLevel(bool hasNotes, int64_t characters)
{
    if (!hasNotes)
        return 0;
    if (characters < 200)
        return 1;
    return characters < 1000 ? 2 : 3;
}

void CalendarMonthView::setToday(QDate day)
{
    m_today = day;
    updateCells();
}

void CalendarMonthView::paintDay(QImage *image, QDate day) const
{
    QPainter painter(image);
    paintCell(&painter, image->rect(), day);
}

void CalendarMonthView::paintCell(QPainter *painter, const QRect &rect, QDate date) const
{
    const Palette &palette = Theme::palette();
    const bool inMonth = date.month() == monthShown() && date.year() == yearShown();
    // Presence is checked apart from the count, so a day with notes but no characters still gets
    // level 1.
    const int level = inMonth ? markLevel(m_marks.contains(date), m_marks.value(date, 0)) : 0;
    // A square 4 pixels smaller than the cell's shorter side, centred, with half-pixel offsets.
    const qreal side = qMin(rect.width(), rect.height()) - 4;
    const QRectF box(rect.center().x() - side / 2 + 0.5, rect.center().y() - side / 2 + 0.5, side, side);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillRect(rect, palette.card);
    painter->setPen(Qt::NoPen);
    if (date == selectedDate()) {
        painter->setBrush(palette.accentTintStrong);
        painter->drawRoundedRect(box, Theme::radius, Theme::radius);
    } else if (level > 0) {
        // The tint deepens with the characters written that day.
        QColor tint = palette.accent;
        // Alpha 0.18, 0.28 or 0.38 for levels 1 to 3.
        tint.setAlphaF(0.08 + 0.1 * level);
        painter->setBrush(tint);
        painter->drawRoundedRect(box, Theme::radius, Theme::radius);
    }
    if (date == m_today) {
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(palette.accent, 1.6));
        // Inset by half the 1.6 pen width so the stroke stays inside the box.
        painter->drawRoundedRect(box.adjusted(0.8, 0.8, -0.8, -0.8), Theme::radius, Theme::radius);
    }

    QFont f = painter->font();
    f.setPixelSize(Theme::fontBody);
    f.setWeight(level > 0 || date == m_today ? QFont::DemiBold : QFont::Normal);
    painter->setFont(f);
    painter->setPen(inMonth ? palette.text : palette.hintText);
    // With a mark, the number's box gives up its lower 22% of the side so the dot, 20% of the side
    // above the bottom, sits under it.
    const QRectF numberBox = box.adjusted(0, 0, 0, level > 0 ? -side * 0.22 : 0);
    painter->drawText(numberBox, Qt::AlignCenter, QString::number(date.day()));
    if (level > 0) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(palette.accent);
        // Radius 2, 2.5 or 3 for levels 1 to 3.
        const qreal radius = 1.5 + 0.5 * level;
        painter->drawEllipse(QPointF(box.center().x(), box.bottom() - side * 0.2), radius, radius);
    }
    painter->restore();
}
