#include "cloud/CloudDialogUtil.h"

#include "controls/ConfirmDialogUtil.h"

#include <QString>

void CloudDialogUtil::showConfirmRestoreDialog(QWidget *context, std::function<void(bool)> done)
{
    ConfirmDialogUtil::showConfirmDialog(context, QStringLiteral("恢复"),
                                         QStringLiteral("恢复会覆盖当前数据，确定恢复？"), std::move(done));
}
