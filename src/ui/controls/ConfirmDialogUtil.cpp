#include "controls/ConfirmDialogUtil.h"

#include "shell/ThemeUtil.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
std::optional<bool> g_nextAnswer;
int g_shown = 0;
} // namespace

void ConfirmDialogUtil::setNextAnswer(std::optional<bool> confirmed) { g_nextAnswer = confirmed; }

int ConfirmDialogUtil::shownCount() { return g_shown; }

void ConfirmDialogUtil::showConfirmDialog(QWidget *context, std::function<void(bool)> done)
{
    showConfirmDialog(context, QStringLiteral("清空"), QStringLiteral("清空的日记无法恢复,您确定要清空回收站吗？"),
                      std::move(done));
}

void ConfirmDialogUtil::showConfirmDialog(QWidget *context, const QString &titleText, const QString &message,
                                          std::function<void(bool)> done)
{
    ++g_shown;
    if (g_nextAnswer) {
        const bool answer = *g_nextAnswer;
        g_nextAnswer.reset();
        QPointer<QWidget> guard(context);
        QTimer::singleShot(0, context, [guard, answer, done] {
            if (guard)
                done(answer);
        });
        return;
    }

    auto *dialog = new QDialog(context ? context->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(titleText);
    dialog->setModal(true);
    dialog->setMinimumWidth(360);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(14);
    auto *title = new QLabel(titleText, dialog);
    QFont tf = title->font();
    tf.setPixelSize(18);
    tf.setWeight(QFont::DemiBold);
    title->setFont(tf);
    auto *text = new QLabel(message, dialog);
    text->setWordWrap(true);
    layout->addWidget(title);
    layout->addWidget(text);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("取消"), dialog);
    auto *ok = new QPushButton(QStringLiteral("确定"), dialog);
    const QString accent = QColor::fromRgba(ThemeUtil::accent).name();
    cancel->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 6px 14px; color: %1; }").arg(accent));
    ok->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 6px 14px; color: %1; font-weight: 600; }")
                          .arg(accent));
    row->addWidget(cancel);
    row->addWidget(ok);
    layout->addLayout(row);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(dialog, &QDialog::finished, dialog, [done](int result) { done(result == QDialog::Accepted); });
    dialog->open();
}
