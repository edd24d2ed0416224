/*
 * Drives automatic backups as a chain of futures on the UI thread: start() checks the settings and
 * the archive check, checkChanged() reads the diary fingerprint, begin() marks the run pending,
 * then toLocal(), rotateLocal(), toWebdav() and rotateWebdav() each hand the shared Run to the
 * next step. Every path but an unchanged diary at exit ends in end(), which stores the outcome,
 * clears pending only on success and finishes the promise. m_run points at the current Run, so a
 * second request while one is running gets the same future. Settings and run state are JSON
 * objects kept as text in the setting box, and each change reads, edits and rewrites the whole
 * object.
 */
#include "backup/AutoBackup.h"

#include "backup/BackupError.h"
#include "backup/BackupRotation.h"
#include "backup/LocalManager.h"
#include "backup/WebDavImpl.h"
#include "backup/WebdavManager.h"
#include "backup/WebdavUploadInterceptor.h"
#include "backup/ZipInterceptor.h"
#include "base/Clock.h"
#include "prefs/Box.h"
#include "prefs/NoteHive.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// The setting box's keys: what the user chose, and what the runs left behind.
const QString kSettings = QStringLiteral("auto_backup");
// Holds lastOk, stamp, pending, outcome and made; kSettings holds period, folder and webdav.
const QString kState = QStringLiteral("auto_backup_state");

// Used both as the place name collected in Run::where and as the prefix of that place's failure
// texts.
const QString kLocal = QStringLiteral("本地文件夹");
const QString kWebdav = QStringLiteral("WebDAV");

// 86,400,000 ms; a weekly period is 7 × this = 604,800,000 ms.
constexpr int64_t kDayMs = 24LL * 60 * 60 * 1000;

// What the runs keep between starts: the last successful run and the diary's fingerprint then,
// whether a run was left unfinished, the last outcome and the archives made.
struct State
{
    // 0 means no run has ever succeeded, which isDue() treats as due.
    int64_t lastOkMs = 0;
    // The tables' fingerprint taken when the last successful run started; an exit run compares
    // against it to skip an unchanged diary.
    QString stamp;
    // Set by begin() and cleared only by a successful end(), so a crash or a run cut short leaves
    // it true and the next start is due.
    bool pending = false;
    std::optional<AutoBackup::Outcome> outcome;
    QList<AutoBackup::Made> made;
};

QJsonObject readObject(NoteHive &hive, const QString &key)
{
    // A missing key or text that is not a JSON object yields an empty object, so every field falls
    // back to its default: settings off, state all zero.
    return QJsonDocument::fromJson(hive.getSettingBox().getText(key, QString()).toUtf8()).object();
}

void writeObject(NoteHive &hive, const QString &key, const QJsonObject &object)
{
    hive.getSettingBox().put(key,
                             BoxValue::text(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact))));
}

State readState(NoteHive &hive)
{
    const QJsonObject o = readObject(hive, kState);
    State s;
    // An absent field reads as 0, i.e. never succeeded.
    s.lastOkMs = o.value(QStringLiteral("lastOk")).toInteger();
    s.stamp = o.value(QStringLiteral("stamp")).toString();
    s.pending = o.value(QStringLiteral("pending")).toBool();
    const QJsonObject last = o.value(QStringLiteral("outcome")).toObject();
    // An absent or empty outcome leaves the optional empty, so lastOutcome() reports no run.
    if (!last.isEmpty()) {
        s.outcome = AutoBackup::Outcome{
            last.value(QStringLiteral("time")).toInteger(), last.value(QStringLiteral("ok")).toBool(),
            last.value(QStringLiteral("where")).toString(), last.value(QStringLiteral("message")).toString()};
    }
    for (const QJsonValue &v : o.value(QStringLiteral("made")).toArray()) {
        const QJsonObject m = v.toObject();
        // A missing size reads as -1; neither rotation ever deletes a file recorded with -1.
        s.made.append({m.value(QStringLiteral("name")).toString(), m.value(QStringLiteral("size")).toInteger(-1),
                       m.value(QStringLiteral("place")).toString()});
    }
    return s;
}

