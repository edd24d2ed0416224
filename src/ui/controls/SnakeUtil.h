#pragma once

#include <QString>

class QWidget;

// A message bar at the bottom of the window that holds `anywhere`.
class SnakeUtil final
{
public:
    static void show(QWidget *anywhere, const QString &message);
    // The text of the last bar shown (for tests and screenshots).
    static QString lastMessage();
};
