#include "backup/BaseCloudManager.h"

BaseCloudManager::BaseCloudManager(std::unique_ptr<UIHandler> handler, QObject *parent)
    : QObject(parent), m_handler(std::move(handler))
{
    connect(&m_watcher, &QFutureWatcher<InterceptorResp>::progressValueChanged, this,
            &BaseCloudManager::progressChanged);
    connect(&m_watcher, &QFutureWatcher<InterceptorResp>::finished, this, [this] {
        m_running = false;
        emit runningChanged(false);
    });
}

BaseCloudManager::~BaseCloudManager() = default;

QFuture<InterceptorResp> BaseCloudManager::run(AssetItem item, InterceptorChain::Stages stages,
                                               InterceptorChain::Prepare prepare)
{
    return track(InterceptorChain::run(std::move(item), std::move(stages), std::move(prepare)));
}

QFuture<InterceptorResp> BaseCloudManager::track(QFuture<InterceptorResp> future)
{
    if (future.isFinished())
        return future;
    m_running = true;
    emit runningChanged(true);
    emit progressChanged(0);
    m_watcher.setFuture(future);
    return future;
}

void BaseCloudManager::reportSuccess(const QString &message)
{
    if (m_handler)
        m_handler->onSuccess(message);
}

void BaseCloudManager::reportFailure(const QString &message)
{
    if (m_handler)
        m_handler->onFailed(message);
}