void writeState(NoteHive &hive, const State &s)
{
    QJsonObject o;
    o.insert(QStringLiteral("lastOk"), qint64(s.lastOkMs));
    o.insert(QStringLiteral("stamp"), s.stamp);
    o.insert(QStringLiteral("pending"), s.pending);
    if (s.outcome) {
        o.insert(QStringLiteral("outcome"), QJsonObject{{QStringLiteral("time"), qint64(s.outcome->timeMs)},
                                                        {QStringLiteral("ok"), s.outcome->ok},
                                                        {QStringLiteral("where"), s.outcome->where},
                                                        {QStringLiteral("message"), s.outcome->message}});
    }
    QJsonArray made;
    for (const AutoBackup::Made &m : s.made) {
        made.append(QJsonObject{
            {QStringLiteral("name"), m.name}, {QStringLiteral("size"), m.size}, {QStringLiteral("place"), m.place}});
    }
    o.insert(QStringLiteral("made"), made);
    writeObject(hive, kState, o);
}

// The names the rotation deletes among the archives made into `place`; they are forgotten at once
// (a file that is gone, or no longer ours, is no longer kept track of).
QList<AutoBackup::Made> takeDoomed(NoteHive &hive, const QString &place)
{
    // Read, edit and write back in one go: the doomed names are dropped from the stored list
    // before any file is deleted, so a failed delete leaves an untracked file rather than a
    // tracked missing one.
    State s = readState(hive);
    QStringList names;
    for (const AutoBackup::Made &m : s.made) {
        if (m.place == place)
            names.append(m.name);
    }
    // Only names made into this place are ranked, so archives in another folder or on WebDAV do
    // not count toward this place's rotation.
    const QStringList doomed = BackupRotation::toDelete(names);
    QList<AutoBackup::Made> taken;
    // Walks backwards so takeAt() does not shift entries still to be visited; e.g. made [a, b, c]
    // with doomed {a}: i=2 keeps c, i=1 keeps b, i=0 takes a.
    for (qsizetype i = s.made.size() - 1; i >= 0; --i) {
        if (s.made[i].place == place && doomed.contains(s.made[i].name))
            taken.append(s.made.takeAt(i));
    }
    writeState(hive, s);
    return taken;
}

} // namespace

// Lives in a shared_ptr captured by every continuation, so it outlives m_run being reset or
// replaced while callbacks are pending.
struct AutoBackup::Run
{
    Reason reason = Reason::Due;
    Settings settings;
    std::shared_ptr<QPromise<void>> promise = std::make_shared<QPromise<void>>();
    int64_t startMs = 0;
    QString stamp;
    QStringList where;
    QStringList failures;
    // Set only by the beforeExit() timer; later steps check it before starting another place, and
    // end() then counts the run as failed without telling.
    bool abandoned = false; // past the bound before exit
    bool promised = false;  // the promise is finished

    void finishPromise()
    {
        // std::exchange returns the old flag, so the timer, end() and the destructor may all call
        // this and the promise is finished once.
        if (std::exchange(promised, true))
            return;
        promise->finish();
    }
};

AutoBackup::AutoBackup(BackupJobRunner &jobs, DiaryTables tables, NoteHive &hive, QNetworkAccessManager &network,
                       QObject *parent)
    : QObject(parent), m_jobs(jobs), m_tables(tables), m_hive(hive), m_local(new LocalManager(jobs, tables, this)),
      m_webdav(new WebdavManager(WebDavImpl(network), jobs, tables, this))
{
    // Registers Outcome so the finished() signal can carry it through queued connections.
    qRegisterMetaType<AutoBackup::Outcome>();
    // The archives are encrypted with the key stored when a run starts, as the cards' are.
    const auto key = [&hive] { return hive.getArchiveKey(); };
    m_local->setKeySource(key);
    m_webdav->setKeySource(key);
}

AutoBackup::~AutoBackup()
{
    // Finishes a pending run's promise so anything waiting on its future is released when this
    // object goes away.
    if (m_run)
        m_run->finishPromise();
}

AutoBackup::Settings AutoBackup::settings(NoteHive &hive)
{
    const QJsonObject o = readObject(hive, kSettings);
    Settings s;
    const int period = o.value(QStringLiteral("period")).toInt();
    // Any other stored value, including a missing one (0), leaves the period Off.
    if (period == int(Period::Daily) || period == int(Period::Weekly))
        s.period = Period(period);
    s.folder = o.value(QStringLiteral("folder")).toString();
    s.webdav = o.value(QStringLiteral("webdav")).toBool();
    return s;
}

void AutoBackup::putSettings(NoteHive &hive, const Settings &settings)
{
    writeObject(hive, kSettings,
                QJsonObject{{QStringLiteral("period"), int(settings.period)},
                            {QStringLiteral("folder"), settings.folder},
                            {QStringLiteral("webdav"), settings.webdav}});
}

