/*
 * Implements "info": collects the note counts, folders, stored settings, account, WebDAV target
 * and automatic backup state into one JSON object. It then prints either that object (--json) or a
 * readable summary of the same facts. The counts and backup state are read once, before the output
 * is chosen, so both forms show the same numbers. Nothing is written: the device id and all
 * settings are only read.
 */
#include "cli/CliCommands.h"

#include "app/AppContext.h"
#include "backup/AutoBackup.h"

#include "model/Json.h"
#include "paths/AppPath.h"
#include "prefs/NoteHive.h"
#include "store/AppDB.h"
#include "webdav/WebDavClient.h"

#include <QCommandLineParser>

namespace CliCommands {

int info(AppContext &ctx, const QStringList &args)
{
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("json"), QStringLiteral("Print one JSON object.")});
    if (!parser.parse(QStringList{QStringLiteral("info")} + args)) {
        err(parser.errorText());
        return 2;
    }
    AppDB &db = ctx.db();
    // The live, trash and category counts go into both the JSON fields and the text lines.
    const int64_t live = db.noteDao().countLive().result();
    const int64_t trash = db.noteDao().countTrash().result();
    const int64_t categories = db.categoryDao().count().result();

    NoteHive &hive = ctx.hive();
    const QString deviceId = hive.storedDeviceId(); // made by the window's first use, never here
    Json j = Json::object();
    j["documentsDir"] = toStd(AppPath::getDocumentDir());
    j["databasePath"] = toStd(db.databasePath());
    j["tempDir"] = toStd(AppPath::getTempDir());
    j["notes"] = live;
    j["trash"] = trash;
    j["categories"] = categories;
    Json settings = Json::object();
    settings["first"] = hive.getFirst();
    settings["expand"] = hive.getSettingExpand();
    settings["day_goal"] = hive.getDayGoal();
    // An empty device id becomes JSON null, not an empty string.
    settings["deviceId"] = deviceId.isEmpty() ? Json(nullptr) : Json(toStd(deviceId));
    j["settings"] = settings;
    // A missing account is written as null, so the "user" key is always present; webdav and
    // autoBackup.last follow the same rule.
    if (const auto user = hive.getUser()) {
        Json u = Json::object();
        u["nickname"] = toStd(user->nickname);
        u["userId"] = user->userId;
        j["user"] = u;
    } else {
        j["user"] = nullptr;
    }
    if (const auto dav = hive.getWebDav()) {
        Json w = Json::object();
        w["url"] = toStd(WebDavClient::displayUrl(dav->url)); // never a password written into the URL
        w["username"] = toStd(dav->username);
        j["webdav"] = w;
    } else {
        j["webdav"] = nullptr;
    }

    // The automatic backups: the choice and the last run (the folder is the user's own choice; no secret).
    const AutoBackup::Settings autoSettings = AutoBackup::settings(hive);
    const std::optional<AutoBackup::Outcome> autoLast = AutoBackup::lastOutcome(hive);
    // Any period other than Daily or Weekly is shown as "off".
    const QString periodWord = autoSettings.period == AutoBackup::Period::Daily    ? QStringLiteral("daily")
                               : autoSettings.period == AutoBackup::Period::Weekly ? QStringLiteral("weekly")
                                                                                   : QStringLiteral("off");
    Json a = Json::object();
    a["period"] = toStd(periodWord);
    // An empty backup folder becomes null.
    a["folder"] = autoSettings.folder.isEmpty() ? Json(nullptr) : Json(toStd(autoSettings.folder));
    a["webdav"] = autoSettings.webdav;
    if (autoLast) {
        Json l = Json::object();
        l["time"] = autoLast->timeMs;
        l["ok"] = autoLast->ok;
        l["where"] = toStd(autoLast->where);
        l["message"] = toStd(autoLast->message);
        a["last"] = l;
    } else {
        a["last"] = nullptr;
    }
    j["autoBackup"] = a;

    if (parser.isSet(QStringLiteral("json"))) {
        // With --json only the dumped object is printed, and the text summary is skipped.
        out(fromStd(j.dump()));
        return 0;
    }
    out(QStringLiteral("Documents:   %1").arg(AppPath::getDocumentDir()));
    out(QStringLiteral("Database:    %1").arg(db.databasePath()));
    out(QStringLiteral("Temporary:   %1").arg(AppPath::getTempDir()));
    out(QStringLiteral("Notes:       %1 (%2 in the trash)").arg(live).arg(trash));
    out(QStringLiteral("Categories:  %1").arg(categories));
    out(QStringLiteral("Panel:       %1")
            .arg(hive.getSettingExpand() ? QStringLiteral("wide") : QStringLiteral("narrow")));
    out(QStringLiteral("Daily goal:  %1").arg(hive.getDayGoal()));
    out(QStringLiteral("Device id:   %1").arg(deviceId.isEmpty() ? QStringLiteral("none yet") : deviceId));
    // The text form reads the account and WebDAV settings from the hive again instead of reusing
    // the values above.
    const auto user = hive.getUser();
    out(QStringLiteral("Account:     %1").arg(user ? user->nickname : QStringLiteral("not signed in")));
    const auto dav = hive.getWebDav();
    out(QStringLiteral("WebDAV:      %1")
            .arg(dav ? dav->username + QStringLiteral(" @ ") + WebDavClient::displayUrl(dav->url)
                     : QStringLiteral("not set")));
    // Example: Daily with folder "/b" and webdav set prints "daily to /b and WebDAV". Daily with
    // neither prints "daily to nowhere". Off prints just "off", whatever the targets are.
    QStringList targets;
    if (!autoSettings.folder.isEmpty())
        targets.append(autoSettings.folder);
    if (autoSettings.webdav)
        targets.append(QStringLiteral("WebDAV"));
    out(QStringLiteral("Auto backup: %1")
            .arg(autoSettings.period == AutoBackup::Period::Off
                     ? periodWord
                     : periodWord + QStringLiteral(" to ") +
                           (targets.isEmpty() ? QStringLiteral("nowhere") : targets.join(QStringLiteral(" and ")))));
    // AutoBackup::describe formats the last outcome; "never" appears when no outcome is stored.
    out(QStringLiteral("Last auto:   %1").arg(autoLast ? AutoBackup::describe(*autoLast) : QStringLiteral("never")));
    return 0;
}

} // namespace CliCommands
