#pragma once

#include "backup/BaseInterceptor.h"

#include <QSemaphore>

// A chain stage that holds its chain until the test releases the gate, so a test can act
// while a backup or restore is running.
class GateInterceptor final : public BaseInterceptor
{
public:
    explicit GateInterceptor(QSemaphore *gate) : m_gate(gate) {}
    InterceptorResp process(const AssetItem &, const Progress &) override
    {
        m_gate->acquire();
        return {};
    }
    QString name() const override { return QStringLiteral("GateInterceptor"); }

private:
    QSemaphore *m_gate;
};
