/*
 * Answers platform questions with compile-time branches: the platform name, refusing core dumps on
 * Linux, and an owner-only creation mask on Unix.
 */
#include "base/PlatformUtil.h"

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

QString PlatformUtil::getPlatform()
{
#if defined(Q_OS_ANDROID)
    return QStringLiteral("Android");
#elif defined(Q_OS_IOS)
    return QStringLiteral("IOS");
#elif defined(Q_OS_LINUX)
    return QStringLiteral("Linux");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("MacOS");
#elif defined(Q_OS_WIN)
    return QStringLiteral("Windows");
#else
    return QString();
#endif
}

bool PlatformUtil::forbidCoreDumps()
{
#ifdef Q_OS_LINUX
    // prctl returns 0 on success; other platforms answer false, since nothing was changed.
    return ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
#else
    return false;
#endif
}

void PlatformUtil::makeFilesPrivate()
{
#ifdef Q_OS_UNIX
    ::umask(077);
#endif
}
