#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// One run of a program to its end, as the tests of the real binary start it.
struct ProgramRun
{
    // The exit status; -1 when the program crashed, could not start or did not end within two minutes.
    int code = -1;
    QString out;
    QString err;
};

// Runs `program` with `args` in `env`, writes `input` to its standard input and closes it, and waits
// for the program to end (two minutes at most).
ProgramRun runProgram(const QString &program, const QStringList &args, const QProcessEnvironment &env,
                      const QByteArray &input = {});
