/*
 * Draws a faint full ring with a 100° accent arc on top, turned 8° every 16 ms by a timer that
 * runs only while the widget is shown, so one full turn takes 45 ticks, about 0.72 s.
 */
#include "category/SpinnerWidget.h"

#include "theme/Theme.h"

#include <QPainter>

SpinnerWidget::SpinnerWidget(QWidget *parent) : QWidget(parent)
{
    setFixedSize(sizeHint());
    m_timer.setInterval(16);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 8) % 360;
        update();
    });
}

void SpinnerWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal pen = 4;
    // Inset by the pen width, so the 4-pixel stroke stays inside the 40 × 40 widget.
    const QRectF box = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    p.setPen(QPen(Theme::palette().accent.lighter(185), pen));
    p.drawEllipse(box);
    p.setPen(QPen(Theme::palette().accent, pen, Qt::SolidLine, Qt::RoundCap));
    // Qt measures these angles in sixteenths of a degree, counter-clockwise, so negating the angle
    // turns the arc clockwise.
    p.drawArc(box, -m_angle * 16, 100 * 16);
}

void SpinnerWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timer.start();
}

void SpinnerWidget::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer.stop();
}
