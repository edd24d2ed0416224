#pragma once

#include <QByteArray>
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

// Packaged pictures ("assets/images/…") drawn at a size, optionally tinted, cached.
// The line icons are drawn in the light palette's grey and purple; under another palette those two
// colours are redrawn in that palette's roles, so one SVG serves every look.
class IconUtil final
{
public:
    // `assetPath` is "assets/images/NAME"; an invalid `tint` keeps the picture's colours,
    // and `grey` turns them into shades of grey.
    static QPixmap pixmap(const QString &assetPath, const QSize &size, qreal dpr = 1.0, const QColor &tint = {},
                          bool grey = false);
    // The picture as an icon, in the palette in force.
    static QIcon icon(const QString &assetPath);
    // "assets/images/ic_timeline.svg" → "assets/images/ic_timeline_select.svg". A "_select" variant
    // that is not packaged is its plain picture with the grey drawn in the accent colour.
    static QString selectVariant(const QString &assetPath);
    // The SVG text of `assetPath` in the palette in force (empty when there is no such SVG).
    static QByteArray svgSource(const QString &assetPath);
};
