#pragma once

#include "backup/AssetItem.h"
#include "backup/InterceptorResp.h"

#include <QFuture>
#include <QString>

#include <functional>

class QObject;

// What a running backup job is doing, as the person waiting for it would name it.
enum class JobActivity { None, Backup, Restore, Upload, Download };

// One stage of a backup or restore job. The job starts its stages one after another on the thread
// of the runner (the UI thread); a file stage does its file, archive and database work on the file
// pool (QThreadPool::globalInstance()), a transfer stage talks to the server from the runner's
// thread through futures, and neither blocks that thread.
class BaseInterceptor
{
public:
    // Reports how far the stage has come, from 0 to 1.
    using Progress = std::function<void(double fraction)>;

    virtual ~BaseInterceptor() = default;

    // Starts the stage for `item` on the runner's thread; `context` lives on that thread and is what
    // continuations of the stage's own futures run on. The future finishes when the stage has, and
    // fails only with an exception (BackupError, WebDavError and the storage errors). The default
    // runs process() on the file pool.
    virtual QFuture<InterceptorResp> start(const AssetItem &item, const Progress &progress, QObject *context);
    // The file work of a stage that runs on the file pool: it finishes before it returns and fails
    // only by throwing. Nothing by default.
    virtual InterceptorResp process(const AssetItem &item, const Progress &progress);
    // The class name, for diagnostic lines.
    virtual QString name() const = 0;
    // The stage's share of a job's progress bar, relative to the other stages.
    virtual int weight() const { return 1; }
    // What the stage does: a job with a Restore stage is a restore as a whole, and the transfer
    // stages name themselves while they run.
    virtual JobActivity activity() const { return JobActivity::Backup; }
    // True when the stage may stop half way through on a cancel: it only writes into work folders or
    // into files that are committed at its end, and reports progress from its file work on the pool.
    // Other stages run to their end (a transfer stage is aborted by its own cancel check); the job
    // stops before the next one.
    virtual bool stopsHalfWay() const { return false; }
};
