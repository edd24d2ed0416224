#pragma once

#include "store/AppDB.h"

#include <QFuture>
#include <QSemaphore>

// Holds the database worker of `db` until released, so requests made meanwhile wait behind it.
class WorkerHold final
{
public:
    explicit WorkerHold(AppDB &db)
    {
        m_done = db.worker().run([this] { m_gate.acquire(); });
    }
    ~WorkerHold() { release(); }
    WorkerHold(const WorkerHold &) = delete;
    WorkerHold &operator=(const WorkerHold &) = delete;

    void release()
    {
        if (!m_released) {
            m_released = true;
            m_gate.release();
            m_done.waitForFinished();
        }
    }

private:
    QSemaphore m_gate;
    QFuture<void> m_done;
    bool m_released = false;
};
