/*
 * Reports a failure twice: once to the log and once to the user's message bar.
 */
#include "controls/FailureReport.h"

#include "base/Errors.h"
#include "controls/MessageBar.h"

#include <QDebug>

namespace FailureReport {

QString sentence(const QString &failed, const std::exception &e)
{
    return failed + QStringLiteral("：") + userText(e);
}

void show(QWidget *anywhere, const QString &failed, const char *what, const std::exception &e)
{
    // The log line takes the developer message from errorMessage, while the bar shows the user
    // text from sentence().
    qWarning().noquote() << QString::fromLatin1(what) + " error = " + errorMessage(e);
    MessageBar::show(anywhere, sentence(failed, e));
}

} // namespace FailureReport
