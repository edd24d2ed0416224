/*
 * Paints a picture from the AppImage loader, clipped to a circle or rounded rectangle, and
 * repaints whenever the loader reports its path or fallback. Each paint asks the loader for the
 * picture at the widget's device-pixel size with the default Cover fit, so a resize starts a new
 * load at the new size.
 */
#include "image/AppImageWidget.h"

#include "image/AppImage.h"
#include "theme/Theme.h"

#include <QPainter>
#include <QPainterPath>

AppImageWidget::AppImageWidget(AppImage &loader, const QString &path, const QString &fallback, QWidget *parent)
    : QWidget(parent), m_loader(loader), m_path(path), m_fallback(fallback)
{
    connect(&m_loader, &AppImage::imageLoaded, this, [this](const QString &loaded) {
        if (loaded == m_path || loaded == m_fallback)
            update();
    });
}

void AppImageWidget::setPath(const QString &path)
{
    m_path = path;
    update();
}

void AppImageWidget::setCornerRadius(qreal radius)
{
    m_radius = radius;
    update();
}

void AppImageWidget::setCircle(bool circle)
{
    m_circle = circle;
    update();
}

bool AppImageWidget::isLoaded() const
{
    // Asking the loader also starts any missing load, so this check can set loading in motion.
    const QSize px = size() * devicePixelRatioF();
    AppImage &loader = m_loader;
    if (!m_path.isEmpty() && !loader.image(m_path, px).isNull())
        return true;
    return !m_fallback.isEmpty() && !loader.image(m_fallback, px).isNull();
}

void AppImageWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    if (m_circle)
        clip.addEllipse(rect());
    else
        clip.addRoundedRect(rect(), m_radius, m_radius);
    p.setClipPath(clip);

    const qreal dpr = devicePixelRatioF();
    const QSize px = size() * dpr;
    AppImage &loader = m_loader;
    QImage image;
    if (!m_path.isEmpty())
        image = loader.image(m_path, px);
    // The fallback replaces the picture only when there is no path or the path has failed; while
    // the path is still loading, the placeholder colour is shown.
    if (image.isNull() && !m_fallback.isEmpty() && (m_path.isEmpty() || loader.hasFailed(m_path)))
        image = loader.image(m_fallback, px);
    if (image.isNull()) {
        p.fillRect(rect(), Theme::palette().placeholder);
        return;
    }
    image.setDevicePixelRatio(dpr);
    p.drawImage(rect(), image);
}
