#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QPainter;

// The outlined pill shared by CircleButton and CircleBlackButton: rounded ends of radius 17, inner
// margins of 17 across and 7 up and down, an optional 16 × 16 icon 10 before the label.
class PillUtil final
{
public:
    struct Look
    {
        QColor border;
        qreal borderWidth = 0.5;
        QColor fill;
        QColor content; // the icon's tint and the label's colour
    };

    // The label's font: `base` at size 14.
    static QFont labelFont(QFont base);
    static QSize sizeHint(const QFont &font, const QString &text, bool hasIcon);
    // Draws the pill over `rect`; `icon` is an asset path, empty for none.
    static void paint(QPainter &p, const QRect &rect, const QFont &font, const QString &text, const QString &icon,
                      const Look &look, qreal dpr);
};
