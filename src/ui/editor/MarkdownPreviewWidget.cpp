#include "editor/MarkdownPreviewWidget.h"

#include "base/BusyTracker.h"
#include "image/AppImage.h"
#include "math/PreviewMath.h"
#include "notetext/EmojiUtil.h"
#include "notetext/PreviewText.h"
#include "notetext/SearchSnippet.h"
#include "theme/Theme.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>
#include <memory>
#include <utility>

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

// Pictures compiled into the program ("qrc:/assets/…", the tutorials' own) load like files.
bool isLoadable(const QUrl &url)
{
    return url.isLocalFile() || isWeb(url) || url.scheme() == QLatin1String("qrc");
}

// A light grey box shown where a picture has not arrived (or cannot be shown).
QImage placeholder()
{
    QImage img(48, 36, QImage::Format_ARGB32_Premultiplied);
    img.fill(Theme::palette().placeholder);
    QPainter p(&img);
    p.setPen(Theme::palette().divider);
    p.drawRect(img.rect().adjusted(0, 0, -1, -1));
    return img;
}

// Tables get room in their cells and one line between cells instead of a double border.
void styleTables(QTextFrame *frame)
{
    for (QTextFrame *child : frame->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(child)) {
            QTextTableFormat format = table->format();
            format.setBorderCollapse(true);
            format.setBorder(1);
            format.setBorderBrush(Theme::palette().divider);
            format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            format.setCellPadding(6);
            format.setCellSpacing(0);
            table->setFormat(format);
        }
        styleTables(child);
    }
}

// Every picture address in the document.
// Lines of one paragraph sit close; paragraphs, headings and lists are set apart by half a line.
// A line that goes on in the next (see PreviewText::keepLineBreaks) loses its mark here.
void spaceParagraphs(QTextDocument *document)
{
    const qreal gap = QFontMetricsF(document->defaultFont()).height() * 0.5;
    bool joined = false; // the block before ended in the mark
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        const bool plain = !block.textList() && format.headingLevel() == 0 && format.topMargin() > 0;
        const QString text = block.text();
        const bool goesOn = text.endsWith(PreviewText::lineGoesOn);
        if (goesOn) {
            QTextCursor cursor(block);
            cursor.setPosition(block.position() + int(text.size()) - 1);
            cursor.deleteChar();
        }
        if (plain) {
            format.setTopMargin(joined ? 0 : gap);
            format.setBottomMargin(goesOn ? 0 : gap);
        } else if (format.headingLevel() > 0) {
            format.setTopMargin(gap * 1.5);
            format.setBottomMargin(gap * 0.5);
        }
        if (plain || format.headingLevel() > 0)
            QTextCursor(block).setBlockFormat(format);
        joined = goesOn && plain;
    }
}

QList<QUrl> picturesOf(const QTextDocument *document)
{
    QList<QUrl> urls;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat())
                urls << QUrl(format.toImageFormat().name());
        }
    }
    return urls;
}

} // namespace

// A document filled from a note's Markdown apart from any view, so that Qt does not lay the page
// out again on every insert. It touches nothing but its inputs and may be made on any thread.
struct PreparedPreview
{
    QTextDocument *document = nullptr;
    QList<MathMarkdown::Formula> formulas;
    QList<QUrl> pictures;

    PreparedPreview(const QString &markdown, const QFont &font, const QString &styleSheet, qreal margin)
    {
        MathMarkdown::Placed placed = PreviewMath::placed(markdown);
        formulas = std::move(placed.formulas);
        document = new QTextDocument;
        document->setUndoRedoEnabled(false);
        document->setDefaultFont(font);
        document->setDocumentMargin(margin);
        document->setDefaultStyleSheet(styleSheet);
        document->setMarkdown(PreviewText::separatePictureLines(
                                  PreviewText::keepLineBreaks(EmojiUtil::prepareForPreview(placed.markdown))),
                              QTextDocument::MarkdownDialectGitHub);
        spaceParagraphs(document);
        styleTables(document->rootFrame());
        pictures = picturesOf(document);
    }
    PreparedPreview(const PreparedPreview &) = delete;
    PreparedPreview &operator=(const PreparedPreview &) = delete;
    // A document nobody took (the view went away, or a newer text came first) is deleted in the
    // thread it lives in.
    ~PreparedPreview()
    {
        if (!document)
            return;
        if (document->thread() == QThread::currentThread())
            delete document;
        else
            document->deleteLater();
    }
};

