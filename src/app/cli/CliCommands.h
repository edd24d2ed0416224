#pragma once

#include "model/Note.h"

#include <QCommandLineParser>
#include <QList>
#include <QStringList>

#include <cstdint>
#include <optional>

class AppContext;

// The headless commands of `orvalen`. Each gets the arguments after its name, runs with
// the storage already started, prints to stdout and returns the process exit status.
// Errors go to stderr with a non-zero status.
namespace CliCommands {

// Whether `name` names one of the headless commands.
bool isCommand(const QString &name);
// Whether the command `name` lays out pages (HTML, PDF) and so needs a QGuiApplication.
bool drawsPages(const QString &name);
// Puts the data under `dataDir` (or the platform's folders when it is empty), starts the storage
// read-only or read-write as the command needs, and runs the command `name` with `args`.
// Any failure is printed to stderr; returns the exit status.
int run(const QString &name, const QStringList &args, const QString &dataDir);
// Takes "--data-dir DIR" / "--data-dir=DIR" out of `args` (the program name first), wherever it stands;
// returns DIR, or ORVALEN_DATA_DIR when the option is not given.
QString takeDataDir(QStringList &args);

// The usage text: the commands and the window's options.
QString usage();
// Prints that `word` names no command, and the usage, to stderr; returns the exit status 2.
int unknownCommand(const QString &word);

int info(AppContext &ctx, const QStringList &args);
// Writes a backup archive into DIR and prints its path; with --webdav uploads it to the stored
// WebDAV account instead and prints its remote path.
int backup(AppContext &ctx, const QStringList &args);
// Restores from a .zip archive or a bare data.json; a failed restore changes nothing. Asks first when
// standard input is a terminal, unless --yes is given; a "no" changes nothing and exits non-zero.
// Without a terminal (a script or a pipe) it restores without asking, as --yes does.
// With --webdav [NAME] it restores the remote archive NAME, or the newest one.
int restore(AppContext &ctx, const QStringList &args);
// `webdav login URL USER` stores the account (the password from ORVALEN_WEBDAV_PASSWORD or stdin,
// not echoed on a terminal); `webdav list [--json]` prints the remote archives, newest first.
int webdav(AppContext &ctx, const QStringList &args);
// `encryption set` derives and stores the key of encrypted backups from a passphrase; `encryption off`
// forgets it; `encryption status` says whether backups are encrypted.
int encryption(AppContext &ctx, const QStringList &args);
// Two-way sync with the stored WebDAV account; prints what moved.
int sync(AppContext &ctx, const QStringList &args);
// Whether `word` is one of the words after `webdav` ("login", "list").
bool isWebdavWord(const QString &word);
// The notes of the timeline, the trash (--trash) or a category (--category ID), in list order.
int list(AppContext &ctx, const QStringList &args);
// Notes holding KEYWORDS, optionally within --year / --month / --category.
int search(AppContext &ctx, const QStringList &args);
// Today's and the two weeks' counts, the top moods and the four series.
int stats(AppContext &ctx, const QStringList &args);

// Writes the notes of a range (--from, --to, --category NAME, --trash) as a Markdown folder, an HTML
// page or a PDF book (--format md|html|pdf, --page a4|letter) to OUT; prints what it wrote.
int exportNotes(AppContext &ctx, const QStringList &args);
// Reads another diary's export (md, jrnl, dayone, rednotebook) at PATH and adds its entries as new notes
// (--category NAME: all into one category); --dry-run only prints what would come in. Prints the
// report; a source it cannot read names the file and line, exits non-zero and imports nothing.
int importNotes(AppContext &ctx, const QStringList &args);

// The commands that write notes, beside a running window as well. Each checks every value before it
// writes, writes in one transaction, and on an unknown id or a refused value changes nothing.
// A new note from TEXT, standard input (-) or, on a terminal, the person's editor; prints its id.
int add(AppContext &ctx, const QStringList &args);
// Every field of one note; with --json its map form and its category's name.
int show(AppContext &ctx, const QStringList &args);
// Changes only the fields given; with none on a terminal, opens the editor on the title and text.
int edit(AppContext &ctx, const QStringList &args);
// Into the trash and out of it.
int trash(AppContext &ctx, const QStringList &args);
int untrash(AppContext &ctx, const QStringList &args);
// Deletes the note for good; asks first on a terminal unless --yes is given.
int purge(AppContext &ctx, const QStringList &args);

// One readable line for a note: id, local time, mood, title and the start of the text.
QString noteLine(const Note &note);
// The notes as lines, or with `json` as one array of their map forms; returns the exit status.
int printNotes(const QList<Note> &notes, bool json);
// The integer value of an option, or none when it is not given; `*ok` is false (and the reason
// printed) when the value is not an integer.
std::optional<int64_t> integerOption(const QCommandLineParser &parser, const QString &name, bool *ok);

// Writes a line to stdout / stderr (UTF-8).
void out(const QString &line);
void err(const QString &line);
// Whether standard input is a terminal that can answer a question.
bool canAsk();
// One line from standard input; on a terminal it asks `prompt` on stderr and does not echo the typing.
QString readSecret(const QString &prompt);
// The encryption passphrase: from ORVALEN_PASSPHRASE (taken out of the environment) or read as readSecret.
QString readPassphrase(const QString &prompt);
// Writes `question` and " (y/N) " to stderr and reads one line from stdin: true only for "y" or "yes".
bool confirm(const QString &question);

} // namespace CliCommands
