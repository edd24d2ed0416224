/*
 * Implements the sync command. It checks that a stored WebDAV account has an address and a user
 * name, runs a diary sync engine against it, and prints the uploaded, downloaded and conflict
 * counts as a line or as a JSON object. The first run is tried without a passphrase. Only when its
 * failure says one is needed is the user asked, and the run is then repeated once with the answer.
 */
#include "cli/CliCommands.h"

#include "app/AppContext.h"
#include "cli/WaitFor.h"

#include "base/Secret.h"
#include "model/Json.h"
#include "prefs/NoteHive.h"
#include "sync/SyncEngine.h"

#include <QCommandLineParser>

namespace CliCommands {

int sync(AppContext &ctx, const QStringList &args)
{
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("json"), QStringLiteral("Print the counts as one JSON object.")});
    if (!parser.parse(QStringList{QStringLiteral("sync")} + args) || !parser.positionalArguments().isEmpty()) {
        err(QStringLiteral("usage: orvalen sync [--json]"));
        return 2;
    }
    const std::optional<WebDavInfo> info = ctx.hive().getWebDav();
    if (!info || info->url.isEmpty() || info->username.isEmpty()) {
        err(QStringLiteral("orvalen sync: 还没有 WebDAV 账号 (run orvalen webdav login URL USER)"));
        return 1;
    }
    SyncReport report;
    try {
        // A failure of either run reaches the outer catch and exits 1 with the engine's
        // description.
        try {
            report = waitFor(SyncEngine::forDiary(ctx.db(), ctx.network(), ctx.hive(), *info)->run());
        } catch (const std::exception &e) {
            // Any failure other than a missing passphrase skips the second run.
            if (!SyncEngine::needsPassphrase(e))
                throw;
            // An encrypted account: once opened, its key is kept sealed like the archives' key.
            const Secret passphrase(readPassphrase(QStringLiteral("加密密码: ")));
            report = waitFor(SyncEngine::forDiary(ctx.db(), ctx.network(), ctx.hive(), *info, passphrase)->run());
        }
    } catch (const std::exception &e) {
        err(QStringLiteral("orvalen sync: ") + SyncEngine::describe(e));
        return 1;
    }
    if (parser.isSet(QStringLiteral("json"))) {
        Json j = Json::object();
        j["uploaded"] = report.uploaded;
        j["downloaded"] = report.downloaded;
        j["conflicts"] = report.conflicts;
        j["finishedAt"] = report.finishedAt;
        out(fromStd(j.dump()));
    } else {
        out(QStringLiteral("上传 %1 · 下载 %2 · 冲突 %3")
                .arg(report.uploaded)
                .arg(report.downloaded)
                .arg(report.conflicts));
    }
    return 0;
}

} // namespace CliCommands
