/*
 * Builds the goal dialog in a single call. The field, the hidden hint and both buttons live on a
 * heap dialog that deletes itself when closed. The check happens in the "确定" click handler through
 * DayGoalUtil::parse. The function returns as soon as the dialog opens, and the caller learns of
 * an accepted goal only through `done`.
 */
#include "statistics/StatisticsDialogUtil.h"

#include "controls/DialogButtonRow.h"
#include "stats/DayGoalUtil.h"
#include "theme/Theme.h"

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QDialog *StatisticsDialogUtil::buildGoalDialog(QWidget *context, std::function<void(int)> done)
{
    auto *dialog = new QDialog(context);
    dialog->setObjectName(QStringLiteral("GoalDialog"));
    // The dialog and its child widgets are freed once it closes, so the returned pointer is good
    // only while it is open.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("今日目标"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setMinimumWidth(360);
    dialog->setStyleSheet(
        Theme::qss(QStringLiteral("QDialog { background: @card; }"
                                  "QLabel#dialogTitle { font-size: 20px; font-weight: 600; color: @text; }"
                                  "QLabel#goalHint { color: @danger; font-size: 12px; }"
                                  "QLineEdit { font-size: 15px; padding: 8px 10px; border: 1px solid @divider;"
                                  "  border-radius: 6px; background: @inputBackground; }"
                                  "QLineEdit:focus { border-color: @accent; background: @card; }")));

    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 22, 24, 16);
    layout->setSpacing(16);
    auto *title = new QLabel(QStringLiteral("今日目标"), dialog);
    title->setObjectName(QStringLiteral("dialogTitle"));
    layout->addWidget(title);

    auto *body = new QFrame(dialog);
    body->setMaximumHeight(130);
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(6);
    auto *field = new QLineEdit(body);
    field->setObjectName(QStringLiteral("goalField"));
    field->setPlaceholderText(QStringLiteral("填入新目标"));
    // Digits-only is only a hint to input methods; other text can still be entered, so parse does
    // the checking.
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    bodyLayout->addWidget(field);
    auto *hint = new QLabel(body);
    hint->setObjectName(QStringLiteral("goalHint"));
    hint->hide();
    bodyLayout->addWidget(hint);
    layout->addWidget(body);

    auto *actions = new DialogButtonRow;
    QPushButton *cancel = actions->addButton(QStringLiteral("取消"), QStringLiteral("cancelButton"));
    QPushButton *ok = actions->addButton(QStringLiteral("确定"), QStringLiteral("confirmButton"), true);
    // No button is auto-default, and "确定" is the default, so Enter in the field takes the same
    // checked path as a click.
    cancel->setAutoDefault(false);
    ok->setAutoDefault(false);
    ok->setDefault(true);
    layout->addLayout(actions);

    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog, field, hint, done] {
        // Any text parse refuses leaves the dialog open and shows refusedHint under the field.
        const std::optional<int> goal = DayGoalUtil::parse(field->text());
        if (!goal) {
            hint->setText(QString::fromUtf8(refusedHint()));
            hint->show();
            return;
        }
        // The dialog is accepted first, then `done` runs with the parsed goal; an empty `done` is
        // skipped.
        dialog->accept();
        if (done)
            done(*goal);
    });
    // Any edit hides the hint until the next refused try.
    QObject::connect(field, &QLineEdit::textEdited, hint, &QLabel::hide);
    field->setFocus();
    // open() shows the dialog window-modal and returns at once, without a nested event loop.
    dialog->open();
    return dialog;
}
