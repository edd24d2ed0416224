/*
 * Terminal input and output shared by the headless commands. out and err write a line as raw UTF-8
 * bytes and flush at once. confirm and readSecret each read one line from standard input, and
 * readSecret turns echo off only while it reads. readPassphrase takes ORVALEN_PASSPHRASE first and
 * falls back to readSecret.
 */
#include "cli/CliCommands.h"

#include "base/Secret.h"

#include <QTextStream>

#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace CliCommands {

void out(const QString &line)
{
    const QByteArray utf8 = line.toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
    std::fputc('\n', stdout);
    // The flush keeps stdout lines in order with stderr prompts and messages.
    std::fflush(stdout);
}

void err(const QString &line)
{
    const QByteArray utf8 = line.toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

bool canAsk()
{
    return ::isatty(STDIN_FILENO) == 1;
}

bool confirm(const QString &question)
{
    const QByteArray prompt = (question + QStringLiteral(" (y/N) ")).toUtf8();
    std::fwrite(prompt.constData(), 1, size_t(prompt.size()), stderr);
    std::fflush(stderr);
    QTextStream in(stdin);
    // An empty line or end of input gives an empty answer, which counts as no.
    const QString answer = in.readLine().trimmed().toLower();
    return answer == QLatin1String("y") || answer == QLatin1String("yes");
}

QString readSecret(const QString &prompt)
{
    const bool terminal = ::isatty(STDIN_FILENO) == 1;
    termios saved{};
    if (terminal) {
        const QByteArray p = prompt.toUtf8();
        std::fwrite(p.constData(), 1, size_t(p.size()), stderr);
        std::fflush(stderr);
        ::tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        // Only echo is cleared; the saved settings are put back after the line is read.
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    QByteArray line;
    // The line is read byte by byte up to a newline or end of input, so a piped secret without a
    // final newline is still read.
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar())
        line += char(c);
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::fputs("\n", stderr);
    }
    // Drops the carriage return that a CRLF line ending leaves behind.
    if (line.endsWith('\r'))
        line.chop(1);
    const QString secret = QString::fromUtf8(line);
    Secret::wipe(line);
    return secret;
}

QString readPassphrase(const QString &prompt)
{
    if (qEnvironmentVariableIsSet("ORVALEN_PASSPHRASE")) {
        const QString passphrase = qEnvironmentVariable("ORVALEN_PASSPHRASE");
        // Unsetting the variable after one read means a later call in the same process asks on the
        // terminal instead.
        qunsetenv("ORVALEN_PASSPHRASE"); // a child process does not inherit it
        return passphrase;
    }
    return readSecret(prompt);
}

} // namespace CliCommands
