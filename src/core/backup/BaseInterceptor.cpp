/*
 * Default stage behaviour: start() runs process() on the global pool with copies of item and
 * progress; process() does nothing.
 */
#include "backup/BaseInterceptor.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

QFuture<InterceptorResp> BaseInterceptor::start(const AssetItem &item, const Progress &progress, QObject *)
{
    return QtConcurrent::run(QThreadPool::globalInstance(), [this, item, progress] { return process(item, progress); });
}

InterceptorResp BaseInterceptor::process(const AssetItem &, const Progress &)
{
    return {};
}
