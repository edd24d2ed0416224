#pragma once

#include <QException>
#include <QFuture>
#include <QPromise>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

// Runs every database task on one thread of its own, in the order issued; the thread starts with the
// worker and ends when the worker is destroyed, after the tasks still queued have run.
// A task's exception fails its future (a QException keeps its type and message).
//
// The futures come from a QPromise rather than QtConcurrent::run: a future of QtConcurrent::run
// lets a thread that waits on it take the task out of the queue and run it itself, which would run
// statements out of order and on two threads at once.
class DbWorker final
{
public:
    DbWorker() : m_thread([this] { loop(); }) {}
    ~DbWorker()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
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
        enqueue([promise, fn] {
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
        });
        return future;
    }

    // Tasks issued and not yet finished; lets callers wait until the store is idle.
    int pending() const { return m_pending.load(); }
    // Tasks issued since the worker was made; lets a caller tell whether anything was issued in between.
    uint64_t issued() const { return m_issued.load(); }
    // Waits until every task issued has finished. Never call it from a task.
    void waitForDone()
    {
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [this] { return m_pending.load() == 0; });
    }

    // Work the worker does on its own thread between tasks: each time it has run the last task queued
    // and then stayed without a task for `quiet`, it runs `task` once; a task issued within `quiet`
    // skips it until the worker is idle again. A task issued while `task` runs waits for it. An empty
    // function stops it; when called off the worker thread this returns only after a running `task`
    // has ended, so nothing it uses is still in use.
    void setIdleTask(std::function<void()> task, std::chrono::milliseconds quiet = {})
    {
        std::unique_lock lock(m_mutex);
        if (std::this_thread::get_id() != m_thread.get_id())
            m_done.wait(lock, [this] { return !m_idleRunning; });
        m_idleTask = std::move(task);
        m_quiet = quiet;
    }

    // Work the worker does on its own thread every `every` while it lives: between two tasks once it
    // is due, or while it waits for one. It is not a task: it neither counts as issued or pending nor
    // delays the idle task's quiet time. An empty function stops it; when called off the worker
    // thread this returns only after a running one has ended, so nothing it uses is still in use.
    void setPeriodicTask(std::function<void()> task, std::chrono::milliseconds every = {})
    {
        std::unique_lock lock(m_mutex);
        if (std::this_thread::get_id() != m_thread.get_id())
            m_done.wait(lock, [this] { return !m_periodicRunning; });
        m_periodicTask = std::move(task);
        m_every = every;
        m_nextPeriodic = std::chrono::steady_clock::now() + every;
        m_wake.notify_all();
    }

    // Long work the worker does in steps on its own thread whenever no task waits: `step` runs again
    // and again, each time the queue is empty, until it returns false; a task issued meanwhile runs
    // before the next step, so it waits for one step at most. Steps are not tasks: they neither
    // count as issued or pending nor delay the idle task. Setting it again (also from a step)
    // restarts the steps; an empty function stops them, and when called off the worker thread this
    // returns only after a running step has ended.
    void setBackgroundWork(std::function<bool()> step)
    {
        std::unique_lock lock(m_mutex);
        if (std::this_thread::get_id() != m_thread.get_id())
            m_done.wait(lock, [this] { return !m_backgroundRunning; });
        m_background = std::move(step);
        ++m_backgroundSet;
        m_wake.notify_all();
    }

private:
    // Runs one background step when one is set and no task waits; false when it did not.
    bool runBackgroundStep(std::unique_lock<std::mutex> &lock)
    {
        if (!m_background || m_stop || !m_queue.empty())
            return false;
        const std::function<bool()> step = m_background;
        const uint64_t set = m_backgroundSet;
        m_backgroundRunning = true;
        lock.unlock();
        bool more = false;
        try {
            more = step();
        } catch (...) {
        }
        lock.lock();
        m_backgroundRunning = false;
        // A step that set new work (or a caller that did meanwhile) keeps it; a finished one stops.
        if (!more && set == m_backgroundSet)
            m_background = {};
        m_done.notify_all();
        return true;
    }

    // Runs the periodic task when it is due.
    void runPeriodicTask(std::unique_lock<std::mutex> &lock)
    {
        if (!m_periodicTask || m_stop || std::chrono::steady_clock::now() < m_nextPeriodic)
            return;
        runUnlocked(lock, m_periodicTask, m_periodicRunning);
        m_nextPeriodic = std::chrono::steady_clock::now() + m_every;
    }

    // Runs a copy of `work` without the lock, with `running` set meanwhile; its failure is dropped
    // (work between tasks is a courtesy: the next time tries again).
    void runUnlocked(std::unique_lock<std::mutex> &lock, const std::function<void()> &work, bool &running)
    {
        const std::function<void()> copy = work;
        running = true;
        lock.unlock();
        try {
            copy();
        } catch (...) {
        }
        lock.lock();
        running = false;
        m_done.notify_all();
    }

    void enqueue(std::function<void()> task)
    {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(task));
        }
        m_wake.notify_one();
    }

    // Runs the idle task when it is due and the quiet time passes without a task; false when it did
    // not. Background steps go on during the quiet time.
    bool runIdleTask(std::unique_lock<std::mutex> &lock)
    {
        const auto interrupted = [this] { return m_stop || !m_queue.empty(); };
        if (!m_idleTask || interrupted())
            return false;
        const auto deadline = std::chrono::steady_clock::now() + m_quiet;
        for (;;) {
            if (interrupted() || !m_idleTask)
                return false;
            if (std::chrono::steady_clock::now() >= deadline)
                break;
            if (runBackgroundStep(lock))
                continue;
            m_wake.wait_until(lock, deadline, [this, &interrupted] { return interrupted() || m_background; });
        }
        runUnlocked(lock, m_idleTask, m_idleRunning);
        return true;
    }

    void loop()
    {
        std::unique_lock lock(m_mutex);
        bool idleDue = false;
        const auto ready = [this] { return m_stop || !m_queue.empty(); };
        for (;;) {
            runPeriodicTask(lock);
            if (idleDue) {
                idleDue = false;
                if (runIdleTask(lock))
                    continue;
            }
            if (runBackgroundStep(lock))
                continue;
            if (m_periodicTask) {
                if (!m_wake.wait_until(lock, m_nextPeriodic, [this, &ready] { return ready() || m_background; }))
                    continue; // the periodic task is due
            } else {
                m_wake.wait(lock, [this, &ready] { return ready() || m_periodicTask || m_background; });
            }
            if (m_queue.empty()) {
                if (m_stop)
                    return; // stopped, and every task issued has run
                continue;
            }
            const std::function<void()> task = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            task();
            lock.lock();
            if (m_pending.fetch_sub(1) == 1)
                m_done.notify_all();
            idleDue = m_queue.empty();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake; // a task was queued, or the worker is stopping
    std::condition_variable m_done; // the last pending task or the idle task has ended
    std::deque<std::function<void()>> m_queue;
    bool m_stop = false;
    std::atomic<int> m_pending{0};
    std::atomic<uint64_t> m_issued{0};
    std::function<void()> m_idleTask;
    std::chrono::milliseconds m_quiet{0};
    bool m_idleRunning = false;
    std::function<void()> m_periodicTask;
    std::chrono::milliseconds m_every{0};
    std::chrono::steady_clock::time_point m_nextPeriodic;
    bool m_periodicRunning = false;
    std::function<bool()> m_background;
    bool m_backgroundRunning = false;
    uint64_t m_backgroundSet = 0; // how many times the background work was set
    std::thread m_thread;         // last: starts once everything above is made
};
