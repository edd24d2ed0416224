/*
 * Loads packaged pictures from the Qt resource root and turns them into cached pixmaps and icons.
 * For SVG files svgSource rewrites the light palette's accent, grey and text colours into the
 * palette in force, falling back to the plain picture for a missing "_select" variant; pixmap
 * renders the result at device pixels, then tints or greys it and stores it in QPixmapCache under
 * a key built from every input plus the palette's dark flag. icon and selectVariant are thin
 * helpers over pixmap and the path naming.
 */
#include "theme/IconUtil.h"

#include "theme/Theme.h"

#include <QFile>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

namespace {
const QLatin1String kSelectSuffix("_select.svg");

QByteArray hex(const QColor &colour)
{
    // Six-digit upper-case form such as "#A1B2C3"; the alpha is dropped.
    return colour.name(QColor::HexRgb).toUpper().toLatin1();
}

// Writes every occurrence of the colour `from` as `to`, whatever the case of its hex digits.
void replaceColour(QByteArray &svg, const QColor &from, const QColor &to)
{
    const QByteArray a = hex(from);
    const QByteArray b = hex(to);
    // Under the light palette most pairs are equal, so the SVG is left as packaged.
    if (a == b)
        return;
    svg.replace(a, b);
    // The lower-case spelling is replaced as well, for files written in lower-case hex.
    svg.replace(a.toLower(), b);
}
} // namespace

QByteArray IconUtil::svgSource(const QString &assetPath)
{
    QByteArray svg;
    bool select = false;
    QFile file(QStringLiteral(":/") + assetPath);
    if (file.open(QIODevice::ReadOnly)) {
        svg = file.readAll();
    } else if (assetPath.endsWith(kSelectSuffix)) {
        QFile plain(QStringLiteral(":/") + assetPath.chopped(kSelectSuffix.size()) + QStringLiteral(".svg"));
        if (!plain.open(QIODevice::ReadOnly))
            return {};
        svg = plain.readAll();
        select = true;
    } else {
        return {};
    }
    // Grey and purple become the roles of the palette in force; text on purple stays as drawn.
    const Palette &from = Palette::light();
    const Palette &to = Theme::palette();
    replaceColour(svg, from.accent, to.accent);
    // In the fallback the grey strokes take the accent colour, which is what makes the plain
    // picture look selected.
    replaceColour(svg, from.secondaryText, select ? to.accent : to.secondaryText);
    replaceColour(svg, from.hintText, to.hintText);
    replaceColour(svg, from.text, to.text);
    return svg;
}

QPixmap IconUtil::pixmap(const QString &assetPath, const QSize &size, qreal dpr, const QColor &tint, bool grey)
{
    // The palette enters the key only through its dark flag, so a palette change that keeps that
    // flag reuses the cached pixmaps.
    const QString key = QStringLiteral("icon|%1|%2x%3|%4|%5|%6|%7")
                            .arg(assetPath)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(dpr)
                            .arg(tint.isValid() ? tint.rgba() : 0)
                            .arg(grey)
                            .arg(Theme::palette().dark);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;

    const QString file = QStringLiteral(":/") + assetPath;
    // Works in device pixels: a 24 × 24 icon at a ratio of 1.5 is drawn on a 36 × 36 image.
    const QSize px = size * dpr;
    QImage image(px, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (assetPath.endsWith(QLatin1String(".svg"))) {
        QSvgRenderer renderer(svgSource(assetPath));
        QPainter p(&image);
        renderer.render(&p);
    } else {
        QImage raster(file);
        if (!raster.isNull()) {
            QPainter p(&image);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            const QImage scaled = raster.scaled(px, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            // Scaled to fit and centred: a 100 × 50 picture in a 48 × 48 image becomes 48 × 24,
            // drawn at y = 12.
            p.drawImage((px.width() - scaled.width()) / 2, (px.height() - scaled.height()) / 2, scaled);
        }
    }
    if (tint.isValid()) {
        QPainter p(&image);
        // SourceIn keeps each pixel's coverage and replaces its colour with the tint; a valid tint
        // takes precedence over grey.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), tint);
    } else if (grey) {
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int g = qGray(line[x]);
                const int a = qAlpha(line[x]);
                // Premultiplied: keep the grey level within the alpha.
                const int v = qMin(a, g);
                line[x] = qRgba(v, v, v, a);
            }
        }
    }
    QPixmap result = QPixmap::fromImage(image);
    // With the ratio set, the pixmap lays out at `size` logical pixels while keeping its full
    // resolution.
    result.setDevicePixelRatio(dpr);
    QPixmapCache::insert(key, result);
    return result;
}

QIcon IconUtil::icon(const QString &assetPath)
{
    QIcon result;
    // Five sizes rendered at a ratio of 1, so the icon can pick the nearest one instead of scaling
    // a single picture.
    for (int side : {16, 20, 24, 32, 48})
        result.addPixmap(pixmap(assetPath, {side, side}));
    return result;
}

QString IconUtil::selectVariant(const QString &assetPath)
{
    QString name = assetPath;
    // Only a trailing ".svg" is removed before the suffix is added.
    if (name.endsWith(QLatin1String(".svg")))
        name.chop(4);
    return name + QStringLiteral("_select.svg");
}
