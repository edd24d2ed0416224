#pragma once

#include <QString>
#include <QStringList>

// The `orvalen` program built beside this bench, run as a child process.
class OrvalenChild final
{
public:
    // The path of `orvalen`, or an empty string when it has not been built.
    static QString orvalenProgram();
    // The "VmHWM" (peak resident memory) of process `pid` in KiB, or -1.
    static qint64 peakKbOf(qint64 pid);
    // Runs `orvalen ARGS` to its end and yields its peak resident memory in KiB, read from /proc
    // while it runs, or -1 when it cannot run or fails.
    static qint64 peakKbOfRun(const QStringList &args);
};
