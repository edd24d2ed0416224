/*
 * Paints a 96 by 96 transparent badge that mouse clicks pass through. It draws a band filled with
 * the palette's positive colour, turned 45 degrees, with the text centred on it in the onAccent
 * colour.
 */
#include "shell/CornerRibbonWidget.h"

#include "theme/Theme.h"

#include <QPainter>

CornerRibbonWidget::CornerRibbonWidget(const QString &text, QWidget *parent) : QWidget(parent), m_text(text)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(96, 96);
}

void CornerRibbonWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // A band 24 high, turned 45 degrees, centred on the diagonal 34 units from the corner.
    p.translate(width() - 34, 34);
    p.rotate(45);
    // The band is 140 long and centred on the origin, so after the turn its ends reach about (111,
    // 83) and (12, -15). Both lie past the 96-pixel square, which clips the band to a strip
    // running edge to edge.
    const QRectF band(-70, -12, 140, 24);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::palette().positive);
    p.drawRect(band);
    QFont f(QStringLiteral("MiSans"));
    f.setPixelSize(12);
    f.setWeight(QFont::Normal);
    p.setFont(f);
    p.setPen(Theme::palette().onAccent);
    p.drawText(band, Qt::AlignCenter, m_text);
}
