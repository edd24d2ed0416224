#pragma once

#include "base/Errors.h"
#include "base/OpenMode.h"

#include <QFuture>
#include <QString>

// A start-up step that failed: which step, on which path, and why.
class StartupError : public OrvalenError
{
public:
    StartupError(QString step, QString path, QString reason)
        : OrvalenError(QStringLiteral("%1 failed (%2): %3").arg(step, path, reason)), m_step(std::move(step)),
          m_path(std::move(path)), m_reason(std::move(reason))
    {
    }
    void raise() const override { throw *this; }
    StartupError *clone() const override { return new StartupError(*this); }
    QString userText() const override { return QStringLiteral("无法打开日记（%1）：%2").arg(m_path, m_reason); }

    QString step() const { return m_step; }
    QString path() const { return m_path; }
    QString reason() const { return m_reason; }
    // Whether the diary's locks are held by another running copy (a window, or a command that writes).
    bool heldByAnotherCopy() const;

private:
    QString m_step, m_path, m_reason;
};

class AppDB;
class NoteHive;

// The storage half of start-up, shared by the window and the command line:
// the preference store in the documents folder, the database, then the boxes.
class CoreStartup final
{
public:
    // Where the data lives, for every entry point alike (the window and each command): names the
    // application and its organisation, which place the platform's data folders, and with a non-empty
    // `dataDir` puts documents, database and temporary folders under it (created when missing).
    // Call before anything asks for a path. Throws StartupError when `dataDir` is not a usable folder.
    static void prepareDataPaths(const QString &dataDir);

    // Each step waits for the one before, on the calling thread; the storage work is small and happens
    // once, before anything is shown. Fails with a StartupError naming the step, the path and the reason.
    // Read-only opens the database and the boxes as one more reader beside a running copy: no lock
    // is taken and nothing is written (see AppDB::open and NoteHive::open). Beside a window the
    // database is opened for writing and the boxes as a read-only open opens them.
    static void startBlocking(AppDB &db, NoteHive &hive, OpenMode mode = OpenMode::ReadWrite);
};
