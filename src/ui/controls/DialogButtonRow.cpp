#include "controls/DialogButtonRow.h"

#include "shell/ThemeUtil.h"

#include <QPushButton>

DialogButtonRow::DialogButtonRow()
{
    addStretch(1);
}

QPushButton *DialogButtonRow::addButton(const QString &text, const QString &objectName, bool strong)
{
    auto *button = new QPushButton(text);
    button->setObjectName(objectName);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 6px 14px; color: %1;%2 }"
                                         "QPushButton:hover { background: #F3EFFD; border-radius: 6px; }")
                              .arg(QColor::fromRgba(ThemeUtil::accent).name(),
                                   strong ? QStringLiteral(" font-weight: 600;") : QString()));
    addWidget(button);
    return button;
}