std::optional<AutoBackup::Outcome> AutoBackup::lastOutcome(NoteHive &hive)
{
    return readState(hive).outcome;
}

QList<AutoBackup::Made> AutoBackup::made(NoteHive &hive)
{
    return readState(hive).made;
}

QString AutoBackup::periodText(Period period)
{
    switch (period) {
    case Period::Daily:
        return QStringLiteral("每天");
    case Period::Weekly:
        return QStringLiteral("每周");
    case Period::Off:
        break;
    }
    return QStringLiteral("关闭");
}

QString AutoBackup::describe(const Outcome &outcome)
{
    const QString when = QDateTime::fromMSecsSinceEpoch(outcome.timeMs).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    // With no place, e.g. the passphrase case, the text is "time · 需要加密密码" without a middle part.
    return outcome.where.isEmpty()
               ? when + QStringLiteral(" · ") + outcome.message
               : when + QStringLiteral(" · ") + outcome.where + QStringLiteral(" · ") + outcome.message;
}

bool AutoBackup::isDue() const
{
    // Settings and state are read afresh on each call, so a change in the setting box takes effect
    // at the next check.
    const Settings s = settings(m_hive);
    if (!s.isOn())
        return false;
    const State state = readState(m_hive);
    const int64_t period = s.period == Period::Weekly ? 7 * kDayMs : kDayMs;
    // Example: weekly, last success 8 days ago gives 8 × kDayMs ≥ 7 × kDayMs, so due; pending or a
    // lastOk of 0 makes it due whatever the time.
    return state.pending || state.lastOkMs <= 0 || Clock::nowMs() - state.lastOkMs >= period;
}

QFuture<void> AutoBackup::runIfDue()
{
    // A run already under way is joined, never doubled.
    if (m_run)
        return m_run->promise->future();
    if (!isDue())
        return QtFuture::makeReadyFuture();
    return start(Reason::Due);
}

QFuture<void> AutoBackup::beforeExit(int boundMs)
{
    // start() may return a ready future without creating a Run (settings off, or a passphrase
    // needed), hence the check of m_run below.
    QFuture<void> running = m_run ? m_run->promise->future() : start(Reason::Exit);
    if (running.isFinished() || !m_run)
        return running;
    // The timer keeps this very Run, so it acts on it even if m_run has since moved on.
    std::shared_ptr<Run> run = m_run;
    QTimer::singleShot(boundMs, this, [this, run] {
        // The run ended before the bound; nothing to cut.
        if (run->promised)
            return;
        // A slow disk or server does not hold the window: the job stops, and the next start runs again.
        qInfo().noquote() << "auto_backup cut short at exit";
        run->abandoned = true;
        // Cancels the running job; its failure handler then reaches end(), which sees abandoned
        // set and stores the retry message.
        m_jobs.cancel();
        run->finishPromise();
    });
    return running;
}

QFuture<void> AutoBackup::start(Reason reason)
{
    const Settings s = settings(m_hive);
    if (!s.isOn())
        return QtFuture::makeReadyFuture();
    // When getArchiveCheck() is true no run is made and no Run is created.
    if (m_hive.getArchiveCheck()) {
        // The passphrase is asked each time, and nobody is there to ask: nothing is written. The
        // start says so once; before exit the window is going.
        if (reason == Reason::Due) {
            State state = readState(m_hive);
            // The same failure already stored: its time is refreshed and finished() emitted again,
            // but failed() is not repeated.
            const bool toldBefore =
                state.outcome && !state.outcome->ok && state.outcome->message == needsPassphraseText();
            // lastOk and pending are left as they were, so the next start is due again.
            state.outcome = Outcome{Clock::nowMs(), false, QString(), needsPassphraseText()};
            writeState(m_hive, state);
            emit finished(*state.outcome);
            if (!toldBefore)
                emit failed(QStringLiteral("自动备份未进行：") + needsPassphraseText());
        }
        return QtFuture::makeReadyFuture();
    }
    auto run = std::make_shared<Run>();
    run->reason = reason;
    run->settings = s;
    // Started before the future is handed out, so callers see a running future rather than one not
    // yet started.
    run->promise->start();
    // Set before the fingerprint read, so runIfDue() or beforeExit() during that read join this
    // run.
    m_run = run;
    QFuture<void> future = run->promise->future();
    checkChanged(run);
    return future;
}

