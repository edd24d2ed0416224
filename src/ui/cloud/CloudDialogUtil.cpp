#include "cloud/CloudDialogUtil.h"

#include "backup/WebDavImpl.h"
#include "cloud/WebDavLoginDialog.h"
#include "cloud/WebdavListDialog.h"
#include "controls/ConfirmDialogUtil.h"

#include <QLabel>
#include <QPointer>
#include <QString>
#include <QTimer>

namespace {

std::optional<std::optional<WebDavInfo>> g_nextLogin;
std::optional<int> g_nextPick;
QList<AssetItem> g_lastList;

// Answers on the next turn of the event loop, like a dialog would, unless `context` is gone.
void answerLater(QWidget *context, std::function<void()> answer)
{
    QPointer<QWidget> guard(context);
    QTimer::singleShot(0, context, [guard, answer] {
        if (guard)
            answer();
    });
}

} // namespace

QLabel *CloudDialogUtil::titleLabel(const QString &text, QWidget *parent)
{
    auto *title = new QLabel(text, parent);
    QFont f = title->font();
    f.setPixelSize(24);
    title->setFont(f);
    return title;
}

void CloudDialogUtil::setNextLogin(std::optional<WebDavInfo> info)
{
    g_nextLogin = std::move(info);
}

void CloudDialogUtil::setNextListPick(int row)
{
    g_nextPick = row;
}

void CloudDialogUtil::clearNextAnswers()
{
    g_nextLogin.reset();
    g_nextPick.reset();
}

QList<AssetItem> CloudDialogUtil::lastListShown()
{
    return g_lastList;
}

void CloudDialogUtil::showConfirmRestoreDialog(QWidget *context, std::function<void(bool)> done)
{
    ConfirmDialogUtil::showConfirmDialog(context, QStringLiteral("恢复"),
                                         QStringLiteral("恢复会覆盖当前数据，确定恢复？"), std::move(done));
}

void CloudDialogUtil::showWebDavLoginDialog(QWidget *context, const std::optional<WebDavInfo> &stored,
                                            std::function<void(std::optional<WebDavInfo>)> done)
{
    if (g_nextLogin) {
        const std::optional<WebDavInfo> answer = *std::exchange(g_nextLogin, std::nullopt);
        answerLater(context, [done, answer] { done(answer); });
        return;
    }
    auto *dialog = new WebDavLoginDialog(stored, context ? context->window() : nullptr, &WebDavImpl::checkLogin);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, done](int) { done(dialog->info()); });
    dialog->open();
}

void CloudDialogUtil::showWebdavList(QWidget *context, const QList<AssetItem> &items,
                                     std::function<void(std::optional<AssetItem>)> done)
{
    g_lastList = items;
    if (g_nextPick) {
        const int row = *std::exchange(g_nextPick, std::nullopt);
        const std::optional<AssetItem> answer =
            row >= 0 && row < items.size() ? std::optional(items.at(row)) : std::nullopt;
        answerLater(context, [done, answer] { done(answer); });
        return;
    }
    auto *dialog = new WebdavListDialog(items, context ? context->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, done](int) { done(dialog->chosen()); });
    dialog->open();
}
