/*
 * Holds the shared size and painting rules for the pill buttons. labelFont sets the 14-pixel font,
 * sizeHint measures with it, and paint draws with the same font and metrics, so the painted
 * content fits the hinted size.
 */
#include "controls/PillUtil.h"

#include "theme/IconUtil.h"

#include <QFontMetrics>
#include <QPainter>

namespace {
constexpr int kIconSize = 16;
constexpr int kIconGap = 10;
constexpr int kPadX = 17;
constexpr int kPadY = 7;
} // namespace

QFont PillUtil::labelFont(QFont base)
{
    base.setPixelSize(14);
    return base;
}

QSize PillUtil::sizeHint(const QFont &font, const QString &text, bool hasIcon)
{
    const QFontMetrics fm(font);
    // Width is the text advance plus 17 on each side, plus 26 for an icon; for example, 56-pixel
    // text with an icon gives 56 + 34 + 26 = 116.
    int w = fm.horizontalAdvance(text) + 2 * kPadX;
    if (hasIcon)
        w += kIconSize + kIconGap;
    // Height is the taller of the text and the icon, plus 7 above and below, never below 34; for
    // example, a 19-pixel font height gives 33, which is raised to 34.
    const int h = qMax(fm.height(), hasIcon ? kIconSize : 0) + 2 * kPadY;
    return {w, qMax(h, 34)};
}

void PillUtil::paint(QPainter &p, const QRect &rect, const QFont &font, const QString &text, const QString &icon,
                     const Look &look, qreal dpr)
{
    p.setRenderHint(QPainter::Antialiasing);
    // The box is inset by half the pen width so the stroke falls entirely inside `rect` and is not
    // clipped at the edges.
    const qreal inset = look.borderWidth / 2;
    const QRectF box = QRectF(rect).adjusted(inset, inset, -inset, -inset);
    // The radius is 17 but no more than half the box height, so the ends stay round on a shorter
    // pill.
    const qreal radius = qMin<qreal>(17, box.height() / 2);
    p.setPen(QPen(look.border, look.borderWidth));
    p.setBrush(look.fill);
    p.drawRoundedRect(box, radius, radius);

    const bool hasIcon = !icon.isEmpty();
    const QFontMetrics fm(font);
    const int textWidth = fm.horizontalAdvance(text);
    const int contentWidth = textWidth + (hasIcon ? kIconSize + kIconGap : 0);
    // The icon, the gap and the text are centred together as one block; x can fall left of `rect`
    // when the content is wider than the pill.
    int x = rect.x() + (rect.width() - contentWidth) / 2;
    if (hasIcon) {
        p.drawPixmap(x, rect.y() + (rect.height() - kIconSize) / 2,
                     IconUtil::pixmap(icon, {kIconSize, kIconSize}, dpr, look.content));
        x += kIconSize + kIconGap;
    }
    p.setFont(font);
    p.setPen(look.content);
    // The extra pixel keeps the text's last column from being clipped.
    p.drawText(QRect(x, rect.y(), textWidth + 1, rect.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
}
