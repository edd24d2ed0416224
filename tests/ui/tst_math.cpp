// Formulas in the preview: typeset off the UI thread into crisp pictures on the text's baseline,
// the source in the error colour when a formula does not parse, code left alone.
#include "TestContext.h"
#include "editor/MarkdownPreviewWidget.h"
#include "image/AppImage.h"
#include "math/MathEngine.h"
#include "math/MathRenderer.h"
#include "math/PreviewMath.h"
#include "theme/Theme.h"
#include <QNetworkAccessManager>

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolTip>
#include <QtTest>

#include <optional>

#include <sys/resource.h>

namespace {
// The most memory the process has held so far, in bytes.
qint64 peakMemory()
{
    // getrusage reports the peak resident set size of this process.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in kilobytes, hence the factor of 1024.
    return qint64(usage.ru_maxrss) * 1024;
}

// Under the length limit, yet several times the work the time limit allows: a sum of 900 terms.
QString slowFormula()
{
    // 900 copies of the four characters "a_1+" plus the closing x makes 3601 characters.
    return QStringLiteral("a_1+").repeated(900) + QLatin1Char('x');
}
} // namespace

// Tests share one renderer for the whole run, so whether its typesetter has started carries over
// from test to test. Only the preview widget is rebuilt for each test.
class TestMath : public QObject
{
    Q_OBJECT

private:
    // The pictures of the previews; both outlive every page of a test.
    QNetworkAccessManager m_network;
    // Declared after m_network, so the network manager exists before the image loader is built
    // from it.
    AppImage m_images{m_network};
    // The same renderer serves the preview and the direct typeset() calls, so pictures cached by
    // one are seen by the other.
    MathRenderer m_math;
    // Held in an optional so init() can build a new preview and cleanup() can destroy it for each
    // test.
    std::optional<MarkdownPreviewWidget> m_preview;

    // Shows `markdown` and waits until every formula is in.
    bool render(const QString &markdown)
    {
        m_preview->setPreviewMarkdown(markdown);
        // Returns false if formulas are still pending after 30 seconds; callers wrap it in
        // QVERIFY.
        return QTest::qWaitFor([this] { return m_preview->math()->pending() == 0; }, 30000);
    }
    // Queues the request, then polls the cache for up to 30 seconds. It returns nullopt only on
    // timeout, so a failed formula still comes back as a picture carrying its error.
    static std::optional<MathPicture> typeset(MathRenderer &renderer, const MathRequest &request)
    {
        renderer.request(request);
        if (!QTest::qWaitFor([&] { return renderer.cached(request).has_value(); }, 30000))
            return std::nullopt;
        return renderer.cached(request);
    }
    // A request with colour 0x202020, size 16 and pixel ratio 1.0, the same field order the
    // preview's own request uses in the baseline test.
    static MathRequest plain(const QString &tex, bool display = false)
    {
        return {tex, display, QColor(0x20, 0x20, 0x20), 16, 1.0};
    }
    struct Piece
    {
        // Character position of the fragment in the document; -1 until set.
        int position = -1;
        QTextCharFormat format;
    };
    // The formula pictures and the text fragments in the error colour, in document order.
    QList<Piece> pieces(bool pictures) const
    {
        QList<Piece> found;
        for (QTextBlock b = m_preview->document()->begin(); b.isValid(); b = b.next()) {
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat f = it.fragment().charFormat();
                // Formula pictures are image fragments whose image name is a math URL, which tells
                // them apart from other images in the note.
                const bool picture = f.isImageFormat() && PreviewMath::isMathUrl(QUrl(f.toImageFormat().name()));
                // Failed formulas are plain text fragments drawn in the theme's danger colour.
                const bool red = !f.isImageFormat() && f.foreground().color() == Theme::palette().danger;
                if ((pictures && picture) || (!pictures && red))
                    found.append({it.fragment().position(), f});
            }
        }
        return found;
    }
    // Counts pixels with any opacity at all, so antialiased edges count as ink.
    static int inkPixels(const QImage &image)
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                n += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        }
        return n;
    }

private slots:
    void init();
    void cleanup();

    void noteWithoutMath_neverStartsTheTypesetter();
    void formulas_becomeDistinctPictures_data();
    void formulas_becomeDistinctPictures();
    void picture_isCrispAtThePixelRatio_andInTheTextColour();
    void badFormula_showsItsSourceInTheErrorColour_withTheMessage_data();
    void badFormula_showsItsSourceInTheErrorColour_withTheMessage();
    void codeSpansAndFences_areLeftAlone();
    void inlineAndDisplay_sitOnTheBaseline_displayCentred();
    void hostileFormula_staysBounded_andTheNextStillRenders_data();
    void hostileFormula_staysBounded_andTheNextStillRenders();
    void tooComplex_showsTheSourceWithTheReason();
    void closing_doesNotWaitForTheFormulasUnderWay();
    void screenshot_ofANoteWithMath();
};

