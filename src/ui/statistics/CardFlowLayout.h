#pragma once

#include <QLayout>
#include <QList>

// Lays its widgets out left to right at their size hints, wrapping to a new row when the width
// runs out, with fixed gaps between them in both directions.
class CardFlowLayout final : public QLayout
{
public:
    CardFlowLayout(int gap, QWidget *parent = nullptr);
    ~CardFlowLayout() override;

    void addItem(QLayoutItem *item) override;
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
    // Places the items in `rect` (only measures when `apply` is false); returns the height used.
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> m_items;
    int m_gap;
};
