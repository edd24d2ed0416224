// The rendered note: pictures on lines of their own, pictures that fit the view, tables.
#include "LocalHttpServer.h"
#include "PngBytes.h"
#include "TestContext.h"

#include "editor/MarkdownPreviewWidget.h"
#include "image/AppImage.h"
#include "math/MathRenderer.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QNetworkAccessManager>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextTable>
#include <QThreadPool>
#include <QtTest>

#include <optional>

// init() gives each test function a fresh temporary folder and preview. The network manager, image
// loader and math renderer live as long as the test object, so the web-picture test can show that
// two previews share one loader.
class TestPreview : public QObject
{
    Q_OBJECT

private:
    // The pictures of the previews; both outlive every page of a test.
    QNetworkAccessManager m_network;
    // m_network is declared first, so it is built before m_images receives it and destroyed after
    // m_images.
    AppImage m_images{m_network};
    MathRenderer m_math;
    // Both are optional so that init() can emplace new ones and cleanup() can reset them.
    // cleanup() drops the preview before the folder its pictures came from.
    std::optional<QTemporaryDir> m_dir;
    std::optional<MarkdownPreviewWidget> m_preview;

    // A PNG of `width` by `height` in the temporary folder, as the file address the preview gets.
    QString picture(const QString &name, int width, int height)
    {
        // A solid, fully opaque picture is saved in the temporary folder. The returned value is a
        // file URL string, not a plain path, because that is the form the Markdown embeds.
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(0x33, 0x99, 0x66));
        const QString path = m_dir->filePath(name);
        image.save(path, "PNG");
        return QUrl::fromLocalFile(path).toString();
    }
    // Shows `markdown` and waits until every picture has arrived.
    bool render(const QString &markdown)
    {
        m_preview->setPreviewMarkdown(markdown);
        // qWaitFor runs the event loop for up to 5000 ms and returns false on timeout; callers
        // wrap render() in QVERIFY.
        return QTest::qWaitFor([this] { return m_preview->pendingPictures() == 0; }, 5000);
    }
    QTextBlock blockWith(const QString &text) const
    {
        // Returns the first block whose text contains the phrase, or an invalid block when none
        // does; callers check isValid() where it matters.
        for (QTextBlock b = m_preview->document()->begin(); b.isValid(); b = b.next()) {
            if (b.text().contains(text))
                return b;
        }
        return {};
    }
    qreal blockHeight(const QTextBlock &block) const
    {
        return m_preview->document()->documentLayout()->blockBoundingRect(block).height();
    }
    static bool holdsPicture(const QTextBlock &block)
    {
        // A picture sits in a block as a fragment whose character format is an image format. The
        // loop stops at the first one.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isImageFormat())
                return true;
        }
        return false;
    }

private slots:
    void init();
    void cleanup();

    void pictureLine_besideText_getsItsOwnParagraph_data();
    void pictureLine_besideText_getsItsOwnParagraph();
    void pictureLine_inFencedCode_staysCode();
    void pictures_fitTheWidth_whenTheScrollBarAppears_andAfterResizing();
    void tables_haveSingleBordersAndPadding();
    void webPicture_comesThroughTheSharedLoader_fetchedOnceForTwoPreviews();
    void longNote_preparedOffTheUiThread_showsAsAShortOne_data();
    void longNote_preparedOffTheUiThread_showsAsAShortOne();
    void olderLongText_neverReplacesANewerOne();
    void closingWhileALongTextIsPrepared();
};

void TestPreview::init()
{
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
    // The preview borrows m_images and m_math, so both must outlive it, which the member order and
    // cleanup() ensure.
    m_preview.emplace(m_images, m_math);
    // The preview gets a real size and is exposed on screen so that layout widths and scroll-bar
    // visibility reflect actual geometry.
    m_preview->resize(500, 400);
    m_preview->show();
    QVERIFY(QTest::qWaitForWindowExposed(&*m_preview));
}