void AutoBackup::checkChanged(const std::shared_ptr<Run> &run)
{
    m_tables.fingerprint()
        .then(this,
              [this, run](const QString &stamp) {
                  run->stamp = stamp;
                  // An exit run finding the diary as it was at the last success stops here without
                  // end(): no outcome is stored and no signal is emitted.
                  if (run->reason == Reason::Exit && !run->abandoned && stamp == readState(m_hive).stamp) {
                      m_run.reset();
                      run->finishPromise();
                      return;
                  }
                  begin(run);
              })
        .onFailed(this, [this, run](const std::exception &e) {
            // begin() is never reached, so pending is not set by this run; end() records the
            // failure with the current time.
            qWarning().noquote() << "auto_backup cannot read the diary: " + errorMessage(e);
            run->failures.append(BackupError::describe(e));
            end(run);
        });
}

void AutoBackup::begin(const std::shared_ptr<Run> &run)
{
    // Set here only, so runs that fail before begin() take the time in end() instead.
    run->startMs = Clock::nowMs();
    // Until it ends well, the run counts as unfinished: a run cut short runs again at the next start.
    State state = readState(m_hive);
    state.pending = true;
    writeState(m_hive, state);
    // With no folder the run goes straight to WebDAV; toWebdav() itself ends the run when WebDAV
    // is off too.
    if (!run->settings.folder.isEmpty())
        toLocal(run);
    else
        toWebdav(run);
}

void AutoBackup::toLocal(const std::shared_ptr<Run> &run)
{
    const QString folder = run->settings.folder;
    // Appended before the abandoned check, so the outcome names the local folder even when the run
    // was cut before it.
    run->where.append(kLocal);
    if (run->abandoned) {
        end(run);
        return;
    }
    // A missing folder is a failure of this place only; WebDAV is still tried.
    if (!QFileInfo(folder).isDir()) {
        run->failures.append(kLocal + QStringLiteral("：备份文件夹不存在"));
        toWebdav(run);
        return;
    }
    AssetItem item;
    item.backupInfo.backupZipPath = LocalManager::zipPathIn(folder);
    m_local->backup(item)
        .then(this,
              [this, run, folder](const InterceptorResp &resp) {
                  // The archive path comes from the response data and its size is read from disk
                  // now, the value later compared before deleting.
                  const QFileInfo archive(resp.data.value(ZipInterceptor::archiveKey()).toString());
                  // Recorded before rotating, so the new archive takes part in the ranking it is
                  // about to undergo.
                  remember({archive.fileName(), archive.size(), folder});
                  rotateLocal(run, folder);
              })
        .onFailed(this, [this, run](const std::exception &e) {
            qWarning().noquote() << "auto_backup local failed: " + errorMessage(e);
            run->failures.append(kLocal + QStringLiteral("：") + BackupError::describe(e));
            toWebdav(run);
        });
}

void AutoBackup::rotateLocal(const std::shared_ptr<Run> &run, const QString &folder)
{
    // The bookkeeping is done on the UI thread; only the file deletions run on the thread pool,
    // after which the run continues on this object's thread.
    const QList<Made> doomed = takeDoomed(m_hive, folder);
    QtConcurrent::run([folder, doomed] {
        for (const Made &m : doomed) {
            const QFileInfo file(QDir(folder).filePath(m.name));
            // Only the very file made: a file put in its place since (another size, a link) stays.
            if (file.isFile() && !file.isSymLink() && file.size() == m.size && !QFile::remove(file.filePath()))
                qWarning().noquote() << "auto_backup cannot delete an old archive: " + m.name;
        }
    }).then(this, [this, run] { toWebdav(run); });
}

