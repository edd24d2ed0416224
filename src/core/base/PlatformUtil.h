#pragma once

#include <QString>

class PlatformUtil final
{
public:
    // "Android", "IOS", "Fuchsia", "Linux", "MacOS", "Windows", or "" when none matches.
    static QString getPlatform();
    // Marks the process as one whose memory must not be dumped or read by a debugger of the same
    // user (prctl(PR_SET_DUMPABLE, 0) on Linux), since it holds passwords. True when it took.
    static bool forbidCoreDumps();
    // Files the process creates from now on are readable by their owner only (umask 077 on POSIX).
    static void makeFilesPrivate();
};
