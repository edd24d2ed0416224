#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

class QWidget;

// The colour that covers most of `area` of `image`; with `opaqueOnly` only fully opaque pixels count.
// An invalid colour when no pixel counts.
QColor dominantColour(const QImage &image, const QRect &area, bool opaqueOnly = false);
// The colour that covers most of `widget` as it draws itself.
QColor dominantColour(QWidget *widget);
