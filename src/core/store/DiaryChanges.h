#pragma once

#include <QObject>

#include <atomic>

// "The diary changed underneath": notes were written without this window's own pages doing it. A
// command run beside the window commits to note.db on its own connection, which the database worker
// notices by SQLite's `PRAGMA data_version` (checked every `checkEveryMs` on the worker's thread, see
// AppDB); a sync or an import that writes past the open pages announces it itself. Every page that
// shows notes reloads on changedElsewhere(), and the editor settles its open note by the rule of
// ChangedUnderneath. Owned by AppDB; lives on the thread that made it (the UI thread).
class DiaryChanges final : public QObject
{
    Q_OBJECT
public:
    static constexpr int checkEveryMs = 500;

    using QObject::QObject;
    Q_DISABLE_COPY_MOVE(DiaryChanges)

    // From any thread: changedElsewhere() follows on this object's thread. Announcements made before
    // it is emitted are told once.
    void announce();

Q_SIGNALS:
    void changedElsewhere();

private:
    std::atomic<bool> m_pending{false};
};
