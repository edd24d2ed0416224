/*
 * Builds the create and edit category dialogs and forwards picture selection to
 * SelectPictureDialog. buildFrame makes a self-deleting, window-modal dialog with a title, a
 * height-capped field box and a button row. buildCategoryDialog adds the name and description
 * fields and the cancel and confirm buttons, then opens the dialog without blocking and returns
 * it. Confirm passes the current texts to the caller's action and hands its future to
 * runAndCloseOn. That helper disables every button until the future settles, re-enables them, and
 * accepts the dialog only on success; a failure is logged and leaves the dialog open for another
 * try.
 */
#include "category/CategoryDialogUtil.h"

#include "base/Errors.h"
#include "controls/DialogButtonRow.h"
#include "editor/SelectPictureDialog.h"
#include "theme/Theme.h"

#include <QDebug>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString dialogStyle()
{
    // Names after @ are theme roles substituted by Theme::qss; a focused field switches to the
    // accent border and the card background.
    return Theme::qss(QStringLiteral("QDialog { background: @card; }"
                                     "QLabel#dialogTitle { font-size: 20px; font-weight: 600; color: @text; }"
                                     "QLineEdit { font-size: 15px; padding: 8px 10px; border: 1px solid @divider;"
                                     "  border-radius: 6px; background: @inputBackground; }"
                                     "QLineEdit:focus { border-color: @accent; background: @card; }"));
}

// The common frame of the three dialogs: a title, a box of at most 130 high, a row of actions.
struct DialogFrame
{
    QDialog *dialog;
    QVBoxLayout *box;
    DialogButtonRow *actions;
};

DialogFrame buildFrame(QWidget *parent, const QString &title, const QString &objectName)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(objectName);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    // Window-modal blocks only the parent's window, not the whole application.
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setStyleSheet(dialogStyle());
    dialog->setMinimumWidth(420);

    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 22, 24, 16);
    layout->setSpacing(16);
    auto *titleLabel = new QLabel(title, dialog);
    titleLabel->setObjectName(QStringLiteral("dialogTitle"));
    layout->addWidget(titleLabel);

    auto *boxFrame = new QFrame(dialog);
    boxFrame->setMaximumHeight(130);
    auto *box = new QVBoxLayout(boxFrame);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(10);
    layout->addWidget(boxFrame);

    // Created without a parent; addLayout reparents it into the dialog's layout.
    auto *actions = new DialogButtonRow;
    actions->setSpacing(4);
    layout->addLayout(actions);
    return {dialog, box, actions};
}

QPushButton *addAction(DialogFrame &frame, const QString &text, const QString &objectName)
{
    QPushButton *button = frame.actions->addButton(text, objectName);
    // With autoDefault off, Enter does not trigger whichever button has focus; the confirm button
    // is made the explicit default instead.
    button->setAutoDefault(false);
    return button;
}

QLineEdit *addField(DialogFrame &frame, const QString &objectName, const QString &hint, const QString &text)
{
    auto *field = new QLineEdit(text, frame.dialog);
    field->setObjectName(objectName);
    field->setPlaceholderText(hint);
    frame.box->addWidget(field);
    return field;
}

// Runs `work` with the dialog's buttons disabled; closes the dialog when `done` says so.
template <typename T> void runAndCloseOn(QDialog *dialog, QFuture<T> future, std::function<bool(const T &)> done)
{
    // Found at call time, so every push button in the dialog is disabled, including any outside
    // the action row.
    const auto buttons = dialog->findChildren<QPushButton *>();
    for (QPushButton *b : buttons)
        b->setEnabled(false);
    auto enable = [dialog] {
        for (QPushButton *b : dialog->findChildren<QPushButton *>())
            b->setEnabled(true);
    };
    // Both continuations take the dialog as their context, so they are dropped if the dialog is
    // deleted before the future settles.
    future
        .then(dialog,
              [dialog, enable, done](T value) {
                  enable();
                  // `done` decides whether the value counts as success; on false the buttons are
                  // already re-enabled and the dialog stays open.
                  if (done(value))
                      dialog->accept();
              })
        .onFailed(dialog, [enable](const QException &e) {
            qInfo().noquote() << "dialog action failed = " + errorMessage(e);
            enable();
        });
}

QDialog *buildCategoryDialog(QWidget *parent, const QString &title, const QString &confirmText,
                             const QString &objectName, const QString &name, const QString &desc,
                             CategoryDialogUtil::ConfirmAction confirm)
{
    DialogFrame frame = buildFrame(parent, title, objectName);
    QLineEdit *nameField = addField(frame, QStringLiteral("nameField"), QStringLiteral("输入分类名称"), name);
    QLineEdit *descField = addField(frame, QStringLiteral("descField"), QStringLiteral("输入分类描述"), desc);
    QPushButton *cancel = addAction(frame, QStringLiteral("取消"), QStringLiteral("cancelButton"));
    QPushButton *ok = addAction(frame, confirmText, QStringLiteral("confirmButton"));
    ok->setDefault(true);
    QDialog *dialog = frame.dialog;
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, dialog, [=] {
        // The texts are passed exactly as typed; any checking of them is left to `confirm`.
        QFuture<void> future = confirm(nameField->text(), descField->text());
        // A QFuture<void> carries no value: map success to true so one helper serves both kinds.
        runAndCloseOn<bool>(dialog, future.then([] { return true; }), [](const bool &v) { return v; });
    });
    // Focus starts in the name field, and Enter there activates the default confirm button.
    nameField->setFocus();
    dialog->open();
    return dialog;
}

} // namespace

QDialog *CategoryDialogUtil::createCategoryDialog(QWidget *parent, const QString &name, const QString &desc,
                                                  ConfirmAction confirm)
{
    // Create and edit differ only in title, confirm label and object name; the given name and desc
    // pre-fill the fields.
    return buildCategoryDialog(parent, QStringLiteral("新增"), QStringLiteral("增加"),
                               QStringLiteral("CategoryCreateDialog"), name, desc, std::move(confirm));
}

QDialog *CategoryDialogUtil::createUpdateDialog(QWidget *parent, const QString &name, const QString &desc,
                                                ConfirmAction confirm)
{
    return buildCategoryDialog(parent, QStringLiteral("编辑"), QStringLiteral("更新"),
                               QStringLiteral("CategoryUpdateDialog"), name, desc, std::move(confirm));
}

QDialog *CategoryDialogUtil::selectPictureDialog(QWidget *parent, PictureAction action)
{
    return SelectPictureDialog::selectPictureDialog(parent, std::move(action));
}
