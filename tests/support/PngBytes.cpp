/*
 * Fills an RGB32 image, which has no alpha channel, and saves it as PNG into a byte array through
 * a QBuffer.
 */
#include "PngBytes.h"

#include <QBuffer>
#include <QImage>

QByteArray pngBytes(const QColor &colour, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
