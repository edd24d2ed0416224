#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

// Packaged pictures ("assets/images/…") drawn at a size, optionally tinted, cached.
class IconUtil final
{
public:
    // `assetPath` is "assets/images/NAME"; an invalid `tint` keeps the picture's colours,
    // and `grey` turns them into shades of grey.
    static QPixmap pixmap(const QString &assetPath, const QSize &size, qreal dpr = 1.0, const QColor &tint = {},
                          bool grey = false);
    static QIcon icon(const QString &assetPath);
    // "assets/images/ic_timeline.svg" → "assets/images/ic_timeline_select.svg".
    static QString selectVariant(const QString &assetPath);
};
