#pragma once

#include <QEventLoop>
#include <QFuture>
#include <QFutureWatcher>

namespace CliCommands {

// Runs the application's event loop in this thread until `future` has finished, so that work
// continued on this thread (network answers, the stages of a backup job) goes on meanwhile; then
// yields the result or rethrows the failure. For the commands and for main's shutdown only: the
// core never waits like this.
template <typename T> T waitFor(QFuture<T> future)
{
    if (!future.isFinished()) {
        QEventLoop loop;
        QFutureWatcher<T> watcher;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(future);
        if (!future.isFinished())
            loop.exec();
    }
    if constexpr (std::is_void_v<T>)
        future.waitForFinished();
    else
        return future.result();
}

} // namespace CliCommands
