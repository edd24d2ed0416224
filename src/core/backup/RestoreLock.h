#pragma once

#include <QString>

// Held while a restore changes the diary's tables and pictures, so that no other process (a
// command started beside the window) recovers or restores the same diary at the same time.
// A backup holds it shared while it reads the tables and copies the pictures: backups run beside
// each other, but never beside a restore, so an archive never holds parts of two diaries.
// The lock is on the documents folder itself and goes away with the process, even on a crash.
class RestoreLock final
{
public:
    enum class Mode {
        Wait,   // exclusive, waiting for every other holder
        Try,    // exclusive when free at once
        Shared, // shared with other backups, waiting for a restore to end
    };
    // With Mode::Try, isHeld() tells whether the lock was free.
    RestoreLock(const QString &documentDir, Mode mode);
    ~RestoreLock();
    Q_DISABLE_COPY_MOVE(RestoreLock)

    bool isHeld() const { return m_held; }

private:
    int m_fd = -1;
    bool m_held = false;
};
