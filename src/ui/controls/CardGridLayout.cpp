/*
 * Lays widgets out in a grid of equal cells, filled row by row. columnsFor() picks the column
 * count from the width and cellWidthFor() the cell width. heightForWidth() and setGeometry() both
 * use these, so the reported height matches the rows actually placed.
 */
#include "controls/CardGridLayout.h"

#include <QWidget>
#include <QWidgetItem>

CardGridLayout::CardGridLayout(int maxCellWidth, int cellHeight, int hGap, int vGap, QWidget *parent, Columns columns)
    : QLayout(parent), m_maxCellWidth(maxCellWidth), m_cellHeight(cellHeight), m_hGap(hGap), m_vGap(vGap),
      m_columns(columns)
{
    setContentsMargins(0, 0, 0, 0);
}

CardGridLayout::~CardGridLayout()
{
    // takeAt() returns null past the end, which ends the loop once every item is deleted.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

int CardGridLayout::columnsFor(int width) const
{
    // The column count is the rounded-up number of spans, at least one. Example: maxCellWidth 200,
    // hGap 10, width 630. ShareWidth gives (640+209)/210 = 4 columns of (630-30)/4 = 150.
    // WholeCells gives (630+209)/210 = 3 columns of min(200, 203) = 200.
    const int span = m_maxCellWidth + m_hGap;
    // ShareWidth: n cells and n - 1 gaps within the width; WholeCells: n whole spans.
    const int room = m_columns == Columns::ShareWidth ? width + m_hGap : width;
    return qMax(1, (room + span - 1) / span);
}

int CardGridLayout::cellWidthFor(int width) const
{
    const int n = columnsFor(width);
    const int shared = qMax(0, (width - m_hGap * (n - 1)) / n);
    return m_columns == Columns::ShareWidth ? shared : qMin(m_maxCellWidth, shared);
}

void CardGridLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

void CardGridLayout::insertWidget(int index, QWidget *widget)
{
    addChildWidget(widget);
    // An out-of-range index is clamped, so the widget goes to the front or is appended.
    m_items.insert(qBound(0, index, int(m_items.size())), new QWidgetItem(widget));
    invalidate();
}

QLayoutItem *CardGridLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

int CardGridLayout::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    const int inner = width - m.left() - m.right();
    // Rows round up: 5 items in 2 columns give 3 rows, that is 3 cell heights plus 2 gaps.
    const int rows = (int(m_items.size()) + columnsFor(inner) - 1) / columnsFor(inner);
    const int grid = rows == 0 ? 0 : rows * m_cellHeight + (rows - 1) * m_vGap;
    return grid + m.top() + m.bottom();
}

QSize CardGridLayout::sizeHint() const
{
    return {m_maxCellWidth, heightForWidth(m_maxCellWidth)};
}

QSize CardGridLayout::minimumSize() const
{
    const QMargins m = contentsMargins();
    // Only the margins are required, since the grid fits any width by changing its columns.
    return {m.left() + m.right(), m.top() + m.bottom()};
}

void CardGridLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QRect r = rect.marginsRemoved(contentsMargins());
    const int columns = columnsFor(r.width());
    const int cell = cellWidthFor(r.width());
    for (int i = 0; i < m_items.size(); ++i) {
        // Row-major placement: item i goes to row i / columns and column i % columns.
        const int row = i / columns;
        const int col = i % columns;
        m_items[i]->setGeometry(
            QRect(r.x() + col * (cell + m_hGap), r.y() + row * (m_cellHeight + m_vGap), cell, m_cellHeight));
    }
}
