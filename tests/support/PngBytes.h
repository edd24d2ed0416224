#pragma once

#include <QByteArray>
#include <QColor>
#include <QSize>

// The bytes of an opaque PNG of `size` filled with `colour`.
QByteArray pngBytes(const QColor &colour, QSize size);