MarkdownPreviewWidget::MarkdownPreviewWidget(AppImage &images, MathRenderer &math, QWidget *parent)
    : QTextBrowser(parent), m_images(images), m_math(new PreviewMath(this, math))
{
    setObjectName(QStringLiteral("markdownPreview"));
    setFrameShape(QFrame::NoFrame);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    document()->setDocumentMargin(16);
    document()->setDefaultStyleSheet(
        Theme::qss(QStringLiteral("a { color: @accent; } code { background: @accentTint; }")));
    connect(&m_images, &AppImage::imageLoaded, this, &MarkdownPreviewWidget::imageLoaded);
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

void MarkdownPreviewWidget::setNetworkAccessManager(QNetworkAccessManager *manager)
{
    m_images.setNetworkAccessManager(manager);
}

void MarkdownPreviewWidget::setPreviewMarkdown(const QString &markdown)
{
    m_markdown = markdown;
    const quint64 generation = ++m_generation;
    const QFont font = this->font();
    const QString styleSheet = document()->defaultStyleSheet();
    const qreal margin = document()->documentMargin();
    if (markdown.size() < backgroundUnits) {
        PreparedPreview prepared(markdown, font, styleSheet, margin);
        showPrepared(prepared);
        return;
    }
    m_rendering = true;
    QThread *ui = thread();
    QtConcurrent::run([markdown, font, styleSheet, margin, ui] {
        auto prepared = std::make_shared<PreparedPreview>(markdown, font, styleSheet, margin);
        prepared->document->moveToThread(ui);
        return prepared;
    }).then(this, [this, generation](const std::shared_ptr<PreparedPreview> &prepared) {
        if (generation == m_generation)
            showPrepared(*prepared);
    });
}

// Swaps the prepared document in for the shown one. Formulas go in while it is still apart from
// the view; the view then lays out only what it shows and the rest in steps.
void MarkdownPreviewWidget::showPrepared(PreparedPreview &prepared)
{
    const int scroll = verticalScrollBar()->value();
    QTextDocument *fresh = std::exchange(prepared.document, nullptr);
    fresh->setParent(this); // resources (pictures, formulas) are asked of this view
    m_math->adopt(std::move(prepared.formulas));
    m_math->apply(fresh);
    // The view deletes the document it made itself; an earlier one of ours goes here, unless the
    // pointer last rested on it (see mouseMoveEvent).
    QTextDocument *old = document();
    const bool ours = old->parent() == this;
    setDocument(fresh);
    if (ours && old != m_hovered)
        old->deleteLater();
    applySearchHighlight();
    verticalScrollBar()->setValue(scroll);
    // Every picture starts loading now, not when it first scrolls into view.
    for (const QUrl &url : std::as_const(prepared.pictures)) {
        if (!m_pictures.contains(url) && isLoadable(url))
            startLoad(url);
    }
    m_rendering = false;
    Q_EMIT rendered();
}

void MarkdownPreviewWidget::setSearchHighlight(const QString &keywords)
{
    const QString wanted = keywords.trimmed().isEmpty() ? QString() : keywords;
    if (wanted == m_highlight)
        return;
    m_highlight = wanted;
    applySearchHighlight();
}

// The hits are looked for in each block of the laid-out page (a paragraph, a list item, a table
// cell), as the reader sees the text, and drawn as extra selections over it.
void MarkdownPreviewWidget::applySearchHighlight()
{
    QList<QTextEdit::ExtraSelection> selections;
    if (!m_highlight.isEmpty()) {
        QTextCharFormat format;
        format.setBackground(Theme::palette().searchHit);
        format.setForeground(Theme::palette().onSearchHit);
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
            for (const SearchSnippet::Hit &hit : SearchSnippet::find(block.text(), m_highlight)) {
                QTextEdit::ExtraSelection selection;
                selection.cursor = QTextCursor(document());
                selection.cursor.setPosition(block.position() + hit.start);
                selection.cursor.setPosition(block.position() + hit.start + hit.length, QTextCursor::KeepAnchor);
                selection.format = format;
                selections.append(selection);
            }
        }
    }
    setExtraSelections(selections);
}

