/*
 * Paints a fixed-size row of equal segments and tracks which one is chosen. All segments share one
 * width, taken from the widest label, and the widget is fixed to that total width at construction.
 * Left clicks and the left and right arrow keys call choose(), which repaints and emits chosen.
 */
#include "settings/SegmentSwitchWidget.h"

#include "theme/Theme.h"

#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int kMinSegmentWidth = 90;
constexpr int kHeight = 32;
constexpr int kInset = 3;
} // namespace

SegmentSwitchWidget::SegmentSwitchWidget(const QStringList &labels, int current, QWidget *parent)
    : QWidget(parent), m_labels(labels), m_current(current)
{
    QFont f = font();
    f.setPixelSize(Theme::fontBody);
    setFont(f);
    // The size is fixed after the font is set because the segment width is measured with that
    // font; labels do not change afterwards.
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setGraphicsEffect(Theme::commonShadow());
}

int SegmentSwitchWidget::segmentWidth() const
{
    const QFontMetrics fm(font());
    int widest = 0;
    for (const QString &label : m_labels)
        widest = qMax(widest, fm.horizontalAdvance(label));
    // The widest label plus 32 of padding, never under 90: a 70-wide label gives 102, a 40-wide
    // one gives 90.
    return qMax(kMinSegmentWidth, widest + 32);
}

QSize SegmentSwitchWidget::sizeHint() const
{
    // Three labels of width 90 give a size of 270 by 32.
    return {int(m_labels.size()) * segmentWidth(), kHeight};
}

QRect SegmentSwitchWidget::segmentRect(int index) const
{
    const int w = segmentWidth();
    return {index * w, 0, w, height()};
}

void SegmentSwitchWidget::paintEvent(QPaintEvent *)
{
    const Palette &palette = Theme::palette();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(palette.card);
    p.drawRoundedRect(QRectF(rect()), 5, 5);
    for (int i = 0; i < m_labels.size(); ++i) {
        const QRect r = segmentRect(i);
        const bool on = i == m_current;
        if (on) {
            p.setBrush(palette.accent);
            // The chosen segment is filled 3 inside its cell so the outer box shows around it.
            p.drawRoundedRect(QRectF(r.adjusted(kInset, kInset, -kInset, -kInset)), 4, 4);
        }
        p.setPen(on ? palette.onAccent : palette.secondaryText);
        p.drawText(r, Qt::AlignCenter, m_labels.at(i));
        // The pen is reset so the next highlight fill is drawn without an outline.
        p.setPen(Qt::NoPen);
    }
    if (hasFocus()) {
        p.setPen(QPen(palette.accent, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    }
}

void SegmentSwitchWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // Only a left-button release inside a segment chooses; releases elsewhere do nothing.
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    for (int i = 0; i < m_labels.size(); ++i) {
        if (segmentRect(i).contains(at)) {
            choose(i);
            return;
        }
    }
}

void SegmentSwitchWidget::keyPressEvent(QKeyEvent *event)
{
    // Arrow keys stop at either end; every other key goes to the base class so Tab still moves
    // focus.
    if (event->key() == Qt::Key_Left && m_current > 0)
        choose(m_current - 1);
    else if (event->key() == Qt::Key_Right && m_current + 1 < m_labels.size())
        choose(m_current + 1);
    else
        QWidget::keyPressEvent(event);
}

void SegmentSwitchWidget::choose(int index)
{
    // No check against the current index, so re-choosing the same segment still emits.
    m_current = index;
    update();
    Q_EMIT chosen(index);
}
