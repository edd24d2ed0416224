/*
 * Implements the wrapping card layout with one placing pass, arrange. heightForWidth runs it with
 * a zero-height rect to measure only, and setGeometry runs it on the contents rect to place the
 * items. The layout owns the items added to it and deletes them when it is destroyed.
 */
#include "statistics/CardFlowLayout.h"

#include <QWidget>

#include <algorithm>

CardFlowLayout::CardFlowLayout(int gap, QWidget *parent) : QLayout(parent), m_gap(gap)
{
    setContentsMargins(0, 0, 0, 0);
}

CardFlowLayout::~CardFlowLayout()
{
    // takeAt returns null once the list is empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void CardFlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *CardFlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int CardFlowLayout::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    return arrange(QRect(0, 0, width - m.left() - m.right(), 0), false) + m.top() + m.bottom();
}

QSize CardFlowLayout::sizeHint() const
{
    // The hint is the largest minimum of any item, ignoring wrapping; the real height comes from
    // heightForWidth.
    return minimumSize();
}

QSize CardFlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void CardFlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(contentsRect(), true);
}

int CardFlowLayout::arrange(const QRect &rect, bool apply) const
{
    int x = rect.x();
    int y = rect.y();
    int rowHeight = 0;
    for (QLayoutItem *item : m_items) {
        if (item->widget() && item->widget()->isHidden())
            continue;
        const QSize hint = item->sizeHint();
        // Wraps only when the row already holds an item, so a card wider than the whole width
        // still gets a row of its own. Example: x starts at 0, width 300, gap 20, two 150 × 150
        // cards: the second would run from 170 to 320, past 300, so it moves to y 170.
        if (x > rect.x() && x + hint.width() > rect.right() + 1) {
            x = rect.x();
            y += rowHeight + m_gap;
            rowHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + m_gap;
        rowHeight = std::max(rowHeight, hint.height());
    }
    // Height from the rect's top to the bottom of the last row; 0 when there are no items or all
    // are hidden.
    return y + rowHeight - rect.y();
}
