#pragma once

#include <QString>

#include <functional>

class QWidget;

// A message bar at the bottom of the window that holds `anywhere`.
class MessageBar final
{
public:
    static void show(QWidget *anywhere, const QString &message);
    // The bar with a button `actionText` beside the message (object name "snakeAction"); pressing it
    // hides the bar and runs `action` once. A later message drops the action.
    static void show(QWidget *anywhere, const QString &message, const QString &actionText,
                     std::function<void()> action);
    // The text of the last bar shown (for tests and screenshots).
    static QString lastMessage();
};
