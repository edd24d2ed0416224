#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QString>

class AppImageWidget;
class QNetworkAccessManager;
class QWidget;

// The picture loader of every view: packaged pictures, local files ("assets:///…" resolved
// against the assets folder) and http(s) addresses. Files are read, decoded and scaled on a
// worker; addresses are fetched through one network manager. Scaled pictures are cached by
// path and size, and `imageLoaded` tells the views to repaint when a picture arrives.
class AppImage final : public QObject
{
    Q_OBJECT
public:
    // Cover and Contain scale to the size asked for; Original keeps the picture as decoded.
    enum class Fit { Cover, Contain, Original };

    // Fetches addresses through `network`, which outlives the loader and lives in its thread.
    explicit AppImage(QNetworkAccessManager &network, QObject *parent = nullptr);
    // Loads still on their way are counted as done; their pictures are dropped.
    ~AppImage() override;
    // A picture from the network larger than this is not loaded; redirects stay on its origin.
    static constexpr qint64 maxDownloadBytes = 20 * 1024 * 1024;
    Q_DISABLE_COPY_MOVE(AppImage)

    // Tests point the loader at their own network manager (not owned; once it is destroyed the
    // manager the loader was made with serves again).
    void setNetworkAccessManager(QNetworkAccessManager *manager);
    QNetworkAccessManager *networkAccessManager();

    // The picture at `path` scaled to `size` pixels (Cover: filled and cropped to exactly `size`;
    // Contain: fitted inside it). A null image while the picture is on its way (a load starts and
    // `imageLoaded(path)` follows) or when it cannot be loaded (`hasFailed` then says so).
    QImage image(const QString &path, const QSize &size, Fit fit = Fit::Cover);
    bool hasFailed(const QString &path) const { return m_failed.contains(path); }
    // The picture at `path` at its own size, as image() does: null until `imageLoaded(path)`.
    QImage original(const QString &path);
    // Forgets every cached picture and failure.
    void clear();

    // An image view of `path`; an empty path shows the packaged picture `fallback` (may be empty).
    AppImageWidget *loadImage(const QString &path, const QString &fallback, QWidget *parent = nullptr);
    // An 84 × 84 view; a path that is not an address names a packaged picture.
    AppImageWidget *loadImageWithSize(const QString &path, QWidget *parent = nullptr);

    // How `path` is read: "http…" stays an address, "assets/images/…" becomes the packaged
    // picture, "assets:///…" and "file://…" become local files.
    static QString sourceOf(const QString &path);
    static bool isNetwork(const QString &path);

Q_SIGNALS:
    void imageLoaded(const QString &path);

private:
    void startLoad(const QString &path, const QString &key, const QSize &size, Fit fit);
    void finish(const QString &path, const QString &key, const QImage &image);

    QCache<QString, QImage> m_cache;
    QSet<QString> m_loading;
    QSet<QString> m_failed;
    QNetworkAccessManager &m_network;
    QPointer<QNetworkAccessManager> m_manager;
};
