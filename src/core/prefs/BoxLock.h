#pragma once

#include <QString>

// The lock of an open box: the file "<name>.lock" held open for writing and locked with a POSIX
// advisory write lock (fcntl F_SETLK) on the whole file, so a second running copy of Orvalen
// cannot open the same box. POSIX record locks belong to a process (a second descriptor in the
// same process would neither conflict nor survive a close), so locks taken by this process are
// also kept in a process-wide table and a second open of the same lock file here fails too.
// The lock file is left in place when the lock is released.
class BoxLock final
{
public:
    // Throws BoxError naming the lock file and the reason.
    explicit BoxLock(const QString &path);
    ~BoxLock();
    Q_DISABLE_COPY_MOVE(BoxLock)

    QString path() const { return m_path; }

    static QString lockedByOtherCopyReason() { return QStringLiteral("locked by another running copy of Orvalen"); }

private:
    QString m_path;
    QString m_tableKey;
    int m_fd = -1;
};
