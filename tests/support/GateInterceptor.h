#pragma once

#include "backup/BaseInterceptor.h"

#include <QSemaphore>

// A chain stage that holds its chain until the test releases the gate, so a test can act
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
        m_gate->acquire();
        return {};
    }
    QString name() const override { return QStringLiteral("GateInterceptor"); }
    JobActivity activity() const override { return m_activity; }

private:
    QSemaphore *m_gate;
    JobActivity m_activity;
};
