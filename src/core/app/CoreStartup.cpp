#include "app/CoreStartup.h"

#include "backup/RestoreInterceptor.h"
#include "paths/AppPath.h"
#include "prefs/NoteHive.h"
#include "store/AppDB.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace {

void initPreferenceStore()
{
    const QString docs = AppPath::getDocumentDir();
    if (docs.isEmpty())
        throw StartupError(QStringLiteral("Initialising the preference store"), QStringLiteral("(none)"),
                           QStringLiteral("the platform has no documents folder"));
    if (!QDir().mkpath(docs) || !QFileInfo(docs).isWritable())
        throw StartupError(QStringLiteral("Initialising the preference store"), docs,
                           QStringLiteral("the folder cannot be created or is not writable"));
    NoteHive::instance().init(docs);
}

// A restore interrupted by a crash is finished or undone before anything reads the diary.
void finishInterruptedRestore()
{
    try {
        RestoreInterceptor::recoverAtStartup();
    } catch (const OrvalenError &e) {
        throw StartupError(QStringLiteral("Finishing an interrupted restore"), AppPath::getDocumentDir(), e.message());
    }
}

void openBoxes()
{
    try {
        NoteHive::instance().open();
    } catch (const OrvalenError &e) {
        throw StartupError(QStringLiteral("Opening the preference boxes"), NoteHive::instance().boxDir(),
                           e.message());
    }
}

} // namespace

QFuture<void> CoreStartup::start()
{
    try {
        finishInterruptedRestore();
        initPreferenceStore();
    } catch (const StartupError &e) {
        return QtFuture::makeExceptionalFuture<void>(e);
    }
    const QString dbDir = AppPath::getDatabaseDir();
    return AppDB::instance()
        .open(dbDir)
        .onFailed([dbDir](const std::exception &e) -> void {
            throw StartupError(QStringLiteral("Opening the database"), QDir(dbDir).filePath(QStringLiteral("note.db")),
                               errorMessage(e));
        })
        .then(QCoreApplication::instance(), [] { openBoxes(); });
}

void CoreStartup::startBlocking()
{
    finishInterruptedRestore();
    initPreferenceStore();
    const QString dbDir = AppPath::getDatabaseDir();
    try {
        AppDB::instance().open(dbDir).waitForFinished(); // rethrows the worker's error
    } catch (const std::exception &e) {
        throw StartupError(QStringLiteral("Opening the database"), QDir(dbDir).filePath(QStringLiteral("note.db")),
                           errorMessage(e));
    }
    openBoxes();
}
