/*
 * Runs a program to completion under a two-minute cap, feeding standard input once and collecting
 * both output streams as UTF-8.
 */
#include "ProgramRun.h"

#include <QProcess>

ProgramRun runProgram(const QString &program, const QStringList &args, const QProcessEnvironment &env,
                      const QByteArray &input)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForStarted())
        return {};
    p.write(input);
    // Closing standard input lets a program that reads to end of input go on.
    p.closeWriteChannel();
    if (!p.waitForFinished(120000)) {
        // Kills the program, then waits, so it is reaped before the QProcess goes away; the run
        // then reports -1.
        p.kill();
        p.waitForFinished();
        return {};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}
