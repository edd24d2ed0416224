#pragma once

#include <QStringList>

// The headless commands of `orvalen`. Each gets the arguments after its name, runs with
// the storage already started, prints to stdout and returns the process exit status.
// Errors go to stderr with a non-zero status.
namespace CliCommands {

int info(const QStringList &args);
// Writes a backup archive into DIR and prints its path.
int backup(const QStringList &args);
// Restores from a .zip archive or a bare data.json; a failed restore changes nothing.
int restore(const QStringList &args);

// Writes a line to stdout / stderr (UTF-8).
void out(const QString &line);
void err(const QString &line);

} // namespace CliCommands
