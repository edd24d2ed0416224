/*
 * A fixed-size button that paints a packaged icon centred on it. A rounded accent tint shows on
 * hover and a stronger one while pressed. The enter and leave events track the hover state.
 */
#include "controls/IconButton.h"

#include "theme/IconUtil.h"
#include "theme/Theme.h"

#include <QPainter>

IconButton::IconButton(const QString &assetPath, const QSize &iconSize, QWidget *parent)
    : QAbstractButton(parent), m_assetPath(assetPath), m_iconSize(iconSize)
{
    setCursor(Qt::PointingHandCursor);
    // NoFocus keeps the button from taking keyboard focus away from the surrounding editor or
    // page.
    setFocusPolicy(Qt::NoFocus);
    // The size is fixed once, from the icon size plus a 4-pixel margin on each side; for example a
    // 24 × 24 icon gives 32 × 32. setAssetPath does not change it.
    setFixedSize(sizeHint());
}

void IconButton::setAssetPath(const QString &assetPath)
{
    m_assetPath = assetPath;
    update();
}

QSize IconButton::sizeHint() const
{
    return m_iconSize + QSize(8, 8);
}

void IconButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_hover || isDown()) {
        p.setPen(Qt::NoPen);
        QColor fill = Theme::palette().accent;
        // The tint alpha is 40 while the button is held down and 20 on hover alone.
        fill.setAlpha(isDown() ? 40 : 20);
        p.setBrush(fill);
        p.drawRoundedRect(rect(), 6, 6);
    }
    const QPixmap pm = IconUtil::pixmap(m_assetPath, m_iconSize, devicePixelRatioF());
    // For example, a 24-pixel icon on a 32-pixel button is drawn at (32 − 24) / 2 = 4.
    p.drawPixmap((width() - m_iconSize.width()) / 2, (height() - m_iconSize.height()) / 2, pm);
}

void IconButton::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void IconButton::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}
