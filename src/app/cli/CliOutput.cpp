#include "cli/CliCommands.h"

#include <QTextStream>

#include <cstdio>
#include <unistd.h>

namespace CliCommands {

void out(const QString &line)
{
    const QByteArray utf8 = line.toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
    std::fputc('\n', stdout);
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
    const QString answer = in.readLine().trimmed().toLower();
    return answer == QLatin1String("y") || answer == QLatin1String("yes");
}

} // namespace CliCommands
