#pragma once

#include "base/Secret.h"
#include "sync/SyncReport.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class AppDB;
class NoteHive;
class QNetworkAccessManager;
class SyncEngine;

// The window's sync of its diary with the stored WebDAV account: one run at a time, its progress and
// outcome as signals, and the automatic mode (kept per device in the setting box), which syncs at
// start, `quietMs` after the last edit, and once more before the window closes. Lives on the UI
// thread; the engine does its disk work on the diary's worker and its network work asynchronously.
class SyncRunner final : public QObject
{
    Q_OBJECT
public:
    static constexpr int quietMs = 30000;
    static constexpr int editCheckMs = 5000;

    SyncRunner(AppDB &db, QNetworkAccessManager &network, NoteHive &hive, QObject *parent = nullptr);
    ~SyncRunner() override;

    bool isRunning() const { return m_engine != nullptr; }
    bool isAutomatic() const { return m_automatic; }
    // Stores the choice; turning it on syncs now.
    void setAutomatic(bool on);
    // When the last sync of this device completed (wall-clock ms), -1 before the first.
    int64_t lastSync() const;
    // Starts a sync unless one runs; without an account, failed() says so.
    void start();
    // The same, opening an encrypted account with `passphrase` (after passphraseNeeded()); the key it
    // gives is stored as this computer's encryption key.
    void startWithPassphrase(const Secret &passphrase);
    // For closing, in the automatic mode: looks once more for edits and, with one not synced yet,
    // syncs. The future ends when the sync has ended (done or failed), at once when there is nothing
    // to sync, or after `limitMs` with the sync still running: the window closes anyway and what did
    // not go up goes with the next sync, which completes an interrupted one.
    QFuture<void> syncBeforeExit(int limitMs);

    // The setting box keys.
    static QString automaticKey() { return QStringLiteral("syncAutomatic"); }
    static QString lastSyncKey() { return QStringLiteral("syncLastTime"); }

Q_SIGNALS:
    void runningChanged(bool running);
    void progressChanged(const QString &stage, int done, int total);
    void finished(const SyncReport &report);
    void failed(const QString &message);
    // The account is encrypted and this computer's key does not open it (after failed()).
    void passphraseNeeded();

private:
    void checkForEdits();
    // The diary connection's total_changes(), read on its worker.
    QFuture<int64_t> totalChanges();

    AppDB *m_db;
    QNetworkAccessManager *m_network;
    NoteHive *m_hive;
    std::unique_ptr<SyncEngine> m_engine;
    bool m_automatic = false;
    int64_t m_seenChanges = -1; // the connection's total_changes() when last looked
    bool m_edited = false;      // an edit since the last sync began
    QTimer m_editCheck;
    QTimer m_quiet;
};
