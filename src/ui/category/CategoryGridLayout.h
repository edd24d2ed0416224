#pragma once

#include <QLayout>
#include <QList>

// A grid of equal cells: as many columns as fit with cells at most `maxCellWidth` wide, the
// cells sharing the width equally, each `cellHeight` high, with fixed gaps between them.
class CategoryGridLayout final : public QLayout
{
public:
    CategoryGridLayout(int maxCellWidth, int cellHeight, int hGap, int vGap, QWidget *parent = nullptr);
    ~CategoryGridLayout() override;

    // The number of columns and the cell width for a width.
    int columnsFor(int width) const;
    int cellWidthFor(int width) const;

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
};
