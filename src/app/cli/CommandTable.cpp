/*
 * Dispatches a headless command: the table maps each name to its function and to the way the diary
 * is opened. run prepares the data paths, opens the diary in that mode (raised to read-write for
 * the preference-writing subcommands), checks the app lock for the commands that show note
 * content, and then calls the command. run turns every exception into one stderr line and exit
 * status 1. When another copy holds the diary, it prints a message of its own. takeDataDir removes
 * the --data-dir option before the command name is looked at.
 */
#include "cli/CliCommands.h"

#include "app/AppContext.h"
#include "app/CoreStartup.h"
#include "base/Errors.h"
#include "crypto/AppLock.h"
#include "prefs/NoteHive.h"

#include <functional>
#include <map>

namespace CliCommands {

namespace {

// One table entry: the command's function and the mode in which run opens the diary for it.
struct Command
{
    std::function<int(AppContext &, const QStringList &)> run;
    // Commands that only read the diary open it read-only, so they work beside a running window;
    // commands that write notes open the database beside it; restore takes the locks and is
    // refused while another copy holds them.
    OpenMode mode;
};

const std::map<QString, Command> &commands()
{
    // The table is built once, on first use. isCommand checks names against it, and run looks
    // names up in it with at().
    static const std::map<QString, Command> table = {
        {QStringLiteral("info"), {info, OpenMode::ReadOnly}},
        {QStringLiteral("list"), {list, OpenMode::ReadOnly}},
        {QStringLiteral("search"), {search, OpenMode::ReadOnly}},
        {QStringLiteral("stats"), {stats, OpenMode::ReadOnly}},
        {QStringLiteral("backup"), {backup, OpenMode::ReadOnly}},
        {QStringLiteral("restore"), {restore, OpenMode::ReadWrite}},
        {QStringLiteral("webdav"), {webdav, OpenMode::ReadOnly}},
        {QStringLiteral("encryption"), {encryption, OpenMode::ReadOnly}},
        {QStringLiteral("add"), {add, OpenMode::BesideWindow}},
        {QStringLiteral("show"), {show, OpenMode::ReadOnly}},
        {QStringLiteral("edit"), {edit, OpenMode::BesideWindow}},
        {QStringLiteral("trash"), {trash, OpenMode::BesideWindow}},
        {QStringLiteral("untrash"), {untrash, OpenMode::BesideWindow}},
        {QStringLiteral("purge"), {purge, OpenMode::BesideWindow}},
        {QStringLiteral("sync"), {sync, OpenMode::BesideWindow}},
        {QStringLiteral("export"), {exportNotes, OpenMode::ReadOnly}},
        {QStringLiteral("import"), {importNotes, OpenMode::BesideWindow}},
    };
    return table;
}

// The commands that show what notes say, or hand the notes out, ask for the app lock's password
// when one is set: from ORVALEN_APP_LOCK or typed on a terminal (never read from a pipe, which may
// carry a note's text).
bool appLockOpens(AppContext &ctx, const QString &name)
{
    // Only these commands ask for the app lock. The others, such as info, restore, add, trash and
    // purge, run without the password even when a lock is set.
    static const QStringList reading{QStringLiteral("list"),   QStringLiteral("search"), QStringLiteral("stats"),
                                     QStringLiteral("show"),   QStringLiteral("edit"),   QStringLiteral("backup"),
                                     QStringLiteral("export"), QStringLiteral("sync")};
    const QString hash = ctx.hive().getAppLockHash();
    // An empty stored hash means no app lock is set, so every command passes.
    if (hash.isEmpty() || !reading.contains(name))
        return true;
    QString typed;
    if (qEnvironmentVariableIsSet("ORVALEN_APP_LOCK")) {
        typed = qEnvironmentVariable("ORVALEN_APP_LOCK");
        // The variable is removed after one read, the same way as ORVALEN_PASSPHRASE.
        qunsetenv("ORVALEN_APP_LOCK");
    } else if (canAsk()) {
        typed = readSecret(QStringLiteral("应用锁密码: "));
    } else {
        err(QStringLiteral("orvalen %1: 日记设了应用锁：请在终端输入密码，或用 ORVALEN_APP_LOCK 给出").arg(name));
        return false;
    }
    const Secret password(typed);
    Secret::wipe(typed);
    // The typed text lives only in `password`; `typed` has already been wiped, whatever the
    // result.
    if (AppLock::matches(hash, password))
        return true;
    err(QStringLiteral("orvalen %1: 应用锁密码不正确").arg(name));
    return false;
}

} // namespace

bool drawsPages(const QString &name)
{
    // Only export draws pages, so only it needs the GUI application.
    return name == QLatin1String("export");
}

bool isCommand(const QString &name)
{
    return commands().count(name) != 0;
}

int run(const QString &name, const QStringList &args, const QString &dataDir)
{
    try {
        // An unknown name makes at() throw std::out_of_range. The catch below reports it as an
        // ordinary failure with status 1.
        const Command &command = commands().at(name);
        CoreStartup::prepareDataPaths(dataDir);
        AppContext ctx;
        // `webdav` with no word, or with a word other than login or list, prints its usage before
        // any diary is opened.
        if (name == QLatin1String("webdav") && !isWebdavWord(args.value(0)))
            return webdav(ctx, args); // the usage, before any diary is opened
        // Storing a WebDAV account writes the preference boxes; listing only reads them.
        const bool storesAccount = (name == QLatin1String("webdav") && args.value(0) == QLatin1String("login")) ||
                                   (name == QLatin1String("encryption") && args.value(0) != QLatin1String("status"));
        // Example: "webdav login" and "encryption set" or "encryption off" open read-write, while
        // "encryption status" and "webdav list" keep the table's ReadOnly.
        ctx.open(storesAccount ? OpenMode::ReadWrite : command.mode);
        // The lock is checked after the diary is opened, because the hash comes from its
        // preferences.
        if (!appLockOpens(ctx, name))
            return 1;
        return command.run(ctx, args);
    } catch (const std::exception &e) {
        const auto *startup = dynamic_cast<const StartupError *>(&e);
        // The one word for every command that needs the diary while the window (or a restore) holds it.
        if (startup && startup->heldByAnotherCopy()) {
            // The same message serves every command that finds the diary held by a window or by
            // another command.
            err(QStringLiteral("orvalen %1: 日记正在 Orvalen 窗口中打开（或另一条命令正在改动它），"
                               "请先关闭窗口再运行此命令")
                    .arg(name));
            return 1;
        }
        // Every other exception becomes "orvalen NAME: message" with status 1.
        err(QStringLiteral("orvalen %1: %2").arg(name, errorMessage(e)));
        return 1;
    }
}

QString usage()
{
    return QStringLiteral(
        "Orvalen, a desktop diary.\n\nCommands (run without a window):\n"
        "  info [--json]                          where the data lives, counts, settings\n"
        "  list [--trash] [--category ID] [--json]\n"
        "  search KEYWORDS [--year Y] [--month M] [--category ID] [--case-sensitive] [--json]\n"
        "  stats [--json]                         the writing statistics\n"
        "  backup DIR                             write a backup archive into DIR\n"
        "  backup --webdav                        back up to the stored WebDAV account\n"
        "  restore FILE [--yes]                   restore from a .zip archive or a data.json; asks first on a\n"
        "                                         terminal unless --yes is given\n"
        "  restore --webdav [NAME] [--yes]        restore from the WebDAV archive NAME, or the newest one\n"
        "  webdav login URL USER                  store the WebDAV account; the password is read from\n"
        "                                         ORVALEN_WEBDAV_PASSWORD or standard input (not echoed)\n"
        "  webdav list [--json]                   the archives of the WebDAV account, newest first\n"
        "  encryption set|off|status              encrypt the backups made from now on with a passphrase read\n"
        "                                         from ORVALEN_PASSPHRASE or standard input (not echoed);\n"
        "                                         restoring an encrypted archive asks for it the same way\n"
        "  add [--title T] [--date \"YYYY-MM-DD HH:MM\"] [--mood MOOD] [--weather WEATHER] [--place P]\n"
        "      [--category NAME] [TEXT | -]       a new note from TEXT, standard input (-) or, on a terminal,\n"
        "                                         $VISUAL / $EDITOR; prints its id\n"
        "  show ID [--json]                       every field of a note\n"
        "  edit ID [--title T] [--text TEXT | -] [--date …] [--mood …] [--weather …] [--place …]\n"
        "      [--category NAME]                  change only what is given; with nothing given on a\n"
        "                                         terminal, edit the title and text in $VISUAL / $EDITOR\n"
        "  trash ID | untrash ID                  move a note into the trash or out of it\n"
        "  purge ID [--yes]                       delete a note for good; asks first on a terminal\n"
        "  sync [--json]                          two-way sync with the stored WebDAV account; prints\n"
        "                                         上传 N · 下载 M · 冲突 K\n"
        "  export --format md|html|pdf [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--category NAME] [--trash]\n"
        "      [--page a4|letter] OUT             write the notes of a range as a Markdown folder, one HTML\n"
        "                                         page or a PDF book\n"
        "  import md|jrnl|dayone|rednotebook PATH [--dry-run] [--category NAME]\n"
        "                                         bring another diary's entries in as new notes; entries\n"
        "                                         imported before are passed over; --dry-run only reports\n\n"
        "MOOD is a name (开心) or CODE[:LEVEL] (MOOD_HAPPY:MID, sad); WEATHER a name (小雨) or CODE[:LEVEL] (4:0).\n"
        "All but restore, webdav login and encryption set|off also work while the window is open; the window\n"
        "shows what add, edit, trash, untrash, purge, sync and import change. Every command takes --data-dir\n"
        "DIR (or ORVALEN_DATA_DIR) to keep the whole diary under DIR.");
}

int unknownCommand(const QString &word)
{
    // The usage text follows the error in the same stderr write.
    err(QStringLiteral("orvalen: unknown command \"%1\"\n\n%2").arg(word, usage()));
    return 2;
}

// Removes every occurrence of the option, so when it is given twice the last one wins over
// ORVALEN_DATA_DIR.
QString takeDataDir(QStringList &args)
{
    QString dir = qEnvironmentVariable("ORVALEN_DATA_DIR");
    // The scan starts at 1 so the program name is never taken as an option; i advances only when
    // nothing was removed.
    for (int i = 1; i < args.size();) {
        // A --data-dir at the very end, with no value after it, stays in args and is left to the
        // command.
        if (args[i] == QLatin1String("--data-dir") && i + 1 < args.size()) {
            dir = args[i + 1];
            args.remove(i, 2);
        } else if (args[i].startsWith(QLatin1String("--data-dir="))) {
            // 11 is the length of "--data-dir=", so "--data-dir=/tmp/d" gives "/tmp/d".
            dir = args[i].mid(11);
            args.remove(i);
        } else {
            ++i;
        }
    }
    return dir;
}

} // namespace CliCommands
