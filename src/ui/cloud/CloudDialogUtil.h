#pragma once

#include "backup/AssetItem.h"
#include "model/WebDavInfo.h"

#include <QFuture>
#include <QList>

#include <functional>
#include <optional>

class QBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QNetworkAccessManager;
class QWidget;

// The dialogs of the cloud page's cards. Each is modal and answers through `done`; closing it any
// other way answers with nothing. Tests answer them through the "next" seams (and the confirmation
// through ConfirmDialogUtil::setNextAnswer) instead of opening them.
class CloudDialogUtil final
{
public:
    // "恢复" / `summary` (what the archive holds and what it replaces) followed by
    // "恢复会覆盖当前数据，确定恢复？" before a restore replaces the diary; `done(true)` follows "确定",
    // `done(false)` "取消" or any other way of closing it.
    static void showConfirmRestoreDialog(QWidget *context, const QString &summary, std::function<void(bool)> done);
    // The same as a job's question: the future yields the answer once given; no context, or a
    // context gone before the answer, counts as "取消".
    static QFuture<bool> askRestore(QWidget *context, const QString &summary);
    // The login dialog (WebDavLoginDialog) filled in from `stored`; it yields only an account the
    // server answered for (WebDavImpl::checkLogin through `network`), with its login time.
    static void showWebDavLoginDialog(QWidget *context, QNetworkAccessManager &network,
                                      const std::optional<WebDavInfo> &stored,
                                      std::function<void(std::optional<WebDavInfo>)> done);
    // The archive list (WebdavListDialog).
    static void showWebdavList(QWidget *context, const QList<AssetItem> &items,
                               std::function<void(std::optional<AssetItem>)> done);

    // The heading of a dialog of the page, size 24.
    static QLabel *titleLabel(const QString &text, QWidget *parent);

    // The bottom of a dialog that runs a job, added to `layout`: a thin progress bar, the outcome line,
    // then "取消" and the accent button `startText`, named PREFIXProgress, PREFIXResult, PREFIXCancel
    // and PREFIXStart.
    struct RunRow
    {
        QProgressBar *progress;
        QLabel *result;
        QPushButton *cancel;
        QPushButton *start;
    };
    static RunRow addRunRow(QWidget *dialog, QBoxLayout *layout, const QString &prefix, const QString &startText);

    // Test seams: what the next login dialog yields (nullopt: closed without a record; an account
    // as if the server had answered for it), and which
    // row of the next archive list is clicked (-1: closed). clearNextAnswers() opens real dialogs again.
    static void setNextLogin(std::optional<WebDavInfo> info);
    static void setNextListPick(int row);
    static void clearNextAnswers();
    // The items the last archive list was shown with.
    static QList<AssetItem> lastListShown();
};
