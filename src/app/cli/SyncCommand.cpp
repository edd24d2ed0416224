#include "cli/CliCommands.h"

#include "app/AppContext.h"
#include "cli/WaitFor.h"

#include "backup/WebDavImpl.h"
#include "model/Json.h"
#include "paths/AppPath.h"
#include "prefs/NoteHive.h"
#include "sync/SyncEngine.h"

#include <QCommandLineParser>
#include <QSysInfo>

namespace CliCommands {

// The name this device shows in conflict copies: ORVALEN_DEVICE_NAME, else the host name.
QString deviceName()
{
    const QString named = qEnvironmentVariable("ORVALEN_DEVICE_NAME").trimmed();
    return named.isEmpty() ? QSysInfo::machineHostName() : named;
}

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
    const WebDavClient::Account account{info->url, info->username, info->password, WebDavImpl::policyFor(*info)};
    SyncEngine engine(ctx.db(), ctx.network(), account,
                      {AppPath::getDatabaseDir(), AppPath::getImageDir(), AppPath::getTempDir(), deviceName()});
    SyncReport report;
    try {
        report = waitFor(engine.run());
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
