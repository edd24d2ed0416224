#include "cli/CliCommands.h"

#include "app/CoreStartup.h"
#include "base/Errors.h"

#include <functional>
#include <map>

namespace CliCommands {

namespace {

struct Command
{
    std::function<int(const QStringList &)> run;
    // Commands that only read the diary open it read-only, so they work beside a running window;
    // commands that change it take the locks and are refused while another copy holds them.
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
    };
    return table;
}

} // namespace

bool isCommand(const QString &name)
{
    return commands().count(name) != 0;
}

int run(const QString &name, const QStringList &args, const QString &dataDir)
{
    try {
        const Command &command = commands().at(name);
        CoreStartup::prepareDataPaths(dataDir);
        CoreStartup::startBlocking(command.mode);
        return command.run(args);
    } catch (const std::exception &e) {
        err(QStringLiteral("orvalen %1: %2").arg(name, errorMessage(e)));
        return 1;
    }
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
