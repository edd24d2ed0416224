/*
 * Draws the word cloud card. setWords stores the words, marks the widget loaded and lays them out
 * at once; relayout hands the words, the current size, a text-measuring function and the number of
 * colours to WordCloudLayout, then repaints. Painting draws either the status message, centred, or
 * each placed word at its own pixel size in one of five accent-based colours. Resizing lays the
 * words out again, but only once words have been set.
 */
#include "statistics/WordCloudWidget.h"

#include "theme/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {

// The accent colour and shades of it, so the words stay in the look of the palette in force.
QList<QColor> cloudColours()
{
    const Palette &p = Theme::palette();
    const QColor accent = p.accent;
    QColor turned = accent.toHsv();
    // Turns the hue back by 30 degrees, wrapping at 360: a hue of 260 becomes (260 + 330) % 360 =
    // 230.
    turned.setHsv((turned.hue() + 330) % 360, turned.saturation(), turned.value());
    return {accent, p.accentHover, p.dark ? accent.lighter(135) : accent.darker(135), turned,
            p.dark ? accent.darker(115) : accent.lighter(125)};
}

} // namespace

WordCloudWidget::WordCloudWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("wordCloud"));
}

void WordCloudWidget::setWords(const QList<WordCount> &words)
{
    m_words = words;
    m_loaded = true;
    relayout();
}

QString WordCloudWidget::message() const
{
    if (!m_loaded)
        return loadingText();
    // An empty layout counts as empty here, so words that were set but not placed also show the
    // empty text.
    return m_placed.isEmpty() ? emptyText() : QString();
}

QFont WordCloudWidget::wordFont(int pixelSize) const
{
    QFont f = font();
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::DemiBold);
    return f;
}

void WordCloudWidget::relayout()
{
    // Measures with the same font the paint uses, so the boxes WordCloudLayout reserves fit the
    // drawn text.
    const auto measure = [this](const QString &word, int pixelSize) {
        const QFontMetricsF metrics(wordFont(pixelSize));
        return QSizeF(metrics.horizontalAdvance(word), metrics.height());
    };
    // Passes the length of the colour list (five), so each word's colour index is drawn from that
    // range.
    m_placed = WordCloudLayout::layout(m_words, size(), measure, int(cloudColours().size()));
    update();
}

void WordCloudWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Before setWords there is nothing to place and the loading text is drawn instead.
    if (m_loaded)
        relayout();
}

void WordCloudWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QString text = message();
    if (!text.isEmpty()) {
        painter.setPen(Theme::palette().secondaryText);
        QFont f = font();
        f.setPixelSize(Theme::fontSmall);
        painter.setFont(f);
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, text);
        return;
    }
    const QList<QColor> colours = cloudColours();
    for (const WordCloudLayout::Placed &p : std::as_const(m_placed)) {
        painter.setFont(wordFont(p.pixelSize));
        // An index outside the list falls back to the plain accent colour.
        painter.setPen(colours.value(p.colour, colours.first()));
        painter.drawText(p.rect, Qt::AlignCenter, p.word);
    }
}
