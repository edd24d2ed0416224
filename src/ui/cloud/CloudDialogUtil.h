#pragma once

#include <functional>

class QWidget;

// The dialogs of the cloud page's cards.
class CloudDialogUtil final
{
public:
    // "恢复" / "恢复会覆盖当前数据，确定恢复？" before a restore replaces the diary; `done(true)`
    // follows "确定", `done(false)` "取消" or any other way of closing it. Tests answer it through
    // ConfirmDialogUtil::setNextAnswer.
    static void showConfirmRestoreDialog(QWidget *context, std::function<void(bool)> done);
};