void TestMath::init()
{
    // The preview uses the shared image loader and renderer, which outlive it.
    m_preview.emplace(m_images, m_math);
    m_preview->resize(560, 420);
    m_preview->show();
    // Waits for the window to be exposed so that layout and the device pixel ratio are final
    // before rendering.
    QVERIFY(QTest::qWaitForWindowExposed(&*m_preview));
}

void TestMath::cleanup()
{
    m_preview.reset();
}

// Runs first: nothing before it has asked for a formula.
void TestMath::noteWithoutMath_neverStartsTheTypesetter()
{
    // "$5 和 $6" are amounts of money rather than a formula, and the other dollars sit in a code
    // span and a fence, so nothing should be sent to the typesetter.
    QVERIFY(render(QStringLiteral("# 标题\n\n花了 $5 和 $6，`$x$` 是代码。\n\n```\n$$y$$\n```")));
    QVERIFY(!m_math.isStarted());
    QVERIFY(pieces(true).isEmpty());
    // A real inline formula is what first starts the typesetter.
    QVERIFY(render(QStringLiteral("现在有 $x$。")));
    QVERIFY(m_math.isStarted());
    QCOMPARE(pieces(true).size(), 1);
}

void TestMath::formulas_becomeDistinctPictures_data()
{
    QTest::addColumn<QStringList>("formulas");
    // Each row is typeset in turn, and every picture must differ from those before it in the same
    // row.
    QTest::addRow("inline") << QStringList{QStringLiteral("x"),
                                           QStringLiteral("x^2"),
                                           QStringLiteral("\\frac{a}{b}"),
                                           QStringLiteral("\\sqrt{2}"),
                                           QStringLiteral("\\alpha+\\beta"),
                                           QStringLiteral("\\sum_{i=1}^{n} i"),
                                           QStringLiteral("\\text{文字}")};
    QTest::addRow("environments") << QStringList{
        QStringLiteral("\\begin{matrix}1&2\\\\3&4\\end{matrix}"),
        QStringLiteral("\\begin{array}{|c|c|}\\hline a&b\\\\\\hline\\end{array}"),
        QStringLiteral("\\begin{array}{c:c}a&b\\\\\\hdashline c&d\\end{array}"), QStringLiteral("\\boxed{x}"),
        QStringLiteral("\\color{red}{x}")};
}

// A formula passes when it has no error, a valid picture, more than ten ink pixels, and an image
// unlike every earlier formula in its row.
void TestMath::formulas_becomeDistinctPictures()
{
    QFETCH(QStringList, formulas);
    QList<QImage> images;
    for (const QString &tex : formulas) {
        const std::optional<MathPicture> picture = typeset(m_math, plain(tex));
        QVERIFY2(picture, qPrintable(tex));
        QVERIFY2(picture->error.isEmpty(), qPrintable(tex + QStringLiteral(": ") + picture->error));
        QVERIFY2(picture->isValid(), qPrintable(tex));
        QVERIFY2(inkPixels(picture->image) > 10, qPrintable(tex));
        for (int i = 0; i < images.size(); ++i)
            QVERIFY2(images[i] != picture->image, qPrintable(formulas[i] + QStringLiteral(" = ") + tex));
        images.append(picture->image);
    }
}

void TestMath::picture_isCrispAtThePixelRatio_andInTheTextColour()
{
    MathRequest one = plain(QStringLiteral("\\int_0^1 x\\,dx"));
    MathRequest two = one;
    // Only the pixel ratio differs from the first request, so any change in size is due to the
    // ratio alone.
    two.pixelRatio = 2.0;
    MathRequest blue = one;
    blue.colour = QColor(0, 0, 255);
    const std::optional<MathPicture> a = typeset(m_math, one), b = typeset(m_math, two), c = typeset(m_math, blue);
    QVERIFY(a && b && c);
    QVERIFY(a->isValid() && b->isValid() && c->isValid());
    // Twice the pixels, the same size on screen, the same depth.
    QVERIFY(qAbs(b->image.width() - 2 * a->image.width()) <= 1);
    QVERIFY(qAbs(b->image.height() - 2 * a->image.height()) <= 1);
    QCOMPARE(b->image.devicePixelRatio(), 2.0);
    QCOMPARE(b->depth, a->depth);
    QVERIFY(a->depth > 0);
    // The ink takes the request's colour; a cached picture is not reused for another colour.
    QCOMPARE(c->image.size(), a->image.size());
    QVERIFY(c->image != a->image);
    // Returns the colour of the first fully opaque pixel; partly transparent edge pixels are
    // blended and would not match the requested colour exactly.
    const auto solid = [](const QImage &image) {
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) == 255)
                    return QColor(image.pixel(x, y));
            }
        }
        return QColor();
    };
    QCOMPARE(solid(a->image), QColor(0x20, 0x20, 0x20));
    QCOMPARE(solid(c->image), QColor(0, 0, 255));
}

