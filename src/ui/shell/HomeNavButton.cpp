/*
 * Implements the navigation entry buttons. entries builds the entry list once from
 * PageTable::panelEntries and returns it by reference on every call after that. Each button fixes
 * its size to sizeHint and paints itself. The wide form is a row with a rounded background when
 * selected or hovered; the narrow form puts the icon over the title and shows a rounded background
 * only on hover. Selection swaps the icon for IconUtil::selectVariant and the title colour for the
 * accent.
 */
#include "shell/HomeNavButton.h"

#include "theme/IconUtil.h"
#include "theme/Theme.h"

#include <QPainter>

const QList<HomeNavEntry> &HomeNavButton::entries()
{
    // The static local is built on the first call, and every later call returns the same list.
    static const QList<HomeNavEntry> list = [] {
        QList<HomeNavEntry> out;
        for (const PageEntry &page : PageTable::panelEntries())
            out.append({page.title, page.icon, page.id});
        return out;
    }();
    return list;
}

HomeNavButton::HomeNavButton(const HomeNavEntry &entry, bool wide, QWidget *parent)
    : QAbstractButton(parent), m_entry(entry), m_wide(wide)
{
    setText(entry.title);
    setAccessibleName(entry.title);
    setCursor(Qt::PointingHandCursor);
    // NoFocus means a click on an entry never takes keyboard focus.
    setFocusPolicy(Qt::NoFocus);
    QFont f = font();
    f.setPixelSize(wide ? 14 : 12);
    setFont(f);
    // The size is fixed to sizeHint, 224 by 44 wide or 64 by 46 narrow, so the font never changes
    // it.
    setFixedSize(sizeHint());
}

void HomeNavButton::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

QColor HomeNavButton::titleColor() const
{
    return m_selected ? Theme::palette().accent : Theme::palette().secondaryText;
}

QSize HomeNavButton::sizeHint() const
{
    return m_wide ? QSize(224, 44) : QSize(64, 46);
}

void HomeNavButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QString icon = m_selected ? IconUtil::selectVariant(m_entry.icon) : m_entry.icon;
    const QPixmap pm = IconUtil::pixmap(icon, {22, 22}, devicePixelRatioF());
    p.setFont(font());
    if (m_wide) {
        if (m_selected || m_hover) {
            p.setPen(Qt::NoPen);
            p.setBrush(m_selected ? Theme::palette().selectedRow : Theme::palette().hoverRow);
            p.drawRoundedRect(rect(), 5, 5);
        }
        // The icon is centred vertically: at 44 high it sits at (44 - 22) / 2 = 11.
        p.drawPixmap(18, (height() - 22) / 2, pm);
        p.setPen(titleColor());
        // The title starts at 18 + 22 + 16 = 56 and gets width() - 56, which is 168 for a 224-wide
        // row.
        p.drawText(QRect(18 + 22 + 16, 0, width() - 56, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        return;
    }
    // In the narrow form the selected entry gets no background, only the icon variant and the
    // accent title.
    if (m_hover && !m_selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::palette().hoverRow);
        p.drawRoundedRect(rect(), 8, 8);
    }
    p.drawPixmap((width() - 22) / 2, 2, pm);
    p.setPen(titleColor());
    // The title box starts 2 + 22 + 5 = 29 down and gets the remaining 46 - 29 = 17 pixels.
    p.drawText(QRect(0, 2 + 22 + 5, width(), height() - 29), Qt::AlignHCenter | Qt::AlignTop, text());
}

void HomeNavButton::enterEvent(QEnterEvent *event)
{
    // Hover is tracked from enter and leave events, and each change repaints the button.
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void HomeNavButton::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}
