#pragma once

#include <QException>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

// Runs every database task on one worker thread, in the order issued.
// A task's exception fails its future (a QException keeps its type and message).
//
// The futures come from a QPromise rather than QtConcurrent::run: a future of QtConcurrent::run
// lets a thread that waits on it take the task out of the queue and run it itself, which would run
// statements out of order and on two threads at once.
class DbWorker final
{
public:
    DbWorker()
    {
        m_pool.setMaxThreadCount(1);
        m_pool.setExpiryTimeout(-1);
    }
    ~DbWorker() { m_pool.waitForDone(); }
    Q_DISABLE_COPY_MOVE(DbWorker)

    template <typename F> auto run(F &&task) -> QFuture<std::invoke_result_t<std::decay_t<F> &>>
    {
        using R = std::invoke_result_t<std::decay_t<F> &>;
        auto promise = std::make_shared<QPromise<R>>();
        auto fn = std::make_shared<std::decay_t<F>>(std::forward<F>(task));
        QFuture<R> future = promise->future();
        promise->start();
        m_pending.fetch_add(1);
        m_issued.fetch_add(1);
        m_pool.start([this, promise, fn] {
            try {
                if constexpr (std::is_void_v<R>)
                    (*fn)();
                else
                    promise->addResult((*fn)());
            } catch (const QException &e) {
                promise->setException(e);
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
            if (m_pending.fetch_sub(1) == 1 && m_onIdle)
                m_onIdle();
        });
        return future;
    }

    // Tasks issued and not yet finished; lets callers wait until the store is idle.
    int pending() const { return m_pending.load(); }
    // Tasks issued since the worker was made; lets a caller tell whether anything was issued in between.
    uint64_t issued() const { return m_issued.load(); }
    void waitForDone() { m_pool.waitForDone(); }
    // Called on the worker thread each time it has run the last task queued. Set it from a task
    // (or while no task runs); an empty function stops the calls.
    void setIdleHook(std::function<void()> hook) { m_onIdle = std::move(hook); }

private:
    QThreadPool m_pool;
    std::atomic<int> m_pending{0};
    std::atomic<uint64_t> m_issued{0};
    std::function<void()> m_onIdle;
};
