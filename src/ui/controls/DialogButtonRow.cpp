/*
 * A horizontal layout that starts with a stretch, followed by flat accent-coloured buttons in the
 * order they are added.
 */
#include "controls/DialogButtonRow.h"

#include "theme/Theme.h"

#include <QPushButton>

DialogButtonRow::DialogButtonRow()
{
    // The stretch comes first, so every button added after it sits against the right end.
    addStretch(1);
}

QPushButton *DialogButtonRow::addButton(const QString &text, const QString &objectName, bool strong)
{
    // The button is created without a parent; it gets one when the row is placed in a widget's
    // layout, as ConfirmDialogUtil does with addLayout.
    auto *button = new QPushButton(text);
    button->setObjectName(objectName);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(Theme::qss(QStringLiteral("QPushButton { border: none; padding: 6px 14px; color: @accent;%1 }"
                                                    "QPushButton:hover { background: @accentTint; border-radius: 6px; }"
                                                    "QPushButton:disabled { color: @hintText; }"))
                              .arg(strong ? QStringLiteral(" font-weight: 600;") : QString()));
    addWidget(button);
    return button;
}