void TestPreview::cleanup()
{
    m_preview.reset();
    m_dir.reset();
}

void TestPreview::pictureLine_besideText_getsItsOwnParagraph_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // A single newline keeps the text and the picture in one Markdown paragraph. Each row still
    // requires the picture to end up in a block of its own.
    QTest::addRow("under a line of text") << QStringLiteral("第一行文字\n") << QString();
    QTest::addRow("over a line of text") << QString() << QStringLiteral("\n第一行文字");
    QTest::addRow("between two lines") << QStringLiteral("第一行文字\n") << QStringLiteral("\n第二行文字");
    QTest::addRow("in a list item") << QStringLiteral("- 第一行文字\n") << QString();
}

void TestPreview::pictureLine_besideText_getsItsOwnParagraph()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    // The picture is 240 pixels tall, so a text block that shared a line with it would be far over
    // the 100-pixel limit checked below.
    const QString url = picture(QStringLiteral("tall.png"), 120, 240);
    QVERIFY(render(before + QStringLiteral("![](%1)").arg(url) + after));
    QVERIFY(m_preview->hasPicture(QUrl(url)));

    for (const QString &text : {QStringLiteral("第一行文字"), QStringLiteral("第二行文字")}) {
        const QTextBlock block = blockWith(text);
        // The rows use only one or both phrases; a phrase absent from the row is skipped.
        if (!(before + after).contains(text))
            continue;
        QVERIFY2(block.isValid(), qPrintable(text));
        QVERIFY(!holdsPicture(block));
        // One line of text, not a band as tall as the picture.
        QVERIFY2(blockHeight(block) < 100, qPrintable(QString::number(blockHeight(block))));
    }
    int pictures = 0;
    for (QTextBlock b = m_preview->document()->begin(); b.isValid(); b = b.next())
        pictures += holdsPicture(b) ? 1 : 0;
    // Exactly one block holds the picture, so it is neither lost nor duplicated.
    QCOMPARE(pictures, 1);
}

void TestPreview::pictureLine_inFencedCode_staysCode()
{
    // Inside a fence, the image syntax must stay literal text.
    const QString markdown = QStringLiteral("```\ncode line\n![](file:///x.png)\n```");
    QVERIFY(render(markdown));
    const QTextBlock block = blockWith(QStringLiteral("![](file:///x.png)"));
    QVERIFY(block.isValid());
    // The literal line directly follows "code line", so the fence was neither split nor reordered.
    QCOMPARE(block.previous().text(), QStringLiteral("code line"));
}

void TestPreview::pictures_fitTheWidth_whenTheScrollBarAppears_andAfterResizing()
{
    // Wider than the view, and together far taller: the vertical bar appears only once they are in.
    QString markdown = QStringLiteral("开头\n\n");
    // Four 1600 by 500 pictures, each more than three times the 500-pixel width; scaled to fit,
    // together they are taller than the 400-pixel view.
    for (int i = 0; i < 4; ++i)
        markdown += QStringLiteral("![](%1)\n\n").arg(picture(QStringLiteral("wide%1.png").arg(i), 1600, 500));
    QVERIFY(render(markdown));
    QTRY_VERIFY(m_preview->verticalScrollBar()->isVisible());
    // Lets the relayout that follows the narrower viewport run before the widths are compared.
    QCoreApplication::processEvents();
    // A maximum of 0 means there is nothing to scroll sideways.
    QCOMPARE(m_preview->horizontalScrollBar()->maximum(), 0);
    QVERIFY(!m_preview->horizontalScrollBar()->isVisible());
    QVERIFY(m_preview->document()->idealWidth() <= m_preview->viewport()->width());

    m_preview->resize(320, 400);
    // Waits until the new size reaches the viewport. With a 15-pixel bar, for example, the
    // viewport becomes 305 wide.
    QTRY_COMPARE(m_preview->viewport()->width(), 320 - m_preview->verticalScrollBar()->width());
    QCoreApplication::processEvents();
    QCOMPARE(m_preview->horizontalScrollBar()->maximum(), 0);
    QVERIFY(m_preview->document()->idealWidth() <= m_preview->viewport()->width());
}

