/*
 * Reports a failed save through FailureReport, with "保存失败" as the user-facing text.
 */
#include "controls/SaveFailureUtil.h"

#include "controls/FailureReport.h"

void SaveFailureUtil::report(QWidget *anywhere, const char *what, const std::exception &e)
{
    FailureReport::show(anywhere, QStringLiteral("保存失败"), what, e);
}