void AutoBackup::toWebdav(const std::shared_ptr<Run> &run)
{
    // Reached also after a local failure, so a WebDAV-only failure list stays separate from the
    // local one.
    if (!run->settings.webdav || run->abandoned) {
        end(run);
        return;
    }
    run->where.append(kWebdav);
    // Without a login no upload is attempted and the failure is recorded.
    if (!m_webdav->doLogin(m_hive, false)) {
        run->failures.append(kWebdav + QStringLiteral("：没有可用的 WebDAV 账号"));
        end(run);
        return;
    }
    m_webdav->backup(WebdavManager::backupItem())
        .then(this,
              [this, run](const InterceptorResp &resp) {
                  const QString remote = resp.data.value(WebdavUploadInterceptor::remoteKey()).toString();
                  // The last path segment: "/dir/x.zip" gives "x.zip".
                  const QString name = remote.section(QLatin1Char('/'), -1);
                  std::shared_ptr<WebDavClient> client = m_webdav->impl().makeClient();
                  // The listing tells the size the server holds: the rotation deletes only that file.
                  client->list(WebDavImpl::remoteFolder())
                      .then(this,
                            [this, run, client, name](const QList<WebDavEntry> &entries) {
                                // Maps file names to the sizes the server reports; folders are
                                // skipped.
                                QHash<QString, qint64> sizes;
                                for (const WebDavEntry &entry : entries) {
                                    if (!entry.isDir)
                                        sizes.insert(entry.name, entry.size);
                                }
                                // If the new archive is missing from the listing it is remembered
                                // with -1 and will never be deleted.
                                remember({name, sizes.value(name, -1), webdavPlace()});
                                QStringList doomed;
                                // takeDoomed() forgets every doomed name, so one whose server size
                                // differs is no longer tracked and stays on the server.
                                for (const Made &m : takeDoomed(m_hive, webdavPlace())) {
                                    if (sizes.contains(m.name) && sizes.value(m.name) == m.size && m.size >= 0)
                                        doomed.append(m.name);
                                }
                                rotateWebdav(run, doomed);
                            })
                      .onFailed(this, [this, run](const std::exception &e) {
                          // The archive is there; only this run's rotation waits for the next one.
                          qWarning().noquote() << "auto_backup cannot list the WebDAV folder: " + errorMessage(e);
                          // Nothing is added to failures, so the run can still end as a success;
                          // the new archive is not remembered.
                          end(run);
                      });
              })
        .onFailed(this, [this, run](const std::exception &e) {
            qWarning().noquote() << "auto_backup webdav failed: " + errorMessage(e);
            run->failures.append(kWebdav + QStringLiteral("：") + WebdavManager::describe(e));
            end(run);
        });
}

void AutoBackup::rotateWebdav(const std::shared_ptr<Run> &run, const QStringList &doomed)
{
    // Deletes one name per call and recurses on the rest, stopping early once the run is
    // abandoned.
    if (doomed.isEmpty() || run->abandoned) {
        end(run);
        return;
    }
    std::shared_ptr<WebDavClient> client = m_webdav->impl().makeClient();
    const QString name = doomed.first();
    client->remove(WebDavImpl::remoteFolder() + name)
        .then(this, [this, run, client, doomed] { rotateWebdav(run, doomed.mid(1)); })
        .onFailed(this, [this, run, client, doomed, name](const std::exception &e) {
            qWarning().noquote() << "auto_backup cannot delete an old WebDAV archive " + name + ": " + errorMessage(e);
            // A failed delete is logged and skipped; it does not count as a failure of the run.
            rotateWebdav(run, doomed.mid(1));
        });
}

void AutoBackup::remember(const Made &made)
{
    State state = readState(m_hive);
    state.made.append(made);
    writeState(m_hive, state);
}

void AutoBackup::end(const std::shared_ptr<Run> &run)
{
    // Only the current run is cleared; a run ending after another took its place leaves m_run
    // alone.
    if (m_run == run)
        m_run.reset();
    const bool ok = run->failures.isEmpty() && !run->abandoned;
    // Places are joined with "和 "; the failures of both places with "；".
    Outcome outcome{run->startMs ? run->startMs : Clock::nowMs(), ok, run->where.join(QStringLiteral("和 ")),
                    ok ? QStringLiteral("备份成功") : run->failures.join(QStringLiteral("；"))};
    // Cut short with no failure of its own: the stored message promises a retry instead of an
    // empty failure list.
    if (run->abandoned && run->failures.isEmpty())
        outcome.message = QStringLiteral("退出时未完成，下次启动时再试");
    State state = readState(m_hive);
    state.outcome = outcome;
    // On failure lastOk, stamp and pending stay as they were, and pending stays true from begin(),
    // so the next start runs again.
    if (ok) {
        state.lastOkMs = run->startMs;
        state.stamp = run->stamp;
        state.pending = false;
    }
    writeState(m_hive, state);
    emit finished(outcome);
    // A failure is told once; the next start retries. Before exit the window is going.
    if (!ok && !run->abandoned && run->reason != Reason::Exit)
        emit failed(QStringLiteral("自动备份失败：") + outcome.message);
    // Finished last, so whoever waits on the future finds the outcome already stored and the
    // signals sent.
    run->finishPromise();
}
