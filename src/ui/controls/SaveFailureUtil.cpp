#include "controls/SaveFailureUtil.h"

#include "base/Errors.h"
#include "controls/SnakeUtil.h"

#include <QDebug>

void SaveFailureUtil::report(QWidget *anywhere, const char *what, const std::exception &e)
{
    const QString reason = errorMessage(e);
    qWarning().noquote() << QString::fromLatin1(what) + " error = " + reason;
    SnakeUtil::show(anywhere, QStringLiteral("保存失败：") + reason);
}
