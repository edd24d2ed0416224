/*
 * Holds the modal dialogs of the cloud page's cards and the test seams that answer in their place.
 * Each show function first checks its queued seam answer. A queued answer is consumed and
 * delivered on the next event-loop turn through answerLater. Otherwise a dialog is created, freed
 * on close, and its result is passed to `done` from its finished signal. askRestore wraps the
 * confirmation dialog in a QFuture so a job can wait for the answer.
 */
#include "cloud/CloudDialogUtil.h"

#include "backup/WebDavImpl.h"
#include "cloud/WebDavLoginDialog.h"
#include "cloud/WebdavListDialog.h"
#include "controls/ConfirmDialogUtil.h"
#include "theme/Theme.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPromise>
#include <QPushButton>
#include <QString>
#include <QTimer>

#include <memory>

namespace {

// The outer optional says whether an answer is queued; the inner one is that answer, where nullopt
// means the dialog was closed without a record.
std::optional<std::optional<WebDavInfo>> g_nextLogin;
std::optional<int> g_nextPick;
// Set on every showWebdavList call, seam or not, so a test can read which items the list was
// given.
QList<AssetItem> g_lastList;

// Answers on the next turn of the event loop, like a dialog would, unless `context` is gone.
void answerLater(QWidget *context, std::function<void()> answer)
{
    QPointer<QWidget> guard(context);
    // The timer runs the answer after the caller has returned, as a real dialog's finished signal
    // would; the QPointer drops it if the context was destroyed in between.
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
    // Assigning an optional<WebDavInfo> engages the outer optional even when `info` is nullopt, so
    // setNextLogin(std::nullopt) queues a closed dialog rather than clearing the seam; only
    // clearNextAnswers() clears it.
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

void CloudDialogUtil::showConfirmRestoreDialog(QWidget *context, const QString &summary, std::function<void(bool)> done)
{
    const QString question = QStringLiteral("恢复会覆盖当前数据，确定恢复？");
    // An empty summary shows the question alone; otherwise the summary comes first, then a
    // newline, then the question.
    ConfirmDialogUtil::showConfirmDialog(context, QStringLiteral("恢复"),
                                         summary.isEmpty() ? question : summary + QLatin1Char('\n') + question,
                                         std::move(done));
}

QFuture<bool> CloudDialogUtil::askRestore(QWidget *context, const QString &summary)
{
    // With no context no dialog can be shown, so the answer is an immediate no.
    if (!context)
        return QtFuture::makeReadyFuture(false);
    auto answer = std::make_shared<QPromise<bool>>();
    answer->start();
    QPointer<QWidget> target(context);
    // A dialog closed by its context going away never answers: the promise's last holder then says no.
    auto give = std::shared_ptr<void>(nullptr, [answer](void *) {
        if (answer->future().isFinished())
            return;
        answer->addResult(false);
        answer->finish();
    });
    showConfirmRestoreDialog(target, summary, [answer, give](bool yes) {
        // Ignores any answer that arrives after the promise has already finished.
        if (answer->future().isFinished())
            return;
        answer->addResult(yes);
        answer->finish();
    });
    return answer->future();
}

void CloudDialogUtil::showWebDavLoginDialog(QWidget *context, QNetworkAccessManager &network,
                                            const std::optional<WebDavInfo> &stored,
                                            std::function<void(std::optional<WebDavInfo>)> done)
{
    if (g_nextLogin) {
        // std::exchange empties the seam, so each queued answer serves only one call.
        const std::optional<WebDavInfo> answer = *std::exchange(g_nextLogin, std::nullopt);
        answerLater(context, [done, answer] { done(answer); });
        return;
    }
    auto *dialog = new WebDavLoginDialog(stored, context ? context->window() : nullptr,
                                         [&network](const WebDavInfo &typed, bool allowPlainBasic) {
                                             return WebDavImpl::checkLogin(network, typed, allowPlainBasic);
                                         });
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // `done` receives dialog->info() whatever the result code; the code itself is ignored.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, done](int) { done(dialog->info()); });
    // open() shows the dialog window-modal and returns at once; the answer comes later through
    // finished.
    dialog->open();
}

void CloudDialogUtil::showWebdavList(QWidget *context, const QList<AssetItem> &items,
                                     std::function<void(std::optional<AssetItem>)> done)
{
    g_lastList = items;
    if (g_nextPick) {
        const int row = *std::exchange(g_nextPick, std::nullopt);
        // A row outside the list counts as closed: with three items, row 3 or -1 gives nullopt,
        // while row 1 gives the second item.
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

CloudDialogUtil::RunRow CloudDialogUtil::addRunRow(QWidget *dialog, QBoxLayout *layout, const QString &prefix,
                                                   const QString &startText)
{
    RunRow row;
    // Each widget is parented to `dialog` and named as prefix plus suffix; for example, prefix
    // "backup" gives backupProgress, backupResult, backupCancel and backupStart.
    row.progress = new QProgressBar(dialog);
    row.progress->setObjectName(prefix + QStringLiteral("Progress"));
    row.progress->setTextVisible(false);
    row.progress->setMaximumHeight(6);
    layout->addWidget(row.progress);
    row.result = new QLabel(dialog);
    row.result->setObjectName(prefix + QStringLiteral("Result"));
    row.result->setWordWrap(true);
    row.result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(row.result);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    row.cancel = new QPushButton(QStringLiteral("取消"), dialog);
    row.cancel->setObjectName(prefix + QStringLiteral("Cancel"));
    row.start = new QPushButton(startText, dialog);
    row.start->setObjectName(prefix + QStringLiteral("Start"));
    // Made the default button, so Enter starts the job.
    row.start->setDefault(true);
    row.start->setStyleSheet(Theme::qss(
        QStringLiteral("QPushButton { background: @accent; color: @onAccent; border: none; border-radius: 6px;"
                       " padding: 6px 18px; }")));
    buttons->addWidget(row.cancel);
    buttons->addWidget(row.start);
    layout->addLayout(buttons);
    return row;
}
