#pragma once

#include "backup/BaseInterceptor.h"

#include <QSemaphore>

#include <atomic>

// A job stage that holds its job (on the file pool) until the test releases the gate, so a test can act
// while a backup or restore is running. It can stand in for a transfer stage by naming its activity.
class GateInterceptor final : public BaseInterceptor
{
public:
    explicit GateInterceptor(QSemaphore *gate, JobActivity activity = JobActivity::Backup)
        : m_gate(gate), m_activity(activity)
    {
    }
    InterceptorResp process(const AssetItem &, const Progress &) override
    {
        m_holding.store(true);
        m_gate->acquire();
        m_holding.store(false);
        return {};
    }
    // True while the stage holds its job at the gate.
    bool isHolding() const { return m_holding.load(); }
    QString name() const override { return QStringLiteral("GateInterceptor"); }
    JobActivity activity() const override { return m_activity; }

private:
    QSemaphore *m_gate;
    JobActivity m_activity;
    std::atomic<bool> m_holding{false};
};
