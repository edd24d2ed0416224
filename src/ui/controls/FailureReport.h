#pragma once

#include <QString>

#include <exception>

class QWidget;

// The one way a failure reaches the person using the diary: a warning line in the log with the
// developer's message, and "<what failed>：<the error's user text>" in the message bar of the window
// that holds `anywhere`.
namespace FailureReport {

// `failed` is what the user tried, in their words ("保存失败", "还原失败"); `what` names the
// operation in the log line.
void show(QWidget *anywhere, const QString &failed, const char *what, const std::exception &e);
// The sentence show() puts in the message bar.
QString sentence(const QString &failed, const std::exception &e);

} // namespace FailureReport
