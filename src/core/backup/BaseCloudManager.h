#pragma once

#include "backup/InterceptorChain.h"
#include "backup/InterceptorResp.h"
#include "backup/UIHandler.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

#include <memory>

// Base of the managers that run backup and restore chains for a page: holds the UIHandler that
// reports outcomes and tells the page how far a running chain has come.
class BaseCloudManager : public QObject
{
    Q_OBJECT
public:
    explicit BaseCloudManager(std::unique_ptr<UIHandler> handler, QObject *parent = nullptr);
    ~BaseCloudManager() override;

    UIHandler *handler() const { return m_handler.get(); }
    bool isRunning() const { return m_running; }

    // Runs a chain (InterceptorChain::run) and follows it like the manager's own backups and restores.
    QFuture<InterceptorResp> run(AssetItem item, InterceptorChain::Stages stages,
                                 InterceptorChain::Prepare prepare = {});

signals:
    // From 0 to 1000 while a chain of this manager runs.
    void progressChanged(int permille);
    void runningChanged(bool running);

protected:
    // Follows the progress of a chain's future; returns it unchanged. A future that is already
    // finished (a refused request) is not followed: the chain that is running stays followed.
    QFuture<InterceptorResp> track(QFuture<InterceptorResp> future);
    void reportSuccess(const QString &message = QStringLiteral("操作成功"));
    void reportFailure(const QString &message);

private:
    std::unique_ptr<UIHandler> m_handler;
    QFutureWatcher<InterceptorResp> m_watcher;
    bool m_running = false;
};
