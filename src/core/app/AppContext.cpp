#include "app/AppContext.h"

#include "app/CoreStartup.h"
#include "backup/BackupJobRunner.h"
#include "prefs/NoteHive.h"
#include "store/AppDB.h"

#include <QNetworkAccessManager>

struct AppContext::Private
{
    AppDB db;
    NoteHive hive;
    QNetworkAccessManager network;
    BackupJobRunner jobs;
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