bool MarkdownPreviewWidget::hasPicture(const QUrl &url) const
{
    return m_pictures.contains(url);
}

int MarkdownPreviewWidget::pictureWidth() const
{
    // The room left of the vertical scroll bar whether or not it shows: a picture fitted while the
    // bar is hidden must still fit when the pictures' height makes it appear.
    const int inner = contentsRect().width() - verticalScrollBar()->sizeHint().width();
    return std::max(64, inner - 2 * int(document()->documentMargin()) - 4);
}

QVariant MarkdownPreviewWidget::loadResource(int type, const QUrl &name)
{
    if (type != QTextDocument::ImageResource)
        return QTextBrowser::loadResource(type, name);
    if (PreviewMath::isMathUrl(name))
        return m_math->resource(name);
    const auto known = m_pictures.constFind(name);
    if (known != m_pictures.cend())
        return fitted(known.value());
    if (isLoadable(name))
        startLoad(name);
    return placeholder();
}

void MarkdownPreviewWidget::startLoad(const QUrl &url)
{
    if (m_loading.contains(url) || m_pictures.contains(url))
        return;
    m_loading.insert(url);
    BusyTracker::begin();
    AppImage &loader = m_images;
    const QString path = url.toString();
    const QImage image = loader.original(path);
    if (!image.isNull() || loader.hasFailed(path))
        pictureArrived(url, image);
}

void MarkdownPreviewWidget::imageLoaded(const QString &path)
{
    const QUrl url(path);
    if (!m_loading.contains(url))
        return;
    AppImage &loader = m_images;
    const QImage image = loader.original(path);
    // Another size of the same picture may have arrived while this one is still on its way.
    if (!image.isNull() || loader.hasFailed(path))
        pictureArrived(url, image);
}

void MarkdownPreviewWidget::pictureArrived(const QUrl &url, const QImage &image)
{
    // A read that is done before its continuation is attached runs the continuation at once,
    // inside loadResource and so inside a layout pass, where changing the document crashes the
    // layout. The picture goes in on a later turn of the event loop.
    QMetaObject::invokeMethod(
        this, [this, url, image] { putPicture(url, image); }, Qt::QueuedConnection);
}

void MarkdownPreviewWidget::putPicture(const QUrl &url, const QImage &image)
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

void MarkdownPreviewWidget::mouseMoveEvent(QMouseEvent *event)
{
    QTextBrowser::mouseMoveEvent(event);
    // A move with no button held makes the text control look up the task box under the pointer
    // afresh, after asking whether the one it kept is still valid. Only now has it let go of the
    // document it kept that box from, and a document replaced since can go.
    if (event->buttons() != Qt::NoButton || m_hovered == document())
        return;
    if (m_hovered && m_hovered->parent() == this)
        m_hovered->deleteLater();
    m_hovered = document();
}

void MarkdownPreviewWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && !m_rendering) {
        const QPointF point = event->position() + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
        const QTextBlock box = document()->documentLayout()->blockWithMarkerAt(point);
        const auto isTask = [](const QTextBlock &block) {
            const QTextBlockFormat::MarkerType marker = block.blockFormat().marker();
            return marker == QTextBlockFormat::MarkerType::Checked || marker == QTextBlockFormat::MarkerType::Unchecked;
        };
        if (box.isValid() && isTask(box)) {
            int index = 0;
            int count = 0;
            for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
                if (!isTask(block))
                    continue;
                if (block.blockNumber() < box.blockNumber())
                    ++index;
                ++count;
            }
            // Only when the page and the text agree on the task items is the index the text's.
            if (count == PreviewText::taskCount(m_markdown)) {
                event->accept();
                Q_EMIT taskClicked(index);
                return;
            }
        }
    }
    QTextBrowser::mousePressEvent(event);
}

void MarkdownPreviewWidget::resizeEvent(QResizeEvent *event)
{
    QTextBrowser::resizeEvent(event);
    if (!m_pictures.isEmpty() && pictureWidth() != m_fittedWidth)
        refreshPictures();
}
