#pragma once

#include "model/Category.h"

#include <QWidget>

#include <functional>

class AppImage;
class AppImageWidget;

// One card of the category grid: the cover (77 : 103, cropped, rounded), the name and the
// description, each on one line and elided.
class CategoryCardWidget final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int cardHeight = 264;
    static constexpr int maxCardWidth = 154;
    static constexpr const char *fallbackCover = "assets/images/category_cover.png";

    CategoryCardWidget(AppImage &images, const Category &category, QWidget *parent = nullptr);

    const Category &category() const { return m_category; }
    void setCategory(const Category &category);
    AppImageWidget *coverWidget() const { return m_cover; }
    // The texts as drawn (elided to the card's width).
    QString shownName() const;
    QString shownDesc() const;

Q_SIGNALS:
    // A left click (or a tap) released on the card.
    void chosen();
    // Any press on the card, for the menu to decide whether it opens.
    void pressed(QMouseEvent *event);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int coverHeight() const;
    QFont nameFont() const;
    QFont descFont() const;

    Category m_category;
    AppImageWidget *m_cover;
    bool m_leftDown = false;
};
