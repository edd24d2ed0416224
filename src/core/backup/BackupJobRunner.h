#pragma once

#include "backup/AssetItem.h"
#include "backup/BaseInterceptor.h"
#include "backup/InterceptorResp.h"

#include <QFuture>
#include <QObject>
#include <QPromise>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// Runs backup and restore jobs: one job at a time, each a list of stages over one AssetItem,
// started one after the other. Made and used on the UI thread (the application context owns it);
// the job is a chain of futures continued on that thread, so nothing here blocks it or runs an
// event loop of its own. File stages run on the file pool (QThreadPool::globalInstance()); the
// transfer and confirm stages answer on this thread.
class BackupJobRunner final : public QObject
{
    Q_OBJECT
public:
    using Stages = std::vector<std::shared_ptr<BaseInterceptor>>;
    using Prepare = std::function<void(AssetItem &item)>;

    explicit BackupJobRunner(QObject *parent = nullptr);
    // A job still running is abandoned: its future is cancelled. Wait for idle() first.
    ~BackupJobRunner() override;
    Q_DISABLE_COPY_MOVE(BackupJobRunner)

    // Runs `prepare` (filling in paths, emptying work folders) on the file pool and then the stages
    // in order. The future reports progress from 0 to 1000 and yields a fresh InterceptorResp when
    // the last stage has finished (a later stage's word on a key wins); it fails with the first
    // stage's exception, and at once with BackupError (Busy) while another job runs. Whatever the
    // job put in its work folders (the item's backupPath and unzipPath, and a downloaded archive in
    // the restore folder) is removed before the future finishes, after success and failure alike,
    // and isRunning() is false by the time continuations of the future run.
    QFuture<InterceptorResp> run(AssetItem item, Stages stages, Prepare prepare = {});

    // True while a job runs. Safe from any thread.
    bool isRunning() const { return m_running.load(); }
    // What the running job is doing now (None when no job runs). Safe from any thread.
    JobActivity activity() const;
    // Asks the running job to stop: a stage that may stop half way stops at its next progress
    // report, a WebDAV transfer is aborted (the transfer stages poll isCancelRequested()), any other
    // stage runs to its end, and no later stage starts. The job's future then fails with the
    // stage's error or BackupError (Cancelled), and its work folders are emptied as after any
    // failure. A restore whose tables are being replaced therefore ends with the whole new diary,
    // never a mix. Does nothing when no job runs. Safe from any thread.
    void cancel();
    bool isCancelRequested() const { return m_cancelled.load(); }

    // Finishes once no job runs (at once when none does). An ordered shutdown cancels, then waits
    // for this future (in an event loop of the application's: the job's continuations run on this
    // object's thread).
    QFuture<void> idle();

private:
    struct Job;
    void startStage(const std::shared_ptr<Job> &job, std::size_t index);
    void finish(const std::shared_ptr<Job> &job, std::exception_ptr error);

    std::atomic<bool> m_running{false};
    std::atomic<bool> m_cancelled{false};
    std::atomic<JobActivity> m_activity{JobActivity::None};
    std::vector<std::shared_ptr<QPromise<void>>> m_idleWaiters;
};
