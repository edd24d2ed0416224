#include "statistics/CircleProgressPainter.h"

#include "theme/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>

void CircleProgressPainter::paint(QPainter &painter, const QSizeF &size) const
{
    const qreal r = std::min(size.width(), size.height()) / 2;
    // The stroke stays inside the area: its middle runs half a stroke inside the circle.
    const qreal inset = strokeWidth / 2.0;
    const QRectF circle(inset, inset, 2 * r - strokeWidth, 2 * r - strokeWidth);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // The track: the whole circle, under the arc.
    painter.setPen(QPen(Theme::palette().accentTintStrong, strokeWidth));
    painter.drawEllipse(circle);
    if (m_percentage <= 0) {
        painter.restore();
        return;
    }
    QPen pen(Theme::palette().accent, strokeWidth);
    pen.setCapStyle(m_percentage >= 100 ? Qt::FlatCap : Qt::RoundCap);
    painter.setPen(pen);
    if (m_percentage >= 100) {
        painter.drawEllipse(circle);
    } else {
        // Qt's angles run counter-clockwise from three o'clock in sixteenths of a degree.
        const int span = -int(m_percentage * 360 * 16 / 100);
        painter.drawArc(circle, 90 * 16, span);
    }
    painter.restore();
}
