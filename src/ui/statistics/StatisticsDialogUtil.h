#pragma once

#include <functional>

class QDialog;
class QWidget;

// The goal dialog of the statistics page: "今日目标", one number field (hint "填入新目标"), "取消"
// and "确定". "确定" closes it only for a whole number from 1 to 1,000,000; any other text keeps it
// open with a short hint under the field. Opened window-modal without blocking; deletes itself
// when closed.
class StatisticsDialogUtil final
{
public:
    // `done` runs with the accepted goal; cancelling runs nothing.
    static QDialog *buildGoalDialog(QWidget *context, std::function<void(int)> done);
    static const char *refusedHint() { return "请输入 1 到 1000000 之间的整数"; }
};
