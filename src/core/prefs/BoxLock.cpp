#include "prefs/BoxLock.h"

#include "base/Errors.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Lock files locked by this process: table key -> the process id that took the lock. An entry of
// another process id was inherited through fork() and does not hold anything in this process.
// The table is never destroyed: boxes of a store that outlives main close during exit,
// after function-local statics made later than that store are gone.
QBasicMutex g_tableMutex;
QHash<QString, pid_t> &lockTable()
{
    static auto *table = new QHash<QString, pid_t>;
    return *table;
}

QString errnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

} // namespace

BoxLock::BoxLock(const QString &path) : m_path(path)
{
    const QFileInfo info(path);
    const QString dir = QDir(info.absolutePath()).canonicalPath();
    m_tableKey = (dir.isEmpty() ? info.absolutePath() : dir) + QLatin1Char('/') + info.fileName();
    {
        QMutexLocker locker(&g_tableMutex);
        auto it = lockTable().constFind(m_tableKey);
        if (it != lockTable().cend() && it.value() == ::getpid()) {
            m_tableKey.clear();
            throw BoxError(QStringLiteral("Cannot lock %1: the box is already open in this process").arg(path));
        }
        lockTable().insert(m_tableKey, ::getpid()); // reserved before the descriptor opens (see the class comment)
    }
    auto release = [this] {
        QMutexLocker locker(&g_tableMutex);
        lockTable().remove(m_tableKey);
    };

    const QByteArray native = QFile::encodeName(path);
    m_fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        const int err = errno;
        release();
        throw BoxError(QStringLiteral("Cannot open the lock file %1: %2").arg(path, errnoText(err)));
    }
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0; // the whole file
    int rc;
    do {
        rc = ::fcntl(m_fd, F_SETLK, &fl);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) {
        const int err = errno;
        ::close(m_fd);
        m_fd = -1;
        release();
        const QString reason = (err == EACCES || err == EAGAIN) ? lockedByOtherCopyReason() : errnoText(err);
        throw BoxError(QStringLiteral("Cannot lock %1: %2").arg(path, reason));
    }
}

BoxLock::~BoxLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // closing the only descriptor releases the lock
    QMutexLocker locker(&g_tableMutex);
    lockTable().remove(m_tableKey);
}
