#pragma once

#include "backup/AssetItem.h"
#include "backup/InterceptorResp.h"

#include <QString>

#include <functional>

// What a running chain is doing, as the person waiting for it would name it.
enum class JobActivity { None, Backup, Restore, Upload, Download };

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
    // What the stage does: a chain with a Restore stage is a restore as a whole, and the transfer
    // stages name themselves while they run.
    virtual JobActivity activity() const { return JobActivity::Backup; }
    // True when the stage may stop half way through on a cancel: it only writes into work folders or
    // into files that are committed at its end, and reports progress from plain code (never from
    // inside an event loop). Other stages run to their end; the chain stops before the next one.
    virtual bool stopsHalfWay() const { return false; }
};
