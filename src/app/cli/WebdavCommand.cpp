/*
 * Implements the two webdav subcommands and the helpers that other commands share for the stored
 * account. login checks a URL, user and password against the server and stores only what the
 * server accepted. list logs the stored account in and prints its remote files. webdavManager and
 * loginStored build and log in the manager that list and restore use before any fetch.
 */
#include "cli/CliCommands.h"

#include "app/AppContext.h"
#include "cli/WebdavCli.h"

#include "backup/WebDavImpl.h"
#include "backup/WebdavManager.h"
#include "base/DateUtil.h"
#include "base/Secret.h"
#include "model/Json.h"
#include "prefs/NoteHive.h"
#include "webdav/WebDavError.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QUrl>

#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace CliCommands {

namespace {

int webdavLogin(AppContext &ctx, const QStringList &args)
{
    // Exactly URL and USER are accepted. Either one starting with -- is taken as a misplaced
    // option.
    if (args.size() != 2 || args[0].startsWith(QLatin1String("--")) || args[1].startsWith(QLatin1String("--"))) {
        err(QStringLiteral(
            "usage: orvalen webdav login URL USER (the password from stdin or ORVALEN_WEBDAV_PASSWORD)"));
        return 2;
    }
    // A password written into the URL is taken from there (and out of the URL that is stored).
    const bool passwordInUrl = !QUrl(args[0].trimmed()).password().isEmpty();
    QString password;
    // The environment variable wins over the prompt, and neither is read when the URL already
    // carries a password.
    if (!passwordInUrl && qEnvironmentVariableIsSet("ORVALEN_WEBDAV_PASSWORD")) {
        password = qEnvironmentVariable("ORVALEN_WEBDAV_PASSWORD");
        qunsetenv("ORVALEN_WEBDAV_PASSWORD"); // a child process does not inherit it
    } else if (!passwordInUrl) {
        password = readSecret(QStringLiteral("WebDAV password: "));
    }
    const WebDavInfo typed{args[0], args[1], password, -1};
    // Only an account the server answers for is stored.
    WebDavInfo info;
    try {
        // The account is the one typed on this command line, http address included.
        info = waitFor(WebDavImpl::checkLogin(ctx.network(), typed, true));
    } catch (const std::exception &e) {
        const QString reason = WebDavError::describeLogin(e);
        // An empty description falls back to a generic login-failed message.
        err(QStringLiteral("orvalen webdav login: ") + (reason.isEmpty() ? QStringLiteral("登录失败") : reason));
        return 1;
    }
    // The plain-password warning goes to stderr only, and the account is still stored.
    if (info.authScheme == QLatin1String("basic") && QUrl(info.url.trimmed()).scheme().toLower() == "http")
        err(QStringLiteral("orvalen webdav login: 此服务器使用明文密码（Basic），建议使用 https"));
    // What is stored is checkLogin's answer, not the typed values.
    ctx.hive().putWebDav(info);
    out(QStringLiteral("WebDAV account stored: %1 @ %2").arg(info.username, WebDavClient::displayUrl(info.url)));
    return 0;
}

int webdavList(AppContext &ctx, const QStringList &args)
{
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("json"), QStringLiteral("Print one JSON array.")});
    if (!parser.parse(QStringList{QStringLiteral("list")} + args) || !parser.positionalArguments().isEmpty()) {
        err(QStringLiteral("usage: orvalen webdav list [--json]"));
        return 2;
    }
    WebdavManager manager = webdavManager(ctx);
    if (!loginStored(ctx, manager, QStringLiteral("webdav list")))
        return 1;
    const QList<AssetItem> items = awaitRemote(manager.fetch(), QStringLiteral("webdav list"));
    // In line form an empty list prints a short notice, but --json still prints an empty array.
    if (items.isEmpty() && !parser.isSet(QStringLiteral("json"))) {
        out(QStringLiteral("还没有备份"));
        return 0;
    }
    if (parser.isSet(QStringLiteral("json"))) {
        Json array = Json::array();
        for (const AssetItem &item : items) {
            Json j = Json::object();
            j["name"] = toStd(item.name);
            j["path"] = toStd(item.cloudPath);
            j["modifyTime"] = item.modifyTime;
            array.push_back(j);
        }
        out(fromStd(array.dump()));
        return 0;
    }
    for (const AssetItem &item : items) {
        // A modifyTime of 0 or less prints "-". Other values are milliseconds since the epoch,
        // shown in local time.
        const QString when =
            item.modifyTime > 0
                ? QDateTime::fromMSecsSinceEpoch(item.modifyTime).toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                : QStringLiteral("-");
        out(when + QStringLiteral("  ") + item.name);
    }
    return 0;
}

} // namespace

WebdavManager webdavManager(AppContext &ctx)
{
    return WebdavManager(WebDavImpl(ctx.network()), ctx.jobs(), DiaryTables(ctx.db()));
}

bool loginStored(AppContext &ctx, WebdavManager &manager, const QString &command)
{
    // The login time lives in memory only, so a command has nothing to stamp.
    if (manager.doLogin(ctx.hive(), false))
        return true;
    err(QStringLiteral("orvalen %1: 登录失败 (no usable WebDAV account; run orvalen webdav login URL USER)")
            .arg(command));
    return false;
}

bool isWebdavWord(const QString &word)
{
    return word == QLatin1String("login") || word == QLatin1String("list");
}

int webdav(AppContext &ctx, const QStringList &args)
{
    // With no arguments value(0) is empty, which falls through to the usage line and exit 2.
    const QString sub = args.value(0);
    if (sub == QLatin1String("login"))
        return webdavLogin(ctx, args.mid(1));
    if (sub == QLatin1String("list"))
        return webdavList(ctx, args.mid(1));
    err(QStringLiteral("usage: orvalen webdav login URL USER | orvalen webdav list [--json]"));
    return 2;
}

} // namespace CliCommands
