/*
 * Runs one job at a time as a chain of futures. run() claims the running flag, sums the stage
 * weights and runs `prepare` on the global pool. startStage() then walks the stages by index, each
 * stage's continuation on this object's thread starting the next one. Progress is the weight of
 * the finished stages plus the current stage's fraction of its own weight, scaled to 0–1000.
 * finish() ends every path: it removes the work copies on the pool, then, back on this thread,
 * clears the flags, settles the promise and releases the idle() waiters. Each continuation holds
 * the shared Job, so the Job lives until finish() is done.
 */
#include "backup/BackupJobRunner.h"

#include "backup/BackupError.h"
#include "backup/SealedArchive.h"
#include "paths/AppPath.h"
#include "paths/PrivateDir.h"

#include <QDebug>
#include <QDir>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// The error a job fails with when a cancel is seen between stages, or inside a stage that may stop
// half way.
BackupError cancelled()
{
    return BackupError(BackupError::Kind::Cancelled, QStringLiteral("the job was cancelled"));
}

// The copies of the diary that a job made in the work folders go when the job ends, whether it
// succeeded or not. A failure here is logged: the job's own outcome stands.
void removeWorkCopies(const AssetItem &item)
{
    // Either path may be empty (for example when prepare never filled it in); empty paths are
    // skipped below.
    QStringList paths{item.backupInfo.backupPath, item.unzipPath};
    const QString restoreDir = QDir::cleanPath(AppPath::getTempDir() + QStringLiteral("/restore"));
    // The trailing slash keeps a sibling folder such as ".../restore-old/x.zip" from matching, and
    // keeps the restore folder itself from being removed; only files inside it go.
    if (QDir::cleanPath(item.localPath).startsWith(restoreDir + QLatin1Char('/')))
        paths.append(item.localPath); // a downloaded archive
    // An encrypted archive also leaves SealedArchive::openedPath(), which goes with the rest.
    if (ArchiveCipher::isEncrypted(item.localPath))
        paths.append(SealedArchive::openedPath());
    for (const QString &path : std::as_const(paths)) {
        if (path.isEmpty())
            continue;
        // Each path gets its own try, so one failed removal does not stop the others.
        try {
            PrivateDir::removeTree(path);
        } catch (const OrvalenError &e) {
            qWarning().noquote() << "work_cleanup_failed = " + e.message();
        }
    }
}