void TestPreview::tables_haveSingleBordersAndPadding()
{
    QVERIFY(render(QStringLiteral("| 日期 | 心情 |\n|---|---|\n| 周一 | 开心 |\n")));
    QList<QTextTable *> tables;
    for (QTextFrame *frame : m_preview->document()->rootFrame()->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(frame))
            tables << table;
    }
    QCOMPARE(tables.size(), 1);
    const QTextTableFormat format = tables[0]->format();
    // One header row plus one data row gives 2 rows.
    QCOMPARE(tables[0]->rows(), 2);
    QVERIFY(format.borderCollapse());
    // Collapsed borders with zero spacing give one line between neighbouring cells instead of two.
    QCOMPARE(format.cellSpacing(), 0.0);
    QVERIFY(format.border() > 0);
    QVERIFY(format.cellPadding() >= 4);
}

namespace {

// Plain diary lines, enough of them that the text is prepared off the UI thread.
QString longFiller()
{
    // Appends lines until the length in UTF-16 units passes backgroundUnits by 1000. The first
    // line, for i equal to 0, is 21 units long. The bold markers let a later check confirm that no
    // "**" survives rendering.
    QString text;
    for (int i = 0; text.size() < MarkdownPreviewWidget::backgroundUnits + 1000; ++i)
        text += QStringLiteral("第%1天，**天气**不错，去公园散步。\n\n").arg(i);
    return text;
}

int tableCount(const QTextDocument *document)
{
    // Only direct children of the root frame are counted, which covers tables placed at the top
    // level of the note.
    int n = 0;
    for (QTextFrame *frame : document->rootFrame()->childFrames())
        n += qobject_cast<QTextTable *>(frame) ? 1 : 0;
    return n;
}

} // namespace

void TestPreview::longNote_preparedOffTheUiThread_showsAsAShortOne_data()
{
    QTest::addColumn<QString>("tail");
    QTest::addRow("table") << QStringLiteral("| 日期 | 心情 |\n|---|---|\n| 周一 | 开心 |\n");
    QTest::addRow("emoji and code") << QStringLiteral("今天 :smile: 还有 `:smile:`\n");
    // "PICTURE" is replaced inside the test itself, because data functions run before init() has
    // created the temporary folder.
    QTest::addRow("picture beside text") << QStringLiteral("看这张图\n![](PICTURE)\n下一行");
    QTest::addRow("link and heading") << QStringLiteral("## 标题\n\n[网站](https://example.org/)\n");
}

void TestPreview::longNote_preparedOffTheUiThread_showsAsAShortOne()
{
    QFETCH(QString, tail);
    const QString url = picture(QStringLiteral("p.png"), 40, 30);
    tail.replace(QStringLiteral("PICTURE"), url);

    // The short render records the reference text and table count that the long note must
    // reproduce.
    QVERIFY(render(tail));
    QVERIFY(!m_preview->isRendering());
    const QString shortText = m_preview->document()->toPlainText();
    const int tables = tableCount(m_preview->document());

    // The spy is attached before the long text is set, so no emission is missed.
    QSignalSpy rendered(&*m_preview, &MarkdownPreviewWidget::rendered);
    m_preview->setPreviewMarkdown(longFiller() + tail);
    // Until the long text is ready, the short one stays shown.
    if (m_preview->isRendering())
        QCOMPARE(m_preview->document()->toPlainText(), shortText);
    // The long note gets up to 30 seconds.
    QVERIFY(QTest::qWaitFor([this] { return !m_preview->isRendering(); }, 30000));
    // Exactly one rendered signal for the long text.
    QCOMPARE(rendered.count(), 1);
    QVERIFY(QTest::qWaitFor([this] { return m_preview->pendingPictures() == 0; }, 5000));

    QTextDocument *document = m_preview->document();
    // The long render must end with exactly the text the short render produced, so both paths
    // convert the tail the same way.
    QVERIFY(document->toPlainText().endsWith(shortText));
    QVERIFY(!document->toPlainText().contains(QStringLiteral("**")));
    QCOMPARE(document->documentMargin(), 16.0);
    QCOMPARE(tableCount(document), tables);
    for (QTextFrame *frame : document->rootFrame()->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(frame))
            QVERIFY(table->format().borderCollapse());
    }
    if (tail.contains(url)) {
        QVERIFY(m_preview->hasPicture(QUrl(url)));
        // The document resource must hold the picture at its original 40 by 30 size.
        QCOMPARE(document->resource(QTextDocument::ImageResource, QUrl(url)).value<QImage>().size(), QSize(40, 30));
        QVERIFY(!holdsPicture(blockWith(QStringLiteral("看这张图"))));
        QVERIFY(!holdsPicture(blockWith(QStringLiteral("下一行"))));
    }
}

