/*
 * Draws one calendar year as a grid of day squares and turns pointer positions back into days. The
 * cell for a day comes from WritingDays::cell and its shade from WritingDays::level; dayAt inverts
 * that geometry so the tooltip, the cursor and the click all agree on the day under the pointer.
 * setDays and setYear only store and repaint, so the map may hold days of any year while only
 * those of m_year are drawn or hit. Clicks and the pointing cursor are limited to days present in
 * the map.
 */
#include "statistics/WritingHeatMapWidget.h"

#include "store/WritingDays.h"
#include "theme/Theme.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace {
constexpr int kLabelWidth = 22;  // the weekday names on the left
constexpr int kLabelHeight = 18; // the month names on top
// One column or row is 9 px of square plus 2 px of gap, 11 px in all.
constexpr int kStep = WritingHeatMapWidget::cell + WritingHeatMapWidget::gap;
// Enough week columns for a leap year that starts on a Sunday, whose 366 days touch 54
// Monday-to-Sunday weeks.
constexpr int kMaxColumns = 54;
} // namespace

WritingHeatMapWidget::WritingHeatMapWidget(QWidget *parent) : QWidget(parent), m_year(QDate::currentDate().year())
{
    setObjectName(QStringLiteral("writingHeatMap"));
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void WritingHeatMapWidget::setDays(const QMap<QDate, int64_t> &days)
{
    m_days = days;
    update();
}

void WritingHeatMapWidget::setYear(int year)
{
    m_year = year;
    update();
}

QPoint WritingHeatMapWidget::origin() const
{
    return QPoint(kLabelWidth, kLabelHeight);
}

QSize WritingHeatMapWidget::sizeHint() const
{
    // A fixed size from the constants: 22 + 54 × 11 = 616 px wide and 18 + 7 × 11 = 95 px high.
    return QSize(kLabelWidth + kMaxColumns * kStep, kLabelHeight + 7 * kStep);
}

QRect WritingHeatMapWidget::cellRect(QDate day) const
{
    // A day of another year gets an empty rectangle, so it is neither painted nor used as a
    // tooltip area.
    if (day.year() != m_year)
        return {};
    const QPoint at = WritingDays::cell(day);
    return QRect(origin() + QPoint(at.x() * kStep, at.y() * kStep), QSize(cell, cell));
}

QDate WritingHeatMapWidget::dayAt(QPoint pos) const
{
    const QPoint p = pos - origin();
    // Points left of or above the grid, and points in the 2 px gap after a square, hit no day:
    // with p.x = 20, 20 % 11 = 9 falls in the gap, while p.x = 14 gives 14 % 11 = 3, inside column
    // 1.
    if (p.x() < 0 || p.y() < 0 || p.x() % kStep >= cell || p.y() % kStep >= cell)
        return {};
    // Whether that column and row hold a day of the year is left to WritingDays::dayAt.
    return WritingDays::dayAt(m_year, QPoint(p.x() / kStep, p.y() / kStep));
}

QString WritingHeatMapWidget::hoverText(QDate day) const
{
    const QString date = day.toString(QStringLiteral("yyyy年M月d日"));
    const auto it = m_days.constFind(day);
    if (it == m_days.constEnd())
        return date + QStringLiteral("：没有日记");
    return date + QStringLiteral("：") + QString::number(*it) + QStringLiteral(" 字");
}

QColor WritingHeatMapWidget::shade(int level)
{
    const Palette &p = Theme::palette();
    // A level of zero or below is drawn in the divider colour rather than as a blend.
    if (level <= 0)
        return p.divider;
    // The accent laid over the card at a quarter, half, three quarters and full strength.
    const qreal strength = qreal(std::min(level, WritingDays::levels - 1)) / (WritingDays::levels - 1);
    // Mixes each channel linearly from the card colour to the accent; levels past the top are
    // clamped, so the top level and anything above it is exactly the accent.
    QColor c;
    c.setRgbF(p.card.redF() + (p.accent.redF() - p.card.redF()) * strength,
              p.card.greenF() + (p.accent.greenF() - p.card.greenF()) * strength,
              p.card.blueF() + (p.accent.blueF() - p.card.blueF()) * strength);
    return c;
}

bool WritingHeatMapWidget::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QDate day = dayAt(help->pos());
        if (day.isValid())
            QToolTip::showText(help->globalPos(), hoverText(day), this, cellRect(day));
        else
            QToolTip::hideText();
        // Every tooltip event is consumed here, so no widget-wide tooltip appears; off a day any
        // tip shown is hidden.
        return true;
    }
    return QWidget::event(event);
}

void WritingHeatMapWidget::mouseMoveEvent(QMouseEvent *event)
{
    const QDate day = dayAt(event->position().toPoint());
    // The pointing hand is shown on the same days a click would report, those present in the map.
    setCursor(day.isValid() && m_days.contains(day) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

void WritingHeatMapWidget::mouseReleaseEvent(QMouseEvent *event)
{
    const QDate day = dayAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && day.isValid() && m_days.contains(day))
        Q_EMIT daySelected(day);
    QWidget::mouseReleaseEvent(event);
}

void WritingHeatMapWidget::paintEvent(QPaintEvent *)
{
    const Palette &p = Theme::palette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont small = font();
    small.setPixelSize(Theme::fontSmall - 1);
    painter.setFont(small);
    painter.setPen(p.secondaryText);

    const QString weekdays[] = {QStringLiteral("一"), QStringLiteral("三"), QStringLiteral("五")};
    for (int i = 0; i < 3; ++i) {
        // Labels go on every other row starting at the first, at y = 18, 40 and 62.
        const QRect row(0, origin().y() + 2 * i * kStep, kLabelWidth - 4, cell);
        painter.drawText(row, Qt::AlignRight | Qt::AlignVCenter, weekdays[i]);
    }
    for (int month = 1; month <= 12; ++month) {
        const QDate first(m_year, month, 1);
        // Each month's name starts above the column of its first day, with room for four columns.
        const int x = origin().x() + WritingDays::cell(first).x() * kStep;
        painter.drawText(QRect(x, 0, 4 * kStep, kLabelHeight - 4), Qt::AlignLeft | Qt::AlignBottom,
                         QString::number(month) + QStringLiteral("月"));
    }

    // Squares are filled only, with no outline.
    painter.setPen(Qt::NoPen);
    // Walks day by day until the year changes, so it covers 365 or 366 days.
    for (QDate day(m_year, 1, 1); day.year() == m_year; day = day.addDays(1)) {
        const auto it = m_days.constFind(day);
        // A day missing from the map passes no count to WritingDays::level.
        painter.setBrush(shade(WritingDays::level(it == m_days.constEnd() ? std::nullopt : std::optional(*it))));
        painter.drawRoundedRect(cellRect(day), 2, 2);
    }
}
