/*
 * On Unix, takes a flock on the documents folder itself and holds it until the destructor closes
 * the descriptor. Elsewhere, every lock counts as held without locking anything.
 */
#include "backup/RestoreLock.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

RestoreLock::RestoreLock(const QString &documentDir, Mode mode)
{
#ifdef Q_OS_UNIX
    m_fd = ::open(QFile::encodeName(documentDir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0) {
        m_held = true; // no documents folder yet: nothing to guard
        return;
    }
    int rc;
    do {
        // A signal interrupting the wait is retried, not taken as failure. Only Try adds LOCK_NB;
        // Wait and Try are both exclusive.
        rc = ::flock(m_fd, (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | (mode == Mode::Try ? LOCK_NB : 0));
    } while (rc != 0 && errno == EINTR);
    m_held = rc == 0;
#else
    Q_UNUSED(documentDir);
    Q_UNUSED(mode);
    m_held = true;
#endif
}

RestoreLock::~RestoreLock()
{
#ifdef Q_OS_UNIX
    if (m_fd >= 0)
        ::close(m_fd);
#endif
}
