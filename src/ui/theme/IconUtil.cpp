#include "theme/IconUtil.h"

#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

QPixmap IconUtil::pixmap(const QString &assetPath, const QSize &size, qreal dpr, const QColor &tint, bool grey)
{
    const QString key = QStringLiteral("icon|%1|%2x%3|%4|%5|%6")
                            .arg(assetPath)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(dpr)
                            .arg(tint.isValid() ? tint.rgba() : 0)
                            .arg(grey);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;

    const QString file = QStringLiteral(":/") + assetPath;
    const QSize px = size * dpr;
    QImage image(px, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (assetPath.endsWith(QLatin1String(".svg"))) {
        QSvgRenderer renderer(file);
        QPainter p(&image);
        renderer.render(&p);
    } else {
        QImage raster(file);
        if (!raster.isNull()) {
            QPainter p(&image);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            const QImage scaled = raster.scaled(px, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            p.drawImage((px.width() - scaled.width()) / 2, (px.height() - scaled.height()) / 2, scaled);
        }
    }
    if (tint.isValid()) {
        QPainter p(&image);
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
    result.setDevicePixelRatio(dpr);
    QPixmapCache::insert(key, result);
    return result;
}

QIcon IconUtil::icon(const QString &assetPath)
{
    return QIcon(QStringLiteral(":/") + assetPath);
}

QString IconUtil::selectVariant(const QString &assetPath)
{
    QString name = assetPath;
    if (name.endsWith(QLatin1String(".svg")))
        name.chop(4);
    return name + QStringLiteral("_select.svg");
}