void TestMath::badFormula_showsItsSourceInTheErrorColour_withTheMessage_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("message");
    // The source column is the exact text expected in the error colour, and the message column is
    // a part of the tooltip.
    QTest::addRow("missing brace") << "前 $\\frac{a$ 后"
                                   << "$\\frac{a$"
                                   << "Missing close brace";
    QTest::addRow("unknown command") << "$\\nosuchcommand{x}$"
                                     << "$\\nosuchcommand{x}$"
                                     << "Undefined control sequence";
    // The newlines of the display source appear as U+2028, Qt's line separator within one block,
    // which selectedText returns unchanged.
    QTest::addRow("display, over lines") << "$$\n\\left( x\n$$" << QStringLiteral("$$\u2028\\left( x\u2028$$")
                                         << "missing \\right";
}

void TestMath::badFormula_showsItsSourceInTheErrorColour_withTheMessage()
{
    QFETCH(QString, markdown);
    QFETCH(QString, source);
    QFETCH(QString, message);
    // A valid formula is added after the bad one, so the end of the test can check that the error
    // did not spoil it.
    QVERIFY(render(markdown + QStringLiteral("\n\n好的 $x$")));
    const QList<Piece> red = pieces(false);
    QCOMPARE(red.size(), 1);
    QTextCursor cursor(m_preview->document());
    cursor.setPosition(red[0].position);
    // Selects exactly as many characters as the expected source, starting at the red fragment.
    cursor.setPosition(red[0].position + int(source.size()), QTextCursor::KeepAnchor);
    QCOMPARE(cursor.selectedText(), source);
    QVERIFY2(red[0].format.toolTip().contains(message), qPrintable(red[0].format.toolTip()));
    // Resting the pointer on the source shows the message.
    cursor.setPosition(red[0].position + 2);
    const QPoint at = m_preview->cursorRect(cursor).center();
    // A synthetic tooltip event at that point, sent to the viewport, stands in for a resting
    // pointer.
    QHelpEvent help(QEvent::ToolTip, at, m_preview->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(m_preview->viewport(), &help);
    QTRY_VERIFY2(QToolTip::text().contains(message), qPrintable(QToolTip::text()));
    // Hides the tooltip so it does not carry over into later tests.
    QToolTip::hideText();
    // The good formula beside it is still a picture.
    QCOMPARE(pieces(true).size(), 1);
}

void TestMath::codeSpansAndFences_areLeftAlone()
{
    // Covers an inline code span, a double-backtick span, a fenced block, an indented code block,
    // and finally one real formula $w$.
    const QString markdown =
        QStringLiteral("代码 `$a+b$` 与 ``$$c$$``\n\n```\n$x$ 和 $$y$$\n```\n\n    $z$\n\n公式 $w$");
    QVERIFY(render(markdown));
    const QString text = m_preview->document()->toPlainText();
    for (const QString &kept :
         {QStringLiteral("$a+b$"), QStringLiteral("$$c$$"), QStringLiteral("$x$ 和 $$y$$"), QStringLiteral("$z$")})
        QVERIFY2(text.contains(kept), qPrintable(kept + QStringLiteral(" in ") + text));
    // The real formula was replaced by its picture, so its source is no longer in the plain text.
    QVERIFY(!text.contains(QStringLiteral("$w$")));
    QCOMPARE(pieces(true).size(), 1);
    QVERIFY(pieces(false).isEmpty());
}

void TestMath::inlineAndDisplay_sitOnTheBaseline_displayCentred()
{
    // A tall display formula with a deep bottom, and an inline one with a descender.
    QVERIFY(render(QStringLiteral("文字 $y_{j}$ 文字\n\n$$\\frac{1}{\\displaystyle 1+\\frac{1}{1+\\frac{1}{x}}}$$\n")));
    const QList<Piece> found = pieces(true);
    QCOMPARE(found.size(), 2);
    QTextDocument *doc = m_preview->document();
    for (int i = 0; i < 2; ++i) {
        const QTextImageFormat image = found[i].format.toImageFormat();
        // Both pictures are aligned to the middle of the line, and the baseline checks below rely
        // on that.
        QCOMPARE(image.verticalAlignment(), QTextCharFormat::AlignMiddle);
        const QTextBlock block = doc->findBlock(found[i].position);
        const QTextLine line = block.layout()->lineForTextPosition(found[i].position - block.position());
        QVERIFY(line.isValid());
        const QString tex =
            i == 0 ? QStringLiteral("y_{j}") : QStringLiteral("\\frac{1}{\\displaystyle 1+\\frac{1}{1+\\frac{1}{x}}}");
        const QFont font = image.font();
        // Rebuilds the request the preview made (theme text colour, font pixel size, the widget's
        // pixel ratio, display for the second formula) so the same picture can be read from the
        // cache.
        MathRequest request{tex, i == 1, Theme::palette().text, qreal(QFontInfo(font).pixelSize()),
                            m_preview->devicePixelRatioF()};
        const std::optional<MathPicture> picture = m_math.cached(request);
        QVERIFY(picture && picture->isValid());
        if (i == 1) {
            // Alone on its line: the line reaches exactly as far below the baseline as the formula.
            QVERIFY2(qAbs(line.descent() - picture->depth) <= 1.0,
                     qPrintable(QStringLiteral("%1 vs %2").arg(line.descent()).arg(picture->depth)));
            // Checks that the formula reaches deeper than the font's descent; otherwise the
            // comparison above would prove nothing.
            QVERIFY(picture->depth > QFontMetricsF(font).descent());
            QCOMPARE(block.blockFormat().alignment(), Qt::AlignHCenter);
        } else {
            // Never lower than its depth; the line's own descent may be larger.
            QVERIFY(line.descent() + 1.0 >= picture->depth);
            QVERIFY(block.blockFormat().alignment() != Qt::AlignHCenter);
        }
        // The picture shown is the formula's, padded only by transparent rows.
        const QImage shown = m_preview->math()->resource(QUrl(image.name()));
        QCOMPARE(shown.width(), picture->image.width());
        QVERIFY(shown.height() >= picture->image.height());
        // Equal ink counts with equal width show that the extra height is transparent padding
        // only.
        QCOMPARE(inkPixels(shown), inkPixels(picture->image));
    }
}

void TestMath::hostileFormula_staysBounded_andTheNextStillRenders_data()
{
    QTest::addColumn<QString>("tex");
    QTest::addColumn<bool>("display");
    // When false, the formula must come back invalid with the too-complex message.
    QTest::addColumn<bool>("drawn"); // a picture scaled down to the bounds, or too complex
    // One rule 1000em on a side, far beyond the picture bounds if drawn at full size.
    const QString rule = QStringLiteral("\\rule{1000em}{1000em}");
    QTest::addRow("one huge rule") << rule << false << true;
    QTest::addRow("four huge rules") << rule.repeated(4) << false << true;
    QTest::addRow("a larger rule, display") << QStringLiteral("\\rule{3000em}{3000em}") << true << true;
    QTest::addRow("a tall thin rule") << QStringLiteral("\\rule{1em}{5000em}") << false << true;
    // "x+" repeated maxTexLength times is twice the length limit.
    QTest::addRow("over the length limit") << QStringLiteral("x+").repeated(MathEngine::maxTexLength) << false << false;
    QTest::addRow("over the time limit") << slowFormula() << true << false;
}

// Neither a huge picture nor a formula that would take minutes holds up the typesetter: the one is
// drawn scaled down, the other stopped, and the formula after it is typeset as usual.
void TestMath::hostileFormula_staysBounded_andTheNextStillRenders()
{
    QFETCH(QString, tex);
    QFETCH(bool, display);
    QFETCH(bool, drawn);
    // Peak memory before the formula, so the growth it causes can be measured.
    const qint64 before = peakMemory();
    const std::optional<MathPicture> picture = typeset(m_math, plain(tex, display));
    QVERIFY(picture);
    if (drawn) {
        QVERIFY2(picture->isValid(), qPrintable(picture->error));
        const QSize size = picture->image.size();
        // A drawn picture must fit both side limits and the pixel-count limit.
        QVERIFY2(size.width() <= MathEngine::maxPictureSide && size.height() <= MathEngine::maxPictureSide &&
                     qint64(size.width()) * size.height() <= MathEngine::maxPicturePixels,
                 qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())));
        // The picture is shrunk to 64x64 before counting, which keeps the count cheap, and some
        // ink must survive.
        QVERIFY(inkPixels(picture->image.scaled(64, 64)) > 0);
        // The depth lies within the picture's own height.
        QVERIFY(picture->depth >= 0 && picture->depth <= size.height());
    } else {
        QVERIFY(!picture->isValid());
        QCOMPARE(picture->error, MathEngine::tooComplex);
    }
    // A generous bound: a full-size picture of one huge rule alone takes a gigabyte.
    const qint64 grown = peakMemory() - before;
    // 768 << 20 is 768 MiB, below the gigabyte that a full-size rule would take.
    QVERIFY2(grown < qint64(768) << 20, qPrintable(QStringLiteral("%1 MB").arg(grown >> 20)));

    // The typesetter must still work after a stopped or scaled-down formula.
    const std::optional<MathPicture> next = typeset(m_math, plain(QStringLiteral("a^2+b^2=c^2")));
    QVERIFY(next);
    QVERIFY2(next->isValid(), qPrintable(next->error));
}

