/*
 * Runs the diary's sync one at a time and decides when. In automatic mode a repeating timer polls
 * the connection's change count; a change seen outside a sync restarts a single-shot quiet timer
 * whose timeout calls start(), so a run of edits leads to one sync after the quiet interval. Each
 * run builds a SyncEngine, forwards its progress, stores the finish time as the last sync and
 * clears the change baseline. syncBeforeExit lets a last sync run, bounded by a time limit.
 */
#include "sync/SyncRunner.h"

#include "base/Errors.h"
#include "prefs/Box.h"
#include "prefs/NoteHive.h"
#include "store/AppDB.h"
#include "sync/SyncEngine.h"

#include <QLoggingCategory>
#include <QPromise>

SyncRunner::SyncRunner(AppDB &db, QNetworkAccessManager &network, NoteHive &hive, QObject *parent)
    : QObject(parent), m_db(&db), m_network(&network), m_hive(&hive)
{
    // An unreadable setting leaves automatic sync off instead of failing construction.
    try {
        m_automatic = hive.getSettingBox().getBool(automaticKey(), false);
    } catch (const std::exception &) {
        m_automatic = false;
    }
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(quietMs);
    connect(&m_quiet, &QTimer::timeout, this, &SyncRunner::start);
    m_editCheck.setInterval(editCheckMs);
    connect(&m_editCheck, &QTimer::timeout, this, &SyncRunner::checkForEdits);
    if (m_automatic) {
        m_editCheck.start();
        // Queued to the event loop, so the first sync starts after construction returns and
        // connections made meanwhile receive its signals.
        QTimer::singleShot(0, this, &SyncRunner::start);
    }
}

SyncRunner::~SyncRunner() = default;

void SyncRunner::setAutomatic(bool on)
{
    if (on == m_automatic)
        return;
    m_automatic = on;
    m_hive->getSettingBox().put(automaticKey(), BoxValue::boolean(on));
    if (!on) {
        m_editCheck.stop();
        m_quiet.stop();
        return;
    }
    m_editCheck.start();
    start();
}

int64_t SyncRunner::lastSync() const
{
    try {
        // -1 when no sync has finished or the setting cannot be read.
        return m_hive->getSettingBox().getInt(lastSyncKey(), -1);
    } catch (const std::exception &) {
        return -1;
    }
}

// Every write of the window goes through the diary's one connection, whose total_changes() only
// grows: a new value means an edit. The sync's own writes are counted out when it ends.
QFuture<int64_t> SyncRunner::totalChanges()
{
    return m_db->worker().run([db = m_db] {
        Statement st = db->getDB().prepare(QStringLiteral("SELECT total_changes()"));
        st.step();
        return st.intAt(0);
    });
}

void SyncRunner::checkForEdits()
{
    totalChanges()
        .then(this,
              [this](int64_t changes) {
                  // A negative baseline means none is set yet, so the first look only records the
                  // count; while a sync runs, neither the flag nor the baseline moves, so its own
                  // writes are not taken for edits.
                  if (m_seenChanges >= 0 && changes != m_seenChanges && !isRunning()) {
                      m_edited = true;
                      m_quiet.start();
                  }
                  if (!isRunning())
                      m_seenChanges = changes;
              })
        .onFailed(this, [](const std::exception &) {});
}

void SyncRunner::start()
{
    startWithPassphrase({});
}

void SyncRunner::startWithPassphrase(const Secret &passphrase)
{
    // A call during a run is ignored, a passphrase given with it included.
    if (isRunning())
        return;
    m_quiet.stop();
    const std::optional<WebDavInfo> info = m_hive->getWebDav();
    if (!info || info->url.isEmpty() || info->username.isEmpty()) {
        Q_EMIT failed(QStringLiteral("同步需要 WebDAV 账号：请先在 Webdav 卡片登录。"));
        return;
    }
    m_engine = SyncEngine::forDiary(*m_db, *m_network, *m_hive, *info, passphrase);
    // Cleared at the start: checkForEdits flags nothing while the run lasts.
    m_edited = false;
    Q_EMIT runningChanged(true);
    m_engine->run([this](const QString &stage, int done, int total) { Q_EMIT progressChanged(stage, done, total); })
        .then(this,
              [this](const SyncReport &report) {
                  m_hive->getSettingBox().put(lastSyncKey(), BoxValue::integer(report.finishedAt));
                  m_engine.reset();
                  m_seenChanges = -1; // the next look takes the sync's writes as seen
                  checkForEdits();
                  Q_EMIT runningChanged(false);
                  Q_EMIT finished(report);
              })
        .onFailed(this, [this](const std::exception &e) {
            m_engine.reset();
            Q_EMIT runningChanged(false);
            Q_EMIT failed(SyncEngine::describe(e));
            // Sent after failed(), so listeners already have the message when asked for a
            // passphrase.
            if (SyncEngine::needsPassphrase(e))
                Q_EMIT passphraseNeeded();
        });
}

QFuture<void> SyncRunner::syncBeforeExit(int limitMs)
{
    // Shared so the lambdas below keep the promise alive; `done` finishes it only once, whichever
    // of the time limit, the sync's end or an early return comes first.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    const auto done = [promise] {
        if (!promise->future().isFinished())
            promise->finish();
    };
    if (!m_automatic) {
        done();
        return future;
    }
    QTimer::singleShot(limitMs, this, done);
    const auto awaitSync = [this, done] {
        if (!isRunning())
            return done();
        // start() has already emitted true before this connection is made, so its first emission
        // is the end of the run, after which it is dropped.
        connect(
            this, &SyncRunner::runningChanged, this,
            [done](bool running) {
                if (!running)
                    done();
            },
            Qt::SingleShotConnection);
    };
    if (isRunning()) {
        awaitSync();
        return future;
    }
    // An edit made since the last look (the look runs every few seconds) counts too.
    totalChanges()
        .then(this,
              [this, awaitSync](int64_t changes) {
                  // A sync starts when an edit is flagged, waits on the quiet timer, has no
                  // baseline yet (as just after a sync) or the count moved since the last look.
                  if (m_edited || m_quiet.isActive() || m_seenChanges < 0 || changes != m_seenChanges)
                      start();
                  awaitSync();
              })
        .onFailed(this, [done](const std::exception &) { done(); });
    return future;
}
