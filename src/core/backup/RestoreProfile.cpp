/*
 * Keeps one process-wide timer, guarded by a mutex, that start() restarts and mark() reads. The
 * environment switch is read once, on the first call.
 */
#include "backup/RestoreProfile.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QtGlobal>

#include <cstdio>

namespace {

QMutex g_mutex;
QElapsedTimer g_timer;

} // namespace

bool RestoreProfile::enabled()
{
    static const bool on = qEnvironmentVariableIntValue("ORVALEN_RESTORE_PROFILE") == 1;
    return on;
}

void RestoreProfile::start()
{
    if (!enabled())
        return;
    QMutexLocker lock(&g_mutex);
    g_timer.start();
}

void RestoreProfile::mark(const char *what)
{
    if (!enabled())
        return;
    QMutexLocker lock(&g_mutex);
    // A mark made before any start() starts the timer itself, so that mark reads about 0.
    if (!g_timer.isValid())
        g_timer.start();
    std::fprintf(stderr, "restore %.1f %s\n", double(g_timer.nsecsElapsed()) / 1e6, what);
    std::fflush(stderr);
}
