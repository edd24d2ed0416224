/*
 * Paints a pill label that has no action, using PillUtil. The constructor sets the 14-pixel label
 * font and a fixed size policy. sizeHint sizes the pill from that font, the text and whether an
 * icon is set. paintEvent draws a 1-pixel border in the text colour over the card fill.
 */
#include "controls/CircleBlackButton.h"

#include "controls/PillUtil.h"
#include "theme/Theme.h"

#include <QPainter>

CircleBlackButton::CircleBlackButton(const QString &text, const QString &icon, QWidget *parent)
    : QWidget(parent), m_text(text), m_icon(icon)
{
    setFont(PillUtil::labelFont(font()));
    // The widget is not a button and holds no text of its own, so the label text is given to
    // screen readers here.
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize CircleBlackButton::sizeHint() const
{
    return PillUtil::sizeHint(font(), m_text, !m_icon.isEmpty());
}

void CircleBlackButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const Palette &palette = Theme::palette();
    PillUtil::Look look;
    look.border = palette.text;
    look.borderWidth = 1;
    look.fill = palette.card;
    look.content = palette.text;
    PillUtil::paint(p, rect(), font(), m_text, m_icon, look, devicePixelRatioF());
}
