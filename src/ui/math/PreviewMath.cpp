/*
 * Swaps the formulas of Markdown text for image references under a private URL prefix, then
 * replaces those image characters in a QTextDocument with typeset pictures or with their source in
 * the error colour. `place`, or `placed` on any thread followed by `adopt`, records the formulas
 * by index. `apply` scans the document for unplaced image fragments whose names carry that prefix
 * and an index, builds a MathRequest for each character, and either puts in the cached picture,
 * writes the source, or asks the renderer and notes the request in `m_waiting`. `rendered` gathers
 * arrivals into one queued `apply`, which picks up the new cache entries; `settled` is emitted
 * when a pass leaves nothing waiting.
 */
#include "math/PreviewMath.h"

#include "math/MathRenderer.h"
#include "theme/Theme.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <cmath>

namespace {

// Without its colon this is also the URL scheme that `isMathUrl` checks.
const QString urlPrefix = QStringLiteral("orvalen-math:");
// Set on a formula's character once its picture or source is in.
constexpr int placedProperty = QTextFormat::UserProperty + 0x4d41;

// For example "orvalen-math:3" gives 3; a name without the prefix, or with no number after it,
// gives -1.
int formulaIndex(const QString &name)
{
    if (!name.startsWith(urlPrefix))
        return -1;
    bool ok = false;
    const int index = QStringView(name).mid(urlPrefix.size()).toInt(&ok);
    return ok ? index : -1;
}

// The layout centres an inline picture aligned "middle" on half the font's x-height above the
// baseline. Transparent rows above or below the formula move that centre so that its own
// baseline lands on the text's: the depth hangs below, the rest stands above.
QImage onBaseline(const MathPicture &picture, const QFont &font)
{
    const qreal ratio = picture.image.devicePixelRatio();
    const qreal height = picture.image.height() / ratio;
    const qreal halfX = QFontMetrics(font).xHeight() / 2.0;
    // Ascent minus descent, less half the x-height; e.g. a picture 30 high with depth 6 and halfX
    // 4 gives 14 logical rows of padding below, and a negative result pads above instead.
    const qreal excess = (height - picture.depth) - picture.depth - halfX; // ascent over descent, less halfX
    // Rounded to whole device rows.
    const int top = excess < 0 ? int(std::lround(-excess * ratio)) : 0;
    const int bottom = excess > 0 ? int(std::lround(excess * ratio)) : 0;
    if (top == 0 && bottom == 0)
        return picture.image;
    QImage padded(picture.image.width(), picture.image.height() + top + bottom, QImage::Format_ARGB32_Premultiplied);
    padded.fill(Qt::transparent);
    {
        QPainter painter(&padded);
        QImage unscaled = picture.image;
        // Drawn at ratio 1 so its device pixels copy one for one into `padded`, which gets the
        // ratio only afterwards.
        unscaled.setDevicePixelRatio(1.0);
        painter.drawImage(0, top, unscaled);
    }
    padded.setDevicePixelRatio(ratio);
    return padded;
}

} // namespace

// Parented to the view, so the preview is deleted with it.
PreviewMath::PreviewMath(QTextEdit *view, MathRenderer &renderer) : QObject(view), m_renderer(renderer), m_view(view) {}

QString PreviewMath::place(const QString &markdown)
{
    MathMarkdown::Placed done = placed(markdown);
    adopt(std::move(done.formulas));
    return std::move(done.markdown);
}

MathMarkdown::Placed PreviewMath::placed(const QString &markdown)
{
    return MathMarkdown::place(markdown, urlPrefix);
}

void PreviewMath::adopt(QList<MathMarkdown::Formula> formulas)
{
    // Pictures and open requests are keyed by index into the old list, so both are dropped with
    // it.
    m_formulas = std::move(formulas);
    m_placed.clear();
    m_waiting.clear();
}

bool PreviewMath::isMathUrl(const QUrl &url)
{
    return url.scheme() == QStringView(urlPrefix).chopped(1);
}

QImage PreviewMath::resource(const QUrl &url) const
{
    // An unknown or unplaced index gives a null image, answered with a 1×1 transparent picture.
    const QImage image = m_placed.value(formulaIndex(url.toString()));
    if (!image.isNull())
        return image;
    QImage empty(1, 1, QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);
    return empty;
}

