/*
 * Draws a clickable pill through PillUtil. The label is kept as the QAbstractButton text and the
 * icon path is kept here. The tap callback runs from the clicked signal, and the fill darkens
 * while the button is held down.
 */
#include "controls/CircleButton.h"

#include "controls/PillUtil.h"
#include "theme/Theme.h"

#include <QPainter>

CircleButton::CircleButton(const QString &text, const QString &icon, std::function<void()> onTap, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon), m_onTap(std::move(onTap))
{
    setText(text);
    setFont(PillUtil::labelFont(font()));
    // Without a callback the button is disabled, so it gets no clicked signal and shows no hand
    // cursor; this is how "reacts to no tap" is kept.
    setEnabled(static_cast<bool>(m_onTap));
    if (m_onTap) {
        setCursor(Qt::PointingHandCursor);
        connect(this, &QAbstractButton::clicked, this, [this] { m_onTap(); });
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize CircleButton::sizeHint() const
{
    return PillUtil::sizeHint(font(), text(), hasIcon());
}

void CircleButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const Palette &palette = Theme::palette();
    PillUtil::Look look;
    look.border = palette.divider;
    look.borderWidth = 0.5;
    // isDown() is true only while the press lasts, so the accent tint shows just during that time.
    look.fill = isDown() ? palette.accentTint : palette.card;
    look.content = palette.secondaryText;
    PillUtil::paint(p, rect(), font(), text(), m_icon, look, devicePixelRatioF());
}
