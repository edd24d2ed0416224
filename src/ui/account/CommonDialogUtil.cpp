/*
 * Builds and opens the sign-in dialog without blocking, and keeps a process-wide count of requests
 * plus a one-shot canned answer that replaces the dialog when set. showLoginDialog counts each
 * call first. It then either posts the canned choice through a zero-delay timer, or builds a
 * modal, self-deleting dialog whose WeChat button stores "wechat" in a shared string before
 * accepting. The finished signal hands that string to `done`, so any other way of closing delivers
 * an empty string. Both paths skip `done` once `context` has been destroyed.
 */
#include "account/CommonDialogUtil.h"

#include "controls/IconButton.h"
#include "service/WechatApi.h"
#include "theme/Theme.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Consumed and reset by the next showLoginDialog call, so a set choice answers exactly one dialog.
std::optional<QString> g_nextChoice;
int g_shown = 0;

QLabel *label(const QString &text, int pixelSize, const QString &colourRole, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    QFont f = l->font();
    f.setPixelSize(pixelSize);
    l->setFont(f);
    l->setStyleSheet(Theme::qss(QStringLiteral("color: @%1;").arg(colourRole)));
    return l;
}
} // namespace

void CommonDialogUtil::setNextChoice(std::optional<QString> choice)
{
    g_nextChoice = std::move(choice);
}

int CommonDialogUtil::shownCount()
{
    return g_shown;
}

void CommonDialogUtil::showLoginDialog(QWidget *context, std::function<void(const QString &)> done)
{
    // Counted before either path, so a canned answer also counts as a shown dialog.
    ++g_shown;
    QPointer<QWidget> guard(context);
    if (g_nextChoice) {
        const QString choice = *g_nextChoice;
        g_nextChoice.reset();
        // Posted rather than called directly so `done` runs after showLoginDialog returns, as it
        // would with a real dialog; the guard is checked again when the timer fires.
        QTimer::singleShot(0, context, [guard, choice, done] {
            if (guard)
                done(choice);
        });
        return;
    }

    auto *dialog = new QDialog(context ? context->window() : nullptr);
    dialog->setObjectName(QStringLiteral("LoginDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->setWindowTitle(QString());
    dialog->setMinimumWidth(300);
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(6);
    column->addWidget(label(QStringLiteral("登录Orvalen"), 24, QStringLiteral("text"), dialog));

    // Shared by the button handler and the finished handler; it stays empty unless the button was
    // clicked, which is what `done` gets for Escape or the close box.
    auto choice = std::make_shared<QString>();
    const QStringList missing = WechatApi::missingSettings();
    if (!missing.isEmpty()) {
        auto *note = label(QStringLiteral("登录服务未配置"), 16, QStringLiteral("secondaryText"), dialog);
        note->setObjectName(QStringLiteral("notConfiguredLabel"));
        // What a developer or packager would set, for whoever looks closer.
        note->setToolTip(QStringLiteral("缺少设置：") + missing.join(QStringLiteral("、")));
        column->addWidget(note);
    } else {
        dialog->setMaximumHeight(180);
        column->addWidget(label(QStringLiteral("未注册用户自动注册"), 16, QStringLiteral("secondaryText"), dialog));
        column->addSpacing(30);
        auto *wechat = new IconButton(QStringLiteral("assets/images/ic_wechat.svg"), {80, 80}, dialog);
        wechat->setObjectName(QStringLiteral("wechatButton"));
        wechat->setToolTip(QStringLiteral("微信登录"));
        column->addWidget(wechat, 0, Qt::AlignHCenter);
        QObject::connect(wechat, &IconButton::clicked, dialog, [dialog, choice] {
            *choice = QStringLiteral("wechat");
            dialog->accept();
        });
    }
    QObject::connect(dialog, &QDialog::finished, dialog, [guard, choice, done] {
        if (guard)
            done(*choice);
    });
    dialog->open();
}