void PreviewMath::apply(QTextDocument *document)
{
    // With no formulas, nothing is scanned and `settled` is not emitted.
    if (m_formulas.isEmpty())
        return;
    if (!document)
        document = m_view->document();
    struct Spot
    {
        int position;
        int index;
        QTextCharFormat format;
    };
    QList<Spot> spots;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            // Placed characters keep their property, so later passes skip them.
            if (!format.isImageFormat() || format.hasProperty(placedProperty))
                continue;
            const int index = formulaIndex(format.toImageFormat().name());
            // An index beyond the current formula list is left as it is.
            if (index < 0 || index >= m_formulas.size())
                continue;
            // Adjacent characters with the same format share one fragment, so each character gets
            // its own spot.
            for (int k = 0; k < fragment.length(); ++k)
                spots.append({fragment.position() + k, index, format});
        }
    }
    // Every request still open is asked again below: what arrived since is put in now.
    m_waiting.clear();
    // Nothing left unplaced means every formula is already in.
    if (spots.isEmpty()) {
        Q_EMIT settled();
        return;
    }

    MathRenderer &renderer = m_renderer;
    // UniqueConnection keeps repeated passes from stacking duplicate connections.
    connect(&renderer, &MathRenderer::finished, this, &PreviewMath::rendered, Qt::UniqueConnection);
    const QColor colour = Theme::palette().text;
    // The ratio is part of the request, so a view on another screen asks for its own picture.
    const qreal ratio = m_view->devicePixelRatioF();
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    // From the end, so that a formula replaced by its longer source leaves the earlier positions as they are.
    for (auto spot = spots.crbegin(); spot != spots.crend(); ++spot) {
        const MathMarkdown::Formula &formula = m_formulas[spot->index];
        // Resolved against the document's default font so the pixel size, and with it the request,
        // is defined.
        const QFont font = spot->format.font().resolve(document->defaultFont());
        const MathRequest request{formula.tex, formula.display, colour, qreal(QFontInfo(font).pixelSize()), ratio};
        cursor.setPosition(spot->position);
        if (formula.display) {
            const QTextBlock block = cursor.block();
            // Length 2 is the formula's character plus the block separator.
            if (block.length() == 2) { // the formula alone
                QTextBlockFormat centred = block.blockFormat();
                centred.setAlignment(Qt::AlignHCenter);
                cursor.setBlockFormat(centred);
            }
        }
        const std::optional<MathPicture> picture = renderer.cached(request);
        if (!picture) {
            m_waiting.insert(request);
            // The renderer ignores a request already done or under way; the character stays until
            // a later pass.
            renderer.request(request);
            continue;
        }
        // Selects just the formula's character.
        cursor.setPosition(spot->position + 1, QTextCursor::KeepAnchor);
        if (picture->isValid()) {
            const QImage image = onBaseline(*picture, font);
            m_placed.insert(spot->index, image);
            QTextImageFormat format = spot->format.toImageFormat();
            const QString name = format.name();
            // Registering the image under the reference's own name makes the document show it
            // without going through `resource`.
            document->addResource(QTextDocument::ImageResource, QUrl(name), image);
            format.setFont(font);
            // Device pixels over the ratio give the size in logical pixels.
            format.setWidth(image.width() / image.devicePixelRatio());
            format.setHeight(image.height() / image.devicePixelRatio());
            format.setVerticalAlignment(QTextCharFormat::AlignMiddle);
            format.setToolTip(formula.source);
            format.setProperty(placedProperty, true);
            cursor.setCharFormat(format);
        } else {
            QTextCharFormat source;
            source.setFont(font);
            source.setForeground(Theme::palette().danger);
            source.setToolTip(picture->error);
            source.setProperty(placedProperty, true);
            QString text = formula.source;
            // `insertText` would turn '\n' into new blocks; line separators keep the source in one
            // paragraph.
            text.replace(QLatin1Char('\n'), QChar::LineSeparator);
            cursor.insertText(text, source);
        }
    }
    cursor.endEditBlock();
    if (m_waiting.isEmpty())
        Q_EMIT settled();
}

void PreviewMath::rendered(const MathRequest &request)
{
    // The renderer is shared, so answers for other previews are ignored, as are answers while a
    // pass is already queued.
    if (!m_waiting.contains(request) || m_applyQueued)
        return;
    // One pass over the document for the pictures that arrive together.
    m_applyQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the pass, so pictures arriving during it queue another.
            m_applyQueued = false;
            apply();
        },
        Qt::QueuedConnection);
}
