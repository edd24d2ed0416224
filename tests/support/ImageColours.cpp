/*
 * Finds the most frequent exact pixel value in a region by counting every pixel in a hash, for
 * checks of how widgets paint.
 */
#include "ImageColours.h"

#include <QHash>
#include <QWidget>

QColor dominantColour(const QImage &image, const QRect &area, bool opaqueOnly)
{
    QHash<QRgb, int> counts;
    // The area is clipped to the image so pixel() never reads outside it.
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb px = image.pixel(x, y);
            if (!opaqueOnly || qAlpha(px) == 255)
                ++counts[px];
        }
    }
    QRgb best = 0;
    // -1 marks "nothing counted". Among tied colours, the winner is whichever the hash happens to
    // yield first.
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    }
    return most < 0 ? QColor() : QColor::fromRgb(best);
}

QColor dominantColour(QWidget *widget)
{
    const QImage image = widget->grab().toImage();
    return dominantColour(image, image.rect());
}
