/*
 * Writes one UTF-8 line to stdout or stderr and flushes at once, so each line appears as soon as
 * it is written, also when piped.
 */
#include "cli/CliCommands.h"

#include <cstdio>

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

} // namespace CliCommands
