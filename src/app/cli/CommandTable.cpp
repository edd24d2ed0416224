#include "cli/CliCommands.h"

#include "app/AppContext.h"
#include "app/CoreStartup.h"
#include "base/Errors.h"

#include <functional>
#include <map>

namespace CliCommands {

namespace {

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
    static const std::map<QString, Command> table = {
        {QStringLiteral("info"), {info, OpenMode::ReadOnly}},
        {QStringLiteral("list"), {list, OpenMode::ReadOnly}},
        {QStringLiteral("search"), {search, OpenMode::ReadOnly}},
        {QStringLiteral("stats"), {stats, OpenMode::ReadOnly}},
        {QStringLiteral("backup"), {backup, OpenMode::ReadOnly}},
        {QStringLiteral("restore"), {restore, OpenMode::ReadWrite}},
        {QStringLiteral("webdav"), {webdav, OpenMode::ReadOnly}},
        {QStringLiteral("add"), {add, OpenMode::BesideWindow}},
        {QStringLiteral("show"), {show, OpenMode::ReadOnly}},
        {QStringLiteral("edit"), {edit, OpenMode::BesideWindow}},
        {QStringLiteral("trash"), {trash, OpenMode::BesideWindow}},
        {QStringLiteral("untrash"), {untrash, OpenMode::BesideWindow}},
        {QStringLiteral("purge"), {purge, OpenMode::BesideWindow}},
        {QStringLiteral("export"), {exportNotes, OpenMode::ReadOnly}},
    };
    return table;
}

} // namespace

bool drawsPages(const QString &name)
{
    return name == QLatin1String("export");
}

bool isCommand(const QString &name)
{
    return commands().count(name) != 0;
}

int run(const QString &name, const QStringList &args, const QString &dataDir)
{
    try {
        const Command &command = commands().at(name);
        CoreStartup::prepareDataPaths(dataDir);
        AppContext ctx;
        if (name == QLatin1String("webdav") && !isWebdavWord(args.value(0)))
            return webdav(ctx, args); // the usage, before any diary is opened
        // Storing a WebDAV account writes the preference boxes; listing only reads them.
        const bool storesAccount = name == QLatin1String("webdav") && args.value(0) == QLatin1String("login");
        ctx.open(storesAccount ? OpenMode::ReadWrite : command.mode);
        return command.run(ctx, args);
    } catch (const std::exception &e) {
        const auto *startup = dynamic_cast<const StartupError *>(&e);
        // The one word for every command that needs the diary while the window (or a restore) holds it.
        if (startup && startup->heldByAnotherCopy()) {
            err(QStringLiteral("orvalen %1: 日记正在 Orvalen 窗口中打开（或另一条命令正在改动它），"
                               "请先关闭窗口再运行此命令")
                    .arg(name));
            return 1;
        }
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
        "  add [--title T] [--date \"YYYY-MM-DD HH:MM\"] [--mood MOOD] [--weather WEATHER] [--place P]\n"
        "      [--category NAME] [TEXT | -]       a new note from TEXT, standard input (-) or, on a terminal,\n"
        "                                         $VISUAL / $EDITOR; prints its id\n"
        "  show ID [--json]                       every field of a note\n"
        "  edit ID [--title T] [--text TEXT | -] [--date …] [--mood …] [--weather …] [--place …]\n"
        "      [--category NAME]                  change only what is given; with nothing given on a\n"
        "                                         terminal, edit the title and text in $VISUAL / $EDITOR\n"
        "  trash ID | untrash ID                  move a note into the trash or out of it\n"
        "  purge ID [--yes]                       delete a note for good; asks first on a terminal\n"
        "  export --format md|html|pdf [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--category NAME] [--trash]\n"
        "      [--page a4|letter] OUT             write the notes of a range as a Markdown folder, one HTML\n"
        "                                         page or a PDF book\n\n"
        "MOOD is a name (开心) or CODE[:LEVEL] (MOOD_HAPPY:MID, sad); WEATHER a name (小雨) or CODE[:LEVEL] (4:0).\n"
        "All but restore and webdav login also work while the window is open; the window shows what add,\n"
        "edit, trash, untrash and purge change. Every command takes --data-dir DIR (or ORVALEN_DATA_DIR) to\n"
        "keep the whole diary under DIR.");
}

int unknownCommand(const QString &word)
{
    err(QStringLiteral("orvalen: unknown command \"%1\"\n\n%2").arg(word, usage()));
    return 2;
}

QString takeDataDir(QStringList &args)
{
    QString dir = qEnvironmentVariable("ORVALEN_DATA_DIR");
    for (int i = 1; i < args.size();) {
        if (args[i] == QLatin1String("--data-dir") && i + 1 < args.size()) {
            dir = args[i + 1];
            args.remove(i, 2);
        } else if (args[i].startsWith(QLatin1String("--data-dir="))) {
            dir = args[i].mid(11);
            args.remove(i);
        } else {
            ++i;
        }
    }
    return dir;
}

} // namespace CliCommands
