#pragma once

#include <exception>

class QWidget;

// A write of a note that did not reach the database: logged as a warning and shown to the user in
// the message bar ("保存失败：" and the reason), so typing that was not stored never goes unnoticed.
class SaveFailureUtil final
{
public:
    // `what` names the operation in the log line; `anywhere` is any widget of the window.
    static void report(QWidget *anywhere, const char *what, const std::exception &e);
};
