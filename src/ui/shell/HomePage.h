#pragma once

#include <QWidget>

// The application's only top-level page: the navigation panel, a divider and the current page.
class HomePage final : public QWidget
{
    Q_OBJECT
public:
    explicit HomePage(QWidget *parent = nullptr);
    // The page switch: 1 timeline, 2 categories, 3 cloud, 4 trash, 5 settings, 6 feedback,
    // 7 personal page, 8 statistics; any other number keeps the current page.
    void getItemFunctions(int page);
};
