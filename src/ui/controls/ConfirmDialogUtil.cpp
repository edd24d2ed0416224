/*
 * Asks a yes/no question without blocking and reports the answer through `done`. The two shorter
 * overloads fill in the default title, text and button labels, then call the full one. That one
 * records the request, then either answers from the test seam or builds a modal QDialog that
 * deletes itself. The three globals are shared by all calls.
 */
#include "controls/ConfirmDialogUtil.h"

#include "controls/DialogButtonRow.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
std::optional<bool> g_nextAnswer;
int g_shown = 0;
QString g_lastText;
} // namespace

void ConfirmDialogUtil::setNextAnswer(std::optional<bool> confirmed)
{
    g_nextAnswer = confirmed;
}

int ConfirmDialogUtil::shownCount()
{
    return g_shown;
}

QString ConfirmDialogUtil::lastText()
{
    return g_lastText;
}

void ConfirmDialogUtil::showConfirmDialog(QWidget *context, std::function<void(bool)> done)
{
    showConfirmDialog(context, QStringLiteral("清空"), QStringLiteral("清空的日记无法恢复,您确定要清空回收站吗？"),
                      std::move(done));
}

void ConfirmDialogUtil::showConfirmDialog(QWidget *context, const QString &title, const QString &text,
                                          std::function<void(bool)> done)
{
    showConfirmDialog(context, title, text, QStringLiteral("取消"), QStringLiteral("确定"), std::move(done));
}

void ConfirmDialogUtil::showConfirmDialog(QWidget *context, const QString &title, const QString &text,
                                          const QString &rejectText, const QString &acceptText,
                                          std::function<void(bool)> done)
{
    // The count and text are recorded before the test seam is checked, so tests see them even when
    // no dialog opens.
    ++g_shown;
    g_lastText = text;
    if (g_nextAnswer) {
        const bool answer = *g_nextAnswer;
        // Clearing the answer means it is used for one request only; the next request opens a real
        // dialog.
        g_nextAnswer.reset();
        // If `context` has been destroyed by the time the event loop turns, the guard is null and
        // `done` is not called.
        QPointer<QWidget> guard(context);
        QTimer::singleShot(0, context, [guard, answer, done] {
            if (guard)
                done(answer);
        });
        return;
    }

    // The dialog is parented to the window that holds `context`, which also deletes it if that
    // window goes first. A null context gives a top-level dialog.
    auto *dialog = new QDialog(context ? context->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    dialog->setMinimumWidth(360);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(14);
    auto *heading = new QLabel(title, dialog);
    QFont tf = heading->font();
    tf.setPixelSize(18);
    tf.setWeight(QFont::DemiBold);
    heading->setFont(tf);
    auto *message = new QLabel(text, dialog);
    message->setWordWrap(true);
    layout->addWidget(heading);
    layout->addWidget(message);
    auto *row = new DialogButtonRow;
    layout->addLayout(row);
    QPushButton *cancel = row->addButton(rejectText, QStringLiteral("cancelButton"));
    // The confirming button is added after the cancel button and drawn in the strong weight, as
    // DialogButtonRow expects.
    QPushButton *ok = row->addButton(acceptText, QStringLiteral("okButton"), true);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    // finished fires for accept, reject, Escape and the close box alike, so only the "确定" path
    // gives true.
    QObject::connect(dialog, &QDialog::finished, dialog, [done](int result) { done(result == QDialog::Accepted); });
    // open() shows the dialog window-modal and returns at once; with WA_DeleteOnClose set, the
    // dialog frees itself after it closes.
    dialog->open();
}
