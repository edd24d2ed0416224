#pragma once

#include "backup/AssetItem.h"
#include "backup/InterceptorResp.h"

#include <QString>

#include <functional>

// One stage of a backup or restore chain. A chain runs its stages one after another on the
// backup worker thread; each finishes its file, archive and database work before it returns.
class BaseInterceptor
{
public:
    // Reports how far the stage has come, from 0 to 1.
    using Progress = std::function<void(double fraction)>;

    virtual ~BaseInterceptor() = default;

    // Does the stage's step for `item`. Fails only by throwing (BackupError and the storage errors).
    virtual InterceptorResp process(const AssetItem &item, const Progress &progress) = 0;
    // The class name, for diagnostic lines.
    virtual QString name() const = 0;
    // The stage's share of a chain's progress bar, relative to the other stages.
    virtual int weight() const { return 1; }
};