void TestPreview::olderLongText_neverReplacesANewerOne()
{
    // The long text starts, and then a short one replaces it before the long one can finish.
    m_preview->setPreviewMarkdown(longFiller() + QStringLiteral("旧的"));
    QVERIFY(render(QStringLiteral("新的")));
    // The long text's document is made and handed back after the short text is in.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(m_preview->document()->toPlainText(), QStringLiteral("新的"));
    QVERIFY(!m_preview->isRendering());
}

void TestPreview::closingWhileALongTextIsPrepared()
{
    // The preview is destroyed while its long text may still be prepared. The test passes when
    // finishing the pool work and running the deferred deletes completes without a crash.
    m_preview->setPreviewMarkdown(longFiller());
    m_preview.reset();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

QTEST_MAIN(TestPreview)
#include "tst_preview.moc"

void TestPreview::webPicture_comesThroughTheSharedLoader_fetchedOnceForTwoPreviews()
{
    // pngBytes builds an encoded 30 by 20 yellow PNG, served below as image/png.
    const QByteArray png = pngBytes(Qt::yellow, {30, 20});
    QVERIFY(!png.isEmpty());
    LocalHttpServer server;
    server.serve(QStringLiteral("/shared.png"), png, "image/png");
    const QString url = server.url(QStringLiteral("/shared.png"));
    {
        QNetworkAccessManager network;
        // The manager is lent only for this block and is destroyed at its closing brace.
        m_preview->setNetworkAccessManager(&network);
        QVERIFY(render(QStringLiteral("![](%1)").arg(url)));
        QVERIFY(m_preview->hasPicture(QUrl(url)));
        QCOMPARE(m_images.original(url).size(), QSize(30, 20));

        // The second preview shares m_images. Its picture must come from the loader's cache, which
        // the single server request below confirms.
        MarkdownPreviewWidget second(m_images, m_math);
        second.resize(300, 200);
        second.setPreviewMarkdown(QStringLiteral("![](%1)").arg(url));
        // qWaitFor without a timeout argument uses the default of 5000 ms.
        QVERIFY(QTest::qWaitFor([&second] { return second.pendingPictures() == 0; }));
        QVERIFY(second.hasPicture(QUrl(url)));
        QCOMPARE(second.document()->resource(QTextDocument::ImageResource, QUrl(url)).value<QImage>().size(),
                 QSize(30, 20));
        QCOMPARE(server.requestCount(), 1);
    }
    // The manager the test lent is gone: the loader fetches with its own again.
    server.serve(QStringLiteral("/later.png"), png, "image/png");
    QVERIFY(render(QStringLiteral("![](%1)").arg(server.url(QStringLiteral("/later.png")))));
    QVERIFY(m_preview->hasPicture(QUrl(server.url(QStringLiteral("/later.png")))));
    // The second request proves a new address is fetched after the lent manager is gone.
    QCOMPARE(server.requestCount(), 2);
}
