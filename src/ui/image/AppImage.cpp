/*
 * Loads pictures asynchronously for the views and caches them by path, size and fit. image() and
 * original() answer from the cache, or start one load per key and return null. startLoad fetches
 * addresses through the network manager and decodes them on a worker, while other paths are
 * decoded on a worker straight from sourceOf. finish runs back on the loader's thread: it caches
 * the result or marks the path failed, emits imageLoaded, and ends the BusyTracker count that
 * startLoad began.
 */
#include "image/AppImage.h"

#include "app/AppContext.h"
#include "base/BusyTracker.h"
#include "base/DiaryLog.h"
#include "base/ReplyGuard.h"
#include "image/AppImageWidget.h"
#include "paths/AppPath.h"

#include <QBuffer>
#include <QDebug>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Example: "a.png" at 200 × 100 with Fit::Contain gives "a.png|200x100|1"; Original uses an
// invalid QSize, which gives "-1x-1".
QString cacheKey(const QString &path, const QSize &size, AppImage::Fit fit)
{
    return QStringLiteral("%1|%2x%3|%4").arg(path).arg(size.width()).arg(size.height()).arg(int(fit));
}

// Decodes from `reader` and scales to `size`. Large rasters are decoded at a reduced size first.
QImage decodeScaled(QImageReader &reader, const QSize &size, AppImage::Fit fit)
{
    reader.setAutoTransform(true);
    if (fit == AppImage::Fit::Original) {
        const QImage image = reader.read();
        return image.isNull() ? image : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    const QSize source = reader.size();
    const bool vector = reader.format() == "svg" || reader.format() == "svgz";
    if (source.isValid() && !source.isEmpty()) {
        QSize target =
            source.scaled(size, fit == AppImage::Fit::Cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
        // Vector pictures are rendered at the target size directly. Raster sources more than twice
        // the target in both directions are decoded at twice the target, which leaves headroom for
        // the smooth scale below. Example: 4000 × 3000 into a 200 × 200 Cover gives a target of
        // 266 × 200, decoded at 532 × 400, scaled to 266 × 200, then cropped from x = 33 to 200 ×
        // 200.
        if (vector)
            reader.setScaledSize(target);
        else if (source.width() > 2 * target.width() && source.height() > 2 * target.height())
            reader.setScaledSize(target * 2);
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    const Qt::AspectRatioMode mode = fit == AppImage::Fit::Cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio;
    if (image.size() != image.size().scaled(size, mode))
        image = image.scaled(size, mode, Qt::SmoothTransformation);
    if (fit == AppImage::Fit::Cover && image.size() != size) {
        const int x = (image.width() - size.width()) / 2;
        const int y = (image.height() - size.height()) / 2;
        image = image.copy(x, y, size.width(), size.height());
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

AppImage::AppImage(QNetworkAccessManager &network, QObject *parent) : QObject(parent), m_network(network)
{
    // Costs are image sizes in KiB, so the cache holds about 96 MiB of pixels.
    m_cache.setMaxCost(96 * 1024); // in KiB
}

void AppImage::setNetworkAccessManager(QNetworkAccessManager *manager)
{
    m_manager = manager;
}

QNetworkAccessManager *AppImage::networkAccessManager()
{
    // Falls back to the manager given at construction when none is set or the set one has been
    // destroyed, since m_manager is a QPointer.
    if (m_manager)
        return m_manager;
    return &m_network;
}

bool AppImage::isNetwork(const QString &path)
{
    return path.startsWith(QLatin1String("http"));
}

QString AppImage::sourceOf(const QString &path)
{
    if (isNetwork(path) || path.startsWith(QLatin1String(":/")))
        return path;
    if (path.startsWith(QLatin1String("assets/images/")))
        return QStringLiteral(":/") + path;
    if (path.startsWith(QLatin1String("assets:///")))
        return AppPath::resolveAssetPath(path);
    if (path.startsWith(QLatin1String("file:")))
        return QUrl(path).toLocalFile();
    if (path.startsWith(QLatin1String("qrc:")))
        return QLatin1Char(':') + QUrl(path).path();
    return path;
}

QImage AppImage::image(const QString &path, const QSize &size, Fit fit)
{
    // A failed path stays failed at every size and fit until clear(), because failures are
    // recorded by path, not by key.
    if (path.isEmpty() || size.isEmpty() || m_failed.contains(path))
        return {};
    const QString key = cacheKey(path, size, fit);
    if (const QImage *cached = m_cache.object(key))
        return *cached;
    // m_loading holds the keys in flight, so repeated calls for the same key start only one load.
    if (!m_loading.contains(key))
        startLoad(path, key, size, fit);
    return {};
}

QImage AppImage::original(const QString &path)
{
    if (path.isEmpty() || m_failed.contains(path))
        return {};
    const QString key = cacheKey(path, QSize(), Fit::Original);
    if (const QImage *cached = m_cache.object(key))
        return *cached;
    if (!m_loading.contains(key))
        startLoad(path, key, QSize(), Fit::Original);
    return {};
}

AppImage::~AppImage()
{
    for (qsizetype i = 0; i < m_loading.size(); ++i)
        BusyTracker::end();
}

void AppImage::clear()
{
    m_cache.clear();
    m_failed.clear();
}

void AppImage::startLoad(const QString &path, const QString &key, const QSize &size, Fit fit)
{
    m_loading.insert(key);
    BusyTracker::begin();
    if (isNetwork(path)) {
        qCInfo(lcDiary).noquote() << "AppImage path = " + path;
        QNetworkRequest request{QUrl(path)};
        ReplyGuard::prepare(request);
        request.setTransferTimeout(15000);
        QNetworkReply *reply = networkAccessManager()->get(request);
        ReplyGuard::watch(reply, maxDownloadBytes);
        connect(reply, &QNetworkReply::finished, this, [=, this] {
            // deleteLater is scheduled first so the reply is released on the error path too; on
            // success its data is read into the worker's capture while the reply still exists.
            reply->deleteLater();
            if (reply->error() != QNetworkReply::NoError) {
                qCInfo(lcDiary).noquote() << "AppImage error = " + reply->errorString();
                finish(path, key, {});
                return;
            }
            // Decoding runs on a worker thread; the continuation with `this` as context brings the
            // result back to the loader's thread for finish.
            QtConcurrent::run([data = reply->readAll(), size, fit] {
                QBuffer buffer;
                buffer.setData(data);
                buffer.open(QIODevice::ReadOnly);
                QImageReader reader(&buffer);
                return decodeScaled(reader, size, fit);
            }).then(this, [=, this](const QImage &image) { finish(path, key, image); });
        });
        return;
    }
    QtConcurrent::run([file = sourceOf(path), size, fit] {
        QImageReader reader(file);
        return decodeScaled(reader, size, fit);
    }).then(this, [=, this](const QImage &image) { finish(path, key, image); });
}

void AppImage::finish(const QString &path, const QString &key, const QImage &image)
{
    // Each load ends here, which balances the BusyTracker::begin in startLoad. The cost is the
    // image size in KiB, at least 1.
    m_loading.remove(key);
    // A picture larger than the whole cache cannot be kept and counts as failed.
    if (image.isNull() || !m_cache.insert(key, new QImage(image), qMax<qsizetype>(1, image.sizeInBytes() / 1024)))
        m_failed.insert(path);
    Q_EMIT imageLoaded(path);
    BusyTracker::end();
}

AppImageWidget *AppImage::loadImage(const QString &path, const QString &fallback, QWidget *parent)
{
    if (!path.isEmpty())
        qCInfo(lcDiary).noquote() << "AppImage path = " + path + " " + fallback;
    return new AppImageWidget(*this, path, fallback, parent);
}

AppImageWidget *AppImage::loadImageWithSize(const QString &path, QWidget *parent)
{
    // Anything but an address names a packaged picture.
    const QString source = isNetwork(path) || path.isEmpty() ? path : QStringLiteral(":/") + path;
    auto *view = new AppImageWidget(*this, source, QString(), parent);
    view->setFixedSize(84, 84);
    return view;
}
