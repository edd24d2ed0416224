#include "app/CoreStartup.h"

#include "backup/RestoreInterceptor.h"
#include "exchange/NoteImport.h"
#include "paths/AppPath.h"
#include "paths/PrivateDir.h"
#include "prefs/BoxLock.h"
#include "prefs/NoteHive.h"
#include "store/AppDB.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace {

void initPreferenceStore(NoteHive &hive, OpenMode mode)
{
    const QString docs = AppPath::getDocumentDir();
    if (docs.isEmpty())
        throw StartupError(QStringLiteral("Initialising the preference store"), QStringLiteral("(none)"),
                           QStringLiteral("the platform has no documents folder"));
    if (mode == OpenMode::ReadWrite && (!QDir().mkpath(docs) || !QFileInfo(docs).isWritable()))
        throw StartupError(QStringLiteral("Initialising the preference store"), docs,
                           QStringLiteral("the folder cannot be created or is not writable"));
    hive.init(docs, mode);
}

// A data folder must be a folder we can create and write.
void checkDataDir(const QString &dir)
{
    const QString step = QStringLiteral("Preparing the data folder");
    const QFileInfo info(dir);
    if (info.exists() && !info.isDir())
        throw StartupError(step, dir, QStringLiteral("%1 is not a folder").arg(dir));
    if (!QDir().mkpath(dir))
        throw StartupError(step, dir, QStringLiteral("cannot create the data folder %1").arg(dir));
    if (!QFileInfo(dir).isWritable())
        throw StartupError(step, dir, QStringLiteral("the data folder %1 is not writable").arg(dir));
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

void openBoxes(NoteHive &hive)
{
    try {
        hive.open();
    } catch (const OrvalenError &e) {
        throw StartupError(QStringLiteral("Opening the preference boxes"), hive.boxDir(), e.message());
    }
}

// A diary made before its files were created private may still hold folders and files others can
// read. Everything the diary owns is narrowed again at each start: the whole data folder when one was
// given; otherwise the application's own data and cache folders, the pictures, and the preference
// boxes, their locks and the password key beside them in the documents folder, whose other files are
// the user's and left alone. Cheap when nothing needs to change (one lstat per entry).
void narrowDiaryFiles()
{
    int narrowed = 0;
    const QString root = AppPath::dataRoot();
    if (!root.isEmpty()) {
        narrowed += PrivateDir::narrowTree(root);
    } else {
        narrowed += PrivateDir::narrowTree(QFileInfo(AppPath::getDatabaseDir()).absolutePath());
        narrowed += PrivateDir::narrowTree(QFileInfo(AppPath::getTempDir()).absolutePath());
        const QString docs = AppPath::getDocumentDir();
        narrowed += PrivateDir::narrowTree(AppPath::getAssetsDir());
        QDirIterator it(
            docs,
            {QStringLiteral("*.box"), QStringLiteral("*.box.*"), QStringLiteral("*.lock"), QStringLiteral("*.key")},
            QDir::Files | QDir::Hidden | QDir::NoSymLinks);
        while (it.hasNext())
            narrowed += PrivateDir::narrowTree(it.next());
    }
    if (narrowed > 0)
        qInfo().noquote() << QStringLiteral("Made %1 files and folders of the diary private").arg(narrowed);
}

// Pictures of an import killed after its notes committed come in now; a failure here never stops the
// start (the next start tries again).
void finishInterruptedImports(AppDB &db)
{
    try {
        if (const int moved = NoteImport::finishInterrupted(db); moved > 0)
            qInfo().noquote() << QStringLiteral("Moved %1 pictures of an interrupted import into the diary").arg(moved);
    } catch (const std::exception &e) {
        qWarning().noquote() << QStringLiteral("Could not finish an interrupted import: %1").arg(errorMessage(e));
    }
}

} // namespace

bool StartupError::heldByAnotherCopy() const
{
    return m_reason.contains(BoxLock::lockedByOtherCopyReason());
}

void CoreStartup::prepareDataPaths(const QString &dataDir)
{
    // The platform's data folder is <data home>/<organisation>/<application>; the window has always
    // kept its database there, so both names stay "orvalen".
    QCoreApplication::setOrganizationName(QStringLiteral("orvalen"));
    QCoreApplication::setApplicationName(QStringLiteral("orvalen"));
    if (!dataDir.isEmpty())
        checkDataDir(dataDir);
    AppPath::setDataRoot(dataDir);
    qInfo().noquote() << "documentsDir = " + AppPath::getDocumentDir();
    qInfo().noquote() << "databaseDir = " + AppPath::getDatabaseDir();
    qInfo().noquote() << "tempDir = " + AppPath::getTempDir();
}

void CoreStartup::startBlocking(AppDB &db, NoteHive &hive, OpenMode mode)
{
    // Also for the reading commands: a backup must never pack the tables of one diary with the
    // pictures of another.
    finishInterruptedRestore();
    // Beside a window the boxes stay the window's: they are read as a read-only open reads them.
    const OpenMode boxMode = mode == OpenMode::BesideWindow ? OpenMode::ReadOnly : mode;
    const OpenMode dbMode = mode == OpenMode::BesideWindow ? OpenMode::ReadWrite : mode;
    if (mode != OpenMode::ReadOnly)
        narrowDiaryFiles();
    initPreferenceStore(hive, boxMode);
    const QString dbDir = AppPath::getDatabaseDir();
    try {
        db.open(dbDir, dbMode).waitForFinished(); // rethrows the worker's error
    } catch (const std::exception &e) {
        throw StartupError(QStringLiteral("Opening the database"), QDir(dbDir).filePath(QStringLiteral("note.db")),
                           errorMessage(e));
    }
    openBoxes(hive);
    if (mode != OpenMode::ReadOnly)
        finishInterruptedImports(db);
}
