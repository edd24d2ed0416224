#pragma once

#include <QLayout>
#include <QList>

// A grid of equal cards, each `cellHeight` high, with fixed gaps between them. The category page
// and the cloud page lay their cards out with it.
class CardGridLayout final : public QLayout
{
public:
    enum class Columns {
        // The fewest columns whose cells stay within `maxCellWidth`; the cells share the width.
        ShareWidth,
        // One more column only once the width holds a further whole cell and gap; cells are at
        // most `maxCellWidth`, and a single narrow column takes the width it is given.
        WholeCells,
    };

    CardGridLayout(int maxCellWidth, int cellHeight, int hGap, int vGap, QWidget *parent = nullptr,
                   Columns columns = Columns::ShareWidth);
    ~CardGridLayout() override;

    // The number of columns and the cell width for a width.
    int columnsFor(int width) const;
    int cellWidthFor(int width) const;
    // The number of columns at the layout's current width.
    int columnCount() const { return columnsFor(contentsRect().width()); }

    void addItem(QLayoutItem *item) override;
    void insertWidget(int index, QWidget *widget);
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    QList<QLayoutItem *> m_items;
    int m_maxCellWidth;
    int m_cellHeight;
    int m_hGap;
    int m_vGap;
    Columns m_columns;
};
