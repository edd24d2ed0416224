#pragma once

#include <QHBoxLayout>

class QPushButton;

// The answer buttons at the foot of a dialog, pushed to the end of the row in the order they are
// added: every dialog adds "取消" first and its confirming button after it.
class DialogButtonRow final : public QHBoxLayout
{
public:
    DialogButtonRow();

    // Adds a flat text button in the accent colour; `strong` sets it in a heavier weight.
    QPushButton *addButton(const QString &text, const QString &objectName, bool strong = false);
};
