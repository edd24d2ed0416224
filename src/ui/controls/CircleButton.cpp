#include "controls/CircleButton.h"

#include "theme/IconUtil.h"
#include "theme/Theme.h"

#include <QPainter>

namespace {
constexpr int kIconSize = 16;
constexpr int iconGap = 10;
constexpr int padX = 17;
constexpr int padY = 7;

QFont labelFont(QFont font)
{
    font.setPixelSize(14);
    return font;
}
} // namespace

CircleButton::CircleButton(const QString &text, const QString &icon, std::function<void()> onTap, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon), m_onTap(std::move(onTap))
{
    setText(text);
    setFont(labelFont(font()));
    setEnabled(static_cast<bool>(m_onTap));
    if (m_onTap) {
        setCursor(Qt::PointingHandCursor);
        connect(this, &QAbstractButton::clicked, this, [this] { m_onTap(); });
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize CircleButton::sizeHint() const
{
    const QFontMetrics fm(font());
    int w = fm.horizontalAdvance(text()) + 2 * padX;
    if (hasIcon())
        w += kIconSize + iconGap;
    const int h = qMax(fm.height(), hasIcon() ? kIconSize : 0) + 2 * padY;
    return {w, qMax(h, 34)};
}

void CircleButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = qMin<qreal>(17, box.height() / 2);
    p.setPen(QPen(Theme::palette().divider, 0.5));
    p.setBrush(isDown() ? Theme::palette().accentTint : Theme::palette().card);
    p.drawRoundedRect(box, radius, radius);

    const QColor grey = Theme::palette().secondaryText;
    const QFontMetrics fm(font());
    const int textWidth = fm.horizontalAdvance(text());
    const int contentWidth = textWidth + (hasIcon() ? kIconSize + iconGap : 0);
    int x = (width() - contentWidth) / 2;
    if (hasIcon()) {
        p.drawPixmap(x, (height() - kIconSize) / 2,
                     IconUtil::pixmap(m_icon, {kIconSize, kIconSize}, devicePixelRatioF(), grey));
        x += kIconSize + iconGap;
    }
    p.setPen(grey);
    p.drawText(QRect(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}
