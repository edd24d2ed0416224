/*
 * Runs one backup or restore job at a time on a pool with a single thread. run() claims a
 * process-wide running flag, packs the item, stages and prepare step into a shared Job, and hands
 * it to the pool. The pool task runs prepare and then each stage in order, removes the work
 * copies, clears the flag and settles the promise with the result or the exception. The atomics
 * are shared between that worker and any thread calling isRunning, activity, cancel or
 * isCancelRequested. Cancelling only sets a flag, which the worker checks before each stage and,
 * for stages that stop half way, at each progress report.
 */
#include "backup/InterceptorChain.h"

#include "backup/BackupError.h"
#include "paths/AppPath.h"
#include "paths/PrivateDir.h"

#include <QDebug>
#include <QDir>
#include <QPromise>
#include <QThreadPool>

#include <atomic>
#include <exception>

namespace {

std::atomic<bool> g_running{false};
std::atomic<bool> g_cancelled{false};
std::atomic<JobActivity> g_activity{JobActivity::None};

QThreadPool &pool()
{
    static QThreadPool p;
    p.setMaxThreadCount(1);
    return p;
}

struct Job
{
    AssetItem item;
    InterceptorChain::Stages stages;
    InterceptorChain::Prepare prepare;
    QPromise<InterceptorResp> promise;
};

void throwIfCancelled()
{
    if (g_cancelled.load())
        throw BackupError(BackupError::Kind::Cancelled, QStringLiteral("the job was cancelled"));
}

// Runs the stages; the result holds what each stage told (a later stage's word on a key wins).
InterceptorResp runJob(Job &job)
{
    // Only data is filled in from the stages; code stays 0.
    InterceptorResp result;
    int totalWeight = 0;
    bool restores = false;
    for (const auto &s : job.stages) {
        totalWeight += s->weight();
        restores = restores || s->activity() == JobActivity::Restore;
    }
    // A chain with any Restore stage counts as a restore as a whole; otherwise it counts as a
    // backup.
    const JobActivity whole = restores ? JobActivity::Restore : JobActivity::Backup;
    g_activity.store(whole);
    int doneWeight = 0;
    if (job.prepare)
        job.prepare(job.item);
    for (const auto &stage : job.stages) {
        // Checked before every stage, so after cancel() no later stage starts.
        throwIfCancelled();
        qInfo().noquote() << "element = " + stage->name();
        const JobActivity own = stage->activity();
        // Upload and Download stages show their own activity while they run; every other stage
        // shows the chain's overall activity.
        g_activity.store(own == JobActivity::Upload || own == JobActivity::Download ? own : whole);
        const int before = doneWeight;
        const int weight = stage->weight();
        const bool stopsHalfWay = stage->stopsHalfWay();
        const InterceptorResp told =
            stage->process(job.item, [&job, before, weight, totalWeight, stopsHalfWay](double fraction) {
                if (stopsHalfWay)
                    throwIfCancelled();
                // Fractions outside 0..1 are clamped. Progress is weighted by stage: with weights
                // 1 and 3, the second stage at 0.5 gives 1000*(1+3*0.5)/4 = 625. qMax keeps a zero
                // total weight from dividing by zero.
                const double f = qBound(0.0, fraction, 1.0);
                job.promise.setProgressValue(int(1000.0 * (before + weight * f) / qMax(1, totalWeight)));
            });
        result.data.insert(told.data);
        doneWeight += weight;
        // After each stage, progress jumps to that stage's full share, whatever the stage last
        // reported.
        job.promise.setProgressValue(int(1000.0 * doneWeight / qMax(1, totalWeight)));
    }
    return result;
}

// The copies of the diary that a job made in the work folders go when the job ends, whether it
// succeeded or not. A failure here is logged: the job's own outcome stands.
void removeWorkCopies(const AssetItem &item)
{
    QStringList paths{item.backupInfo.backupPath, item.unzipPath};
    const QString restoreDir = QDir::cleanPath(AppPath::getTempDir() + QStringLiteral("/restore"));
    // The trailing slash limits the match to files inside the restore folder. The folder itself,
    // or a sibling such as "restore2", does not match.
    if (QDir::cleanPath(item.localPath).startsWith(restoreDir + QLatin1Char('/')))
        paths.append(item.localPath); // a downloaded archive
    for (const QString &path : std::as_const(paths)) {
        // Paths that a chain never filled in, such as unzipPath during a backup, are skipped.
        if (path.isEmpty())
            continue;
        try {
            PrivateDir::removeTree(path);
        } catch (const OrvalenError &e) {
            qWarning().noquote() << "work_cleanup_failed = " + e.message();
        }
    }
}

} // namespace

bool InterceptorChain::isRunning()
{
    return g_running.load();
}

JobActivity InterceptorChain::activity()
{
    return g_running.load() ? g_activity.load() : JobActivity::None;
}

void InterceptorChain::cancel()
{
    if (g_running.load())
        g_cancelled.store(true);
}

bool InterceptorChain::isCancelRequested()
{
    return g_cancelled.load();
}

QFuture<InterceptorResp> InterceptorChain::run(AssetItem item, Stages stages, Prepare prepare)
{
    // exchange reads and sets the flag in one step, so of two racing callers only one can start a
    // job. The other gets a future that has already failed.
    if (g_running.exchange(true))
        return QtFuture::makeExceptionalFuture<InterceptorResp>(
            BackupError(BackupError::Kind::Busy, QStringLiteral("another backup or restore is running")));

    // A cancel request left over from an earlier job must not stop this one.
    g_cancelled.store(false);
    g_activity.store(JobActivity::Backup);
    auto job = std::make_shared<Job>();
    job->item = std::move(item);
    job->stages = std::move(stages);
    job->prepare = std::move(prepare);
    QFuture<InterceptorResp> future = job->promise.future();
    job->promise.setProgressRange(0, 1000);
    job->promise.start();
    pool().start([job] {
        try {
            const InterceptorResp result = runJob(*job);
            removeWorkCopies(job->item);
            // The flag is cleared before the promise receives its result, so code reacting to the
            // future already finds no chain running.
            g_running.store(false);
            job->promise.addResult(result);
        } catch (const QException &e) {
            removeWorkCopies(job->item);
            g_running.store(false);
            job->promise.setException(e);
        } catch (...) {
            removeWorkCopies(job->item);
            g_running.store(false);
            job->promise.setException(std::current_exception());
        }
        job->promise.finish();
    });
    return future;
}
