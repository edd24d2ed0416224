#pragma once

#include "store/DiaryTables.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class BackupJobRunner;
class LocalManager;
class NoteHive;
class QNetworkAccessManager;
class WebdavManager;

// Backups that run themselves ("自动备份"): daily or weekly, into a local folder and/or the WebDAV
// account, with the chains of LocalManager and WebdavManager (the same archives as a backup made by
// hand, encrypted with the stored key when encryption is on). A run starts at start-up when the last
// automatic backup is older than the period, or one was left unfinished, and before exit when the
// diary changed since the last one. Each run then rotates the archives it made itself
// (BackupRotation); it remembers their names and sizes in the setting box and never deletes a file
// that is not one of them, or that changed size since. Settings and state are this computer's own.
// Made and used on the UI thread; the runs are chains of futures and never block it.
class AutoBackup final : public QObject
{
    Q_OBJECT
public:
    enum class Period { Off = 0, Daily = 1, Weekly = 2 };
    struct Settings
    {
        Period period = Period::Off;
        QString folder;      // a local folder, empty for none
        bool webdav = false; // to the stored WebDAV account
        bool isOn() const { return period != Period::Off && (!folder.isEmpty() || webdav); }
    };
    // How the last run ended.
    struct Outcome
    {
        int64_t timeMs = 0; // when it started
        bool ok = false;
        QString where;   // "本地文件夹", "WebDAV", or both
        QString message; // "备份成功", or the reasons of the failure
    };
    // An archive the automatic backup made: its name and size, and where it lies (a local folder, or
    // webdavPlace() for the WebDAV account's folder).
    struct Made
    {
        QString name;
        qint64 size = -1;
        QString place;
    };

    AutoBackup(BackupJobRunner &jobs, DiaryTables tables, NoteHive &hive, QNetworkAccessManager &network,
               QObject *parent = nullptr);
    ~AutoBackup() override;
    Q_DISABLE_COPY_MOVE(AutoBackup)

    static Settings settings(NoteHive &hive);
    static void putSettings(NoteHive &hive, const Settings &settings);
    static std::optional<Outcome> lastOutcome(NoteHive &hive);
    static QList<Made> made(NoteHive &hive);
    static QString webdavPlace() { return QStringLiteral("webdav:"); }
    static QString periodText(Period period);
    // The text of the last run for the card and `info`: "2024-05-01 08:30 · 本地文件夹 · 备份成功".
    static QString describe(const Outcome &outcome);

    // On, and the last successful run older than the period, or a run left unfinished.
    bool isDue() const;
    bool isRunning() const { return m_run != nullptr; }

    // A run when due; the future finishes when the run has (at once when nothing is due).
    QFuture<void> runIfDue();
    // Before exit: the running run, or a run when the diary changed since the last successful one (the
    // check reads the tables on the database worker), waited for at most `boundMs`. Past the bound the
    // job is cancelled and the future finishes; the run counts as unfinished and runs again at the next
    // start. A failure before exit is stored, not told (the window is going): the next start tells it.
    QFuture<void> beforeExit(int boundMs = exitBoundMs);

    static constexpr int exitBoundMs = 5000;
    // The failure shown when the key would have to be asked for.
    static QString needsPassphraseText() { return QStringLiteral("需要加密密码"); }

signals:
    // A run ended (also when it failed); the outcome is stored already.
    void finished(const AutoBackup::Outcome &outcome);
    // A run failed: the sentence to show once. The next start retries.
    void failed(const QString &message);

private:
    struct Run;
    enum class Reason { Due, Exit };
    QFuture<void> start(Reason reason);
    void checkChanged(const std::shared_ptr<Run> &run);
    void begin(const std::shared_ptr<Run> &run);
    void toLocal(const std::shared_ptr<Run> &run);
    void toWebdav(const std::shared_ptr<Run> &run);
    void rotateLocal(const std::shared_ptr<Run> &run, const QString &folder);
    void rotateWebdav(const std::shared_ptr<Run> &run, const QStringList &doomed);
    void end(const std::shared_ptr<Run> &run);
    void remember(const Made &made);

    BackupJobRunner &m_jobs;
    DiaryTables m_tables;
    NoteHive &m_hive;
    LocalManager *m_local;
    WebdavManager *m_webdav;
    std::shared_ptr<Run> m_run;
};

Q_DECLARE_METATYPE(AutoBackup::Outcome)
