/*
 * Prints start-up timings to stderr when the environment asks for them, measured from a timer
 * started on first use.
 */
#include "base/StartupProfile.h"

#include <QElapsedTimer>
#include <QtGlobal>

#include <cstdio>

namespace {

QElapsedTimer &sinceFirstMark()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer;
}

} // namespace

bool StartupProfile::enabled()
{
    // Read once; later changes to the variable have no effect.
    static const bool on = qEnvironmentVariableIntValue("ORVALEN_STARTUP_PROFILE") == 1;
    return on;
}

void StartupProfile::mark(const char *what)
{
    if (!enabled())
        return;
    std::fprintf(stderr, "startup %.1f %s\n", double(sinceFirstMark().nsecsElapsed()) / 1e6, what);
    std::fflush(stderr);
}