void TestMath::tooComplex_showsTheSourceWithTheReason()
{
    // maxTexLength/2 + 1 copies of "y+" give at least maxTexLength + 1 characters, just over the
    // length limit.
    const QString tex = QStringLiteral("y+").repeated(MathEngine::maxTexLength / 2 + 1);
    QVERIFY(render(QStringLiteral("前 $%1$ 后 $z^3$").arg(tex)));
    const QList<Piece> red = pieces(false);
    QCOMPARE(red.size(), 1);
    // The tooltip holds exactly the too-complex reason.
    QCOMPARE(red[0].format.toolTip(), MathEngine::tooComplex);
    // The rejected source stays in the text with its dollar delimiters.
    QVERIFY(m_preview->document()->toPlainText().contains(QLatin1Char('$') + tex + QLatin1Char('$')));
    // The valid $z^3$ after it is still drawn.
    QCOMPARE(pieces(true).size(), 1);
}

// Closing while formulas are being typeset neither waits for them nor leaves anything behind that
// a renderer made afterwards would trip on.
void TestMath::closing_doesNotWaitForTheFormulasUnderWay()
{
    // Held by pointer so the renderer can be destroyed partway through the test.
    auto renderer = std::make_unique<MathRenderer>();
    // Typesetting one formula starts the typesetter.
    QVERIFY(typeset(*renderer, plain(QStringLiteral("w"))));
    QVERIFY(renderer->isStarted());
    for (int i = 0; i < 20; ++i)
        renderer->request(plain(slowFormula() + QStringLiteral("+%1").arg(i)));
    // All twenty are still queued when the renderer is destroyed on the next line.
    QCOMPARE(renderer->pending(), 20);
    renderer.reset();

    MathRenderer fresh;
    // A new renderer starts out not started, whatever happened to the one before it.
    QVERIFY(!fresh.isStarted());
    const std::optional<MathPicture> next = typeset(fresh, plain(QStringLiteral("\\sqrt{w}")));
    QVERIFY(next);
    QVERIFY2(next->isValid(), qPrintable(next->error));
}

void TestMath::screenshot_ofANoteWithMath()
{
    const QString path = qEnvironmentVariable("ORVALEN_MATH_SCREENSHOT");
    // The screenshot is taken only when the environment variable names a PNG path to write.
    if (path.isEmpty())
        QSKIP("set ORVALEN_MATH_SCREENSHOT to a PNG path to save the picture");
    QVERIFY(render(
        QStringLiteral("## 公式\n\n质能方程 $E=mc^2$ 写在行内，分数 $\\frac{a}{b}$ 与下标 $x_{i}^{2}$ 都对齐基线。\n\n"
                       "$$\\int_0^1 x^2\\,dx = \\frac{1}{3}$$\n\n"
                       "矩阵：\n\n$$\\begin{array}{|c|c|}\\hline a & b \\\\\\hline c & d\\\\\\hline\\end{array}$$\n\n"
                       "写错的公式 $\\frac{1$ 显示原文。代码 `$x$` 不变。")));
    // Grabs the widget as drawn and fails if the file cannot be written.
    QVERIFY(m_preview->grab().save(path));
}

QTEST_MAIN(TestMath)
#include "tst_math.moc"