// The failure a finished future carries, or null.
template <typename T> std::exception_ptr failureOf(const QFuture<T> &future)
{
    try {
        // For a finished future this returns at once, and rethrows the exception the future holds,
        // which is caught and handed back.
        QFuture<T>(future).waitForFinished();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

} // namespace

// The state of one job, shared by every continuation of its chain.
struct BackupJobRunner::Job
{
    AssetItem item;
    Stages stages;
    Prepare prepare;
    QPromise<InterceptorResp> promise;
    InterceptorResp result;
    JobActivity whole = JobActivity::Backup;
    int totalWeight = 0;
    int doneWeight = 0;
};

BackupJobRunner::BackupJobRunner(QObject *parent) : QObject(parent) {}

BackupJobRunner::~BackupJobRunner() = default;

JobActivity BackupJobRunner::activity() const
{
    // m_activity may still hold an old value; only a running job's value is reported.
    return m_running.load() ? m_activity.load() : JobActivity::None;
}

void BackupJobRunner::cancel()
{
    // A cancel with no job running is dropped, so it cannot stop the next job; run() also clears
    // the flag.
    if (m_running.load())
        m_cancelled.store(true);
}

QFuture<void> BackupJobRunner::idle()
{
    if (!m_running.load())
        return QtFuture::makeReadyFuture();
    // A started promise whose future stays unfinished until finish() finishes it.
    auto waiter = std::make_shared<QPromise<void>>();
    waiter->start();
    m_idleWaiters.push_back(waiter);
    return waiter->future();
}

QFuture<InterceptorResp> BackupJobRunner::run(AssetItem item, Stages stages, Prepare prepare)
{
    // The exchange both checks and claims the flag, so only one of two racing callers gets in; the
    // other gets a failed future and changes nothing of the running job.
    if (m_running.exchange(true))
        return QtFuture::makeExceptionalFuture<InterceptorResp>(
            BackupError(BackupError::Kind::Busy, QStringLiteral("another backup or restore is running")));

    // Clears a cancel left over from the previous job.
    m_cancelled.store(false);
    auto job = std::make_shared<Job>();
    job->item = std::move(item);
    job->stages = std::move(stages);
    job->prepare = std::move(prepare);
    bool restores = false;
    // Weights 1, 2 and 1 give a total of 4. Any stage that restores makes the whole job a restore.
    for (const auto &s : job->stages) {
        job->totalWeight += s->weight();
        restores = restores || s->activity() == JobActivity::Restore;
    }
    job->whole = restores ? JobActivity::Restore : JobActivity::Backup;
    m_activity.store(job->whole);
    QFuture<InterceptorResp> future = job->promise.future();
    job->promise.setProgressRange(0, 1000);
    job->promise.start();

    // Preparing touches the work folders: file work, on the pool.
    QtConcurrent::run(QThreadPool::globalInstance(), [job] {
        if (job->prepare)
            job->prepare(job->item);
    }).then(this, [this, job](QFuture<void> prepared) {
        // A failed prepare starts no stage, but finish() still removes the work copies.
        if (std::exception_ptr error = failureOf(prepared))
            finish(job, error);
        else
            startStage(job, 0);
    });
    return future;
}

void BackupJobRunner::startStage(const std::shared_ptr<Job> &job, std::size_t index)
{
    // All stages are done: the job succeeds with the merged result.
    if (index == job->stages.size())
        return finish(job, nullptr);
    if (m_cancelled.load())
        return finish(job, std::make_exception_ptr(cancelled()));

    const std::shared_ptr<BaseInterceptor> &stage = job->stages[index];
    qInfo().noquote() << "element = " + stage->name();
    const JobActivity own = stage->activity();
    // Upload and Download stages show their own activity while they run; every other stage shows
    // the whole job's.
    m_activity.store(own == JobActivity::Upload || own == JobActivity::Download ? own : job->whole);
    const int before = job->doneWeight;
    const int weight = stage->weight();
    // At least 1, so a job whose weights sum to 0 (or has no stages) does not divide by zero.
    const int total = qMax(1, job->totalWeight);
    const bool stopsHalfWay = stage->stopsHalfWay();
    // Called where the stage works (the pool or this thread); the promise takes progress from any thread.
    QPromise<InterceptorResp> *promise = &job->promise;
    const std::atomic<bool> *cancelFlag = &m_cancelled;
    const BaseInterceptor::Progress progress = [promise, cancelFlag, before, weight, total,
                                                stopsHalfWay](double fraction) {
        // Throwing from here ends a stage's process() on the pool, which fails its future. Only
        // stages that may stop half way are stopped this way.
        if (stopsHalfWay && cancelFlag->load())
            throw cancelled();
        const double f = qBound(0.0, fraction, 1.0);
        // With the stages done so far weighing 1, this stage weighing 2, a total of 4 and a
        // fraction of 0.5, the value is 1000 × (1 + 1) / 4 = 500.
        promise->setProgressValue(int(1000.0 * (before + weight * f) / total));
    };

    QFuture<InterceptorResp> running;
    try {
        // start() may throw before it returns a future; that is turned into a failure so finish()
        // still runs.
        running = stage->start(job->item, progress, this);
    } catch (...) {
        return finish(job, std::current_exception());
    }
    running.then(this, [this, job, index, weight, total](QFuture<InterceptorResp> done) {
        if (std::exception_ptr error = failureOf(done))
            return finish(job, error);
        // A stage whose future carries no result adds nothing.
        if (done.resultCount() > 0)
            job->result.data.insert(done.result().data);
        job->doneWeight += weight;
        // After the first stage of the 1, 2, 1 example, 1000 × 1 / 4 = 250.
        job->promise.setProgressValue(int(1000.0 * job->doneWeight / total));
        startStage(job, index + 1);
    });
}

void BackupJobRunner::finish(const std::shared_ptr<Job> &job, std::exception_ptr error)
{
    QtConcurrent::run(QThreadPool::globalInstance(), [item = job->item] {
        removeWorkCopies(item);
    }).then(this, [this, job, error](QFuture<void>) {
        // The flags are cleared before the promise settles, so code continuing from the job's
        // future already sees no job running and can start another.
        m_running.store(false);
        m_activity.store(JobActivity::None);
        if (error)
            job->promise.setException(error);
        else
            job->promise.addResult(job->result);
        job->promise.finish();
        // The list is taken out before the waiters are finished, so a waiter added while they
        // finish goes to the fresh list.
        const auto waiters = std::exchange(m_idleWaiters, {});
        for (const auto &waiter : waiters)
            waiter->finish();
    });
}
