#pragma once

#include "base/OpenMode.h"

#include <QtGlobal>

#include <memory>

class AppDB;
class AutoBackup;
class BackupJobRunner;
class CategoryDao;
class NoteDao;
class NoteHive;
class QNetworkAccessManager;

// What one running Orvalen holds: the store (the database and its two data access objects), the
// preference boxes, the one network manager and the backup job runner. `main` makes it for the window or for a command
// and hands its parts to pages and commands through their constructors; nothing else looks them up. Made and used on
// the UI thread (the network manager answers in its event loop).
class AppContext final
{
public:
    // Needs a QCoreApplication. Opens nothing yet.
    AppContext();
    // shutdown().
    ~AppContext();
    Q_DISABLE_COPY_MOVE(AppContext)

    // Finishes a restore that a crash interrupted, then opens the preference store, the database and
    // the boxes, each step waiting for the one before on the calling thread (the storage work is small
    // and happens once, before anything is shown). Read-only opens the database and the boxes as one
    // more reader beside a running copy: no lock is taken and nothing is written. Fails with a
    // StartupError naming the step, the path and the reason (see CoreStartup).
    void open(OpenMode mode = OpenMode::ReadWrite);
    // Closes in order: the database worker finishes its queued statements and the database closes,
    // then the boxes are closed (flushed) and their locks released. Does nothing the second time.
    // Running jobs are the window's to refuse, or to cancel and wait for (jobs().idle()), before it
    // gets here.
    void shutdown();

    AppDB &db();
    NoteDao &notes();
    CategoryDao &categories();
    NoteHive &hive();
    QNetworkAccessManager &network();
    // Runs one backup or restore job at a time; its jobs use the store of this context.
    BackupJobRunner &jobs();
    // The automatic backups of this diary, made on first use over the open store (after open()).
    AutoBackup &autoBackup();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
