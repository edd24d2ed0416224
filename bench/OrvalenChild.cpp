/*
 * Finds the orvalen executable relative to this program's own folder. It measures a child run's
 * peak resident memory by polling that process's Linux /proc status file until the run ends. A run
 * that cannot start, crashes or exits non-zero yields -1.
 */
#include "OrvalenChild.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

QString OrvalenChild::orvalenProgram()
{
    // An empty result means absent or not executable; peakKbOfRun treats it as unable to run.
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../src/app/orvalen");
    return QFileInfo(program).isExecutable() ? program : QString();
}

qint64 OrvalenChild::peakKbOf(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

qint64 OrvalenChild::peakKbOfRun(const QStringList &args)
{
    const QString program = orvalenProgram();
    if (program.isEmpty())
        return -1;
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForStarted())
        return -1;
    const qint64 pid = p.processId();
    qint64 peak = -1;
    // Polls every 5 ms. VmHWM is already a high-water mark, so the latest readable sample carries
    // the peak; once the process is gone the read gives -1, which qMax ignores.
    while (!p.waitForFinished(5))
        peak = qMax(peak, peakKbOf(pid));
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    return peak;
}
