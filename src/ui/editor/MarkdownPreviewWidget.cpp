#include "editor/MarkdownPreviewWidget.h"

#include "util/BusyTracker.h"
#include "util/EmojiUtil.h"

#include <QDesktopServices>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>

namespace {
std::function<void(const QUrl &)> &linkOpener()
{
    static std::function<void(const QUrl &)> opener = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    return opener;
}

bool isWeb(const QUrl &url)
{
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

// A light grey box shown where a picture has not arrived (or cannot be shown).
QImage placeholder()
{
    QImage img(48, 36, QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor(0xF2, 0xF2, 0xF4));
    QPainter p(&img);
    p.setPen(QColor(0xD0, 0xD0, 0xD6));
    p.drawRect(img.rect().adjusted(0, 0, -1, -1));
    return img;
}

QImage readPicture(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    return reader.read();
}
} // namespace

MarkdownPreviewWidget::MarkdownPreviewWidget(QWidget *parent) : QTextBrowser(parent)
{
    setObjectName(QStringLiteral("markdownPreview"));
    setFrameShape(QFrame::NoFrame);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    document()->setDocumentMargin(16);
    document()->setDefaultStyleSheet(QStringLiteral("a { color: #7948EA; } code { background: #F4F1FD; }"));
    connect(this, &QTextBrowser::anchorClicked, this, [](const QUrl &url) {
        if (url.isValid() && !url.isRelative())
            linkOpener()(url);
    });
}

MarkdownPreviewWidget::~MarkdownPreviewWidget()
{
    // Loads still running are counted as done; their results are dropped.
    for (int i = 0; i < m_loading.size(); ++i)
        BusyTracker::end();
}

void MarkdownPreviewWidget::setLinkOpener(std::function<void(const QUrl &)> opener)
{
    linkOpener() = opener ? std::move(opener) : [](const QUrl &url) { QDesktopServices::openUrl(url); };
}

void MarkdownPreviewWidget::setNetworkAccessManager(QNetworkAccessManager *manager) { m_network = manager; }

void MarkdownPreviewWidget::setPreviewMarkdown(const QString &markdown)
{
    m_markdown = markdown;
    const int scroll = verticalScrollBar()->value();
    // The document is filled in place: a document filled apart and swapped in crashed Qt 6.4's
    // layout when it held pictures.
    document()->setMarkdown(EmojiUtil::prepareForPreview(markdown), QTextDocument::MarkdownDialectGitHub);
    verticalScrollBar()->setValue(scroll);
    // Every picture starts loading now, not when it first scrolls into view.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            const QUrl url(format.toImageFormat().name());
            if (!m_pictures.contains(url) && (url.isLocalFile() || isWeb(url)))
                startLoad(url);
        }
    }
}

bool MarkdownPreviewWidget::hasPicture(const QUrl &url) const { return m_pictures.contains(url); }

int MarkdownPreviewWidget::pictureWidth() const
{
    return std::max(64, viewport()->width() - 2 * int(document()->documentMargin()) - 4);
}

QVariant MarkdownPreviewWidget::loadResource(int type, const QUrl &name)
{
    if (type != QTextDocument::ImageResource)
        return QTextBrowser::loadResource(type, name);
    const auto known = m_pictures.constFind(name);
    if (known != m_pictures.cend())
        return fitted(known.value());
    if (name.isLocalFile() || isWeb(name))
        startLoad(name);
    return placeholder();
}

void MarkdownPreviewWidget::startLoad(const QUrl &url)
{
    if (m_loading.contains(url) || m_pictures.contains(url))
        return;
    m_loading.insert(url);
    BusyTracker::begin();
    QPointer<MarkdownPreviewWidget> self(this);

    if (url.isLocalFile()) {
        QtConcurrent::run(readPicture, url.toLocalFile()).then(this, [self, url](const QImage &image) {
            if (self)
                self->pictureArrived(url, image);
        });
        return;
    }
    if (!m_network) {
        m_ownNetwork = new QNetworkAccessManager(this);
        m_network = m_ownNetwork;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(30000);
    QNetworkReply *reply = m_network->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] {
        reply->deleteLater();
        const QByteArray bytes = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
        if (bytes.isEmpty()) {
            qInfo().noquote() << "picture load failed = " + url.toString() + " " + reply->errorString();
            pictureArrived(url, QImage());
            return;
        }
        QPointer<MarkdownPreviewWidget> self(this);
        QtConcurrent::run([bytes] { return QImage::fromData(bytes); }).then(this, [self, url](const QImage &image) {
            if (self)
                self->pictureArrived(url, image);
        });
    });
}

void MarkdownPreviewWidget::pictureArrived(const QUrl &url, const QImage &image)
{
    if (!m_loading.remove(url))
        return;
    BusyTracker::end();
    m_pictures.insert(url, image.isNull() ? placeholder() : image);
    refreshPictures();
    Q_EMIT pictureLoaded(url);
}

// Puts every loaded picture into the document, scaled down to the page width, and lays it out again.
void MarkdownPreviewWidget::refreshPictures()
{
    const int width = pictureWidth();
    m_fittedWidth = width;
    for (auto it = m_pictures.cbegin(); it != m_pictures.cend(); ++it)
        document()->addResource(QTextDocument::ImageResource, it.key(), fitted(it.value()));
    document()->markContentsDirty(0, document()->characterCount());
}

QImage MarkdownPreviewWidget::fitted(const QImage &image) const
{
    const int width = pictureWidth();
    return image.width() > width ? image.scaledToWidth(width, Qt::SmoothTransformation) : image;
}

void MarkdownPreviewWidget::resizeEvent(QResizeEvent *event)
{
    QTextBrowser::resizeEvent(event);
    if (!m_pictures.isEmpty() && pictureWidth() != m_fittedWidth)
        refreshPictures();
}
