/*
 * Holds one running diary's store, preference boxes, network manager and backup runner in one
 * private struct. It opens them through CoreStartup and closes them once.
 */
#include "app/AppContext.h"

#include "app/CoreStartup.h"
#include "backup/AutoBackup.h"
#include "backup/BackupJobRunner.h"
#include "prefs/NoteHive.h"
#include "store/AppDB.h"

#include <QNetworkAccessManager>

// Members are destroyed in reverse order, so autoBackup goes first. It is built over jobs, db,
// hive and network, and they outlive it.
struct AppContext::Private
{
    AppDB db;
    NoteHive hive;
    QNetworkAccessManager network;
    BackupJobRunner jobs;
    std::unique_ptr<AutoBackup> autoBackup;
    bool open = false;
};

AppContext::AppContext() : d(std::make_unique<Private>()) {}

AppContext::~AppContext()
{
    shutdown();
}

void AppContext::open(OpenMode mode)
{
    CoreStartup::startBlocking(d->db, d->hive, mode);
    d->open = true;
}

void AppContext::shutdown()
{
    if (!d->open)
        return;
    d->open = false;
    // The automatic backups are dropped before the store they use closes.
    d->autoBackup.reset();
    if (d->db.isOpen())
        d->db.close();
    d->hive.close();
}

AppDB &AppContext::db()
{
    return d->db;
}

NoteDao &AppContext::notes()
{
    return d->db.noteDao();
}

CategoryDao &AppContext::categories()
{
    return d->db.categoryDao();
}

NoteHive &AppContext::hive()
{
    return d->hive;
}

QNetworkAccessManager &AppContext::network()
{
    return d->network;
}

BackupJobRunner &AppContext::jobs()
{
    return d->jobs;
}

AutoBackup &AppContext::autoBackup()
{
    // Made on the first call; after shutdown has dropped it, the next call makes a new one.
    if (!d->autoBackup)
        d->autoBackup = std::make_unique<AutoBackup>(d->jobs, DiaryTables(d->db), d->hive, d->network);
    return *d->autoBackup;
}
