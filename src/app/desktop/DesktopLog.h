#pragma once

#include <QLoggingCategory>

// "orvalen.window": what the window agreed with the desktop (the language of Qt's texts, each request of
// a second start). Its info lines are off unless QT_LOGGING_RULES turns them on.
Q_DECLARE_LOGGING_CATEGORY(lcDesktop)
