#include "backup/BaseCloudManager.h"

BaseCloudManager::BaseCloudManager(BackupJobRunner &jobs, DiaryTables tables, QObject *parent)
    : QObject(parent), m_jobs(jobs), m_tables(tables)
{
    connect(&m_watcher, &QFutureWatcher<InterceptorResp>::progressValueChanged, this,
            &BaseCloudManager::progressChanged);
    connect(&m_watcher, &QFutureWatcher<InterceptorResp>::finished, this, [this] {
        m_running = false;
        emit runningChanged(false);
    });
}

BaseCloudManager::~BaseCloudManager() = default;

QFuture<InterceptorResp> BaseCloudManager::run(AssetItem item, BackupJobRunner::Stages stages,
                                               BackupJobRunner::Prepare prepare)
{
    return track(m_jobs.run(std::move(item), std::move(stages), std::move(prepare)));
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
    emit reported(message, true);
}

void BaseCloudManager::reportFailure(const QString &message)
{
    emit reported(message, false);
}
