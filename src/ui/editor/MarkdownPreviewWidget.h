#pragma once

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTextBrowser>
#include <QUrl>

#include <functional>
#include <memory>

class AppImage;
class MathRenderer;

class QNetworkAccessManager;
class PreviewMath;
struct PreparedPreview;

// The rendered view of a note: GitHub-flavoured Markdown with emoji short codes. Local
// ("file:") and web ("http", "https") pictures load off the UI thread and appear when they
// arrive; links open in the system browser.
class MarkdownPreviewWidget final : public QTextBrowser
{
    Q_OBJECT
public:
    // Pictures come from `images`, which outlives the preview.
    MarkdownPreviewWidget(AppImage &images, MathRenderer &math, QWidget *parent = nullptr);
    ~MarkdownPreviewWidget() override;

    // `markdown` has its picture references already turned into file addresses. A short text is
    // shown at once; a long one is parsed on a pool thread into a document of its own, which takes
    // the place of the shown one when it is ready (`rendered`), so the UI thread never waits on it.
    void setPreviewMarkdown(const QString &markdown);
    QString previewMarkdown() const { return m_markdown; }
    // True while a long text is being prepared off the UI thread; the previous document stays shown.
    bool isRendering() const { return m_rendering; }
    // Texts from this many UTF-16 code units on are prepared off the UI thread.
    static constexpr int backgroundUnits = 8000;

    // Draws the hits of `keywords` (SearchText's rule) on the highlight colour, in this document and
    // every later one, without changing the text; empty keywords take the highlight away.
    void setSearchHighlight(const QString &keywords);
    const QString &searchHighlight() const { return m_highlight; }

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
    // The document of the last text set is shown.
    void rendered();
    // The box of the `index`-th task item (counted as PreviewText::taskMark counts) was clicked.
    void taskClicked(int index);

protected:
    QVariant loadResource(int type, const QUrl &name) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    AppImage &m_images;
    void showPrepared(PreparedPreview &prepared);
    void startLoad(const QUrl &url);
    void imageLoaded(const QString &path);
    void pictureArrived(const QUrl &url, const QImage &image);
    void putPicture(const QUrl &url, const QImage &image);
    void refreshPictures();
    int pictureWidth() const;
    QImage fitted(const QImage &image) const;

    void applySearchHighlight();

    QString m_markdown;
    QString m_highlight;
    quint64 m_generation = 0; // of the last text set; a prepared document of an older one is dropped
    bool m_rendering = false;
    QSet<QUrl> m_loading;
    QHash<QUrl, QImage> m_pictures; // as loaded, before fitting to the width
    int m_fittedWidth = 0;
    PreviewMath *m_math;
    // The document shown when the pointer last moved over the view with no button held. The
    // view's text control keeps the task box under the pointer as a block of that document until
    // the pointer moves again, so a document replaced meanwhile is kept until then.
    QPointer<QTextDocument> m_hovered;
};
