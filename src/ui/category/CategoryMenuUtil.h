#pragma once

#include <QPoint>

#include <functional>

class QMouseEvent;
class QWidget;

// The menu of a category card.
class CategoryMenuUtil final
{
public:
    enum Value : int { Delete = 1, Edit = 2, ChangeCover = 3 };

    // True when `event` is a press of the secondary button by a real mouse; touch and pen presses
    // (and the mouse presses Qt makes from them) never count.
    static bool isMenuPress(const QMouseEvent *event);

    // Opens the menu at `globalPos` when `event` is a menu press and runs `action` with the value of
    // the chosen entry. The menu does not block; dismissing it runs nothing. Returns whether it opened.
    static bool showOperationMenu(QWidget *parent, const QPoint &globalPos, const QMouseEvent *event,
                                  std::function<void(int)> action);
};
