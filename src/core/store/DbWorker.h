#pragma once

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <utility>

// Runs every database task on one worker thread, in the order issued.
// A task's exception (derived from QException) fails its future.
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

    template <typename F>
    auto run(F &&task) -> QFuture<std::invoke_result_t<F>>
    {
        m_pending.fetch_add(1);
        return QtConcurrent::run(&m_pool, [this, task = std::forward<F>(task)]() mutable {
            struct Done {
                std::atomic<int> &n;
                ~Done() { n.fetch_sub(1); }
            } done{m_pending};
            return task();
        });
    }

    // Tasks issued and not yet finished; lets callers wait until the store is idle.
    int pending() const { return m_pending.load(); }
    void waitForDone() { m_pool.waitForDone(); }

private:
    QThreadPool m_pool;
    std::atomic<int> m_pending{0};
};
