#include "statistics/CircleProgressPainter.h"

#include "theme/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>

void CircleProgressPainter::paint(QPainter &painter, const QSizeF &size) const
{
    if (m_percentage <= 0)
        return;
    const qreal r = std::min(size.width(), size.height()) / 2;
    // The stroke stays inside the area: its middle runs half a stroke inside the circle.
    const qreal inset = strokeWidth / 2.0;
    const QRectF circle(inset, inset, 2 * r - strokeWidth, 2 * r - strokeWidth);
    QPen pen(Theme::palette().accent, strokeWidth);
    pen.setCapStyle(m_percentage >= 100 ? Qt::FlatCap : Qt::RoundCap);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    if (m_percentage >= 100) {
        painter.drawEllipse(circle);
    } else {
        // Qt's angles run counter-clockwise from three o'clock in sixteenths of a degree.
        const int span = -int(m_percentage * 360 * 16 / 100);
        painter.drawArc(circle, 90 * 16, span);
    }
    painter.restore();
}
