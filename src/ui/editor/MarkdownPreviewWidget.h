#pragma once

#include <QHash>
#include <QSet>
#include <QTextBrowser>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class PreviewMath;

// The rendered view of a note: GitHub-flavoured Markdown with emoji short codes. Local
// ("file:") and web ("http", "https") pictures load off the UI thread and appear when they
// arrive; links open in the system browser.
class MarkdownPreviewWidget final : public QTextBrowser
{
    Q_OBJECT
public:
    explicit MarkdownPreviewWidget(QWidget *parent = nullptr);
    ~MarkdownPreviewWidget() override;

    // `markdown` has its picture references already turned into file addresses.
    void setPreviewMarkdown(const QString &markdown);
    QString previewMarkdown() const { return m_markdown; }

    // The manager the shared picture loader fetches web pictures with (tests point it at a local server).
    void setNetworkAccessManager(QNetworkAccessManager *manager);
    // Pictures still on their way.
    int pendingPictures() const { return int(m_loading.size()); }
    // True once the picture at `url` has arrived and is part of the document.
    bool hasPicture(const QUrl &url) const;

    // Opens a clicked link; tests swap it for a recorder.
    static void setLinkOpener(std::function<void(const QUrl &)> opener);

    // The formulas of the note ("$…$", "$$…$$"), typeset off the UI thread.
    PreviewMath *math() const { return m_math; }

Q_SIGNALS:
    void pictureLoaded(const QUrl &url);

protected:
    QVariant loadResource(int type, const QUrl &name) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void startLoad(const QUrl &url);
    void imageLoaded(const QString &path);
    void pictureArrived(const QUrl &url, const QImage &image);
    void putPicture(const QUrl &url, const QImage &image);
    void refreshPictures();
    int pictureWidth() const;
    QImage fitted(const QImage &image) const;

    QString m_markdown;
    QSet<QUrl> m_loading;
    QHash<QUrl, QImage> m_pictures; // as loaded, before fitting to the width
    int m_fittedWidth = 0;
    PreviewMath *m_math;
};
