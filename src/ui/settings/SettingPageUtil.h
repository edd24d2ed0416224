#pragma once

#include <QString>

class QVBoxLayout;
class QWidget;

// What the settings and about views share: a vertically scrolling column on the page grey with
// its title at the top.
class SettingPageUtil final
{
public:
    // Fills `page` with a scrolling column headed by `title` (size 24) and returns the column's
    // layout, with the title row as its first item.
    static QVBoxLayout *scrollColumn(QWidget *page, const QString &title);
};
