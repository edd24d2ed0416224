#include "cli/CliCommands.h"
#include "cli/WebdavCli.h"

#include "app/AppContext.h"
#include "backup/AssetItem.h"
#include "backup/LocalManager.h"
#include "backup/WebdavUploadInterceptor.h"
#include "backup/ZipInterceptor.h"
#include "prefs/NoteHive.h"

#include <QFileInfo>

namespace CliCommands {

namespace {

// The key of new archives: the stored one, or when the passphrase is asked each time, the one the
// passphrase gives (read like every passphrase of the command line). Throws when it is not the passphrase.
std::optional<CipherKey> backupKey(NoteHive &hive)
{
    const std::optional<PassphraseCheck> check = hive.getArchiveCheck();
    if (!check)
        return hive.getArchiveKey();
    QString typed = readPassphrase(QStringLiteral("加密密码: "));
    const Secret passphrase(typed);
    Secret::wipe(typed);
    std::optional<CipherKey> key = check->keyFor(passphrase);
    if (!key)
        throw OrvalenError(QStringLiteral("备份失败: 加密密码不正确"));
    return key;
}

} // namespace

int backup(AppContext &ctx, const QStringList &args)
{
    if (args == QStringList{QStringLiteral("--webdav")}) {
        WebdavManager manager = webdavManager(ctx);
        if (!loginStored(ctx, manager, QStringLiteral("backup")))
            return 1;
        AssetItem item = WebdavManager::backupItem();
        item.cipherKey = backupKey(ctx.hive());
        const InterceptorResp done = awaitRemote(manager.backup(item), QStringLiteral("备份失败"));
        out(done.data.value(WebdavUploadInterceptor::remoteKey()).toString());
        return 0;
    }
    if (args.size() != 1 || args[0].startsWith(QLatin1String("--"))) {
        err(QStringLiteral("usage: orvalen backup DIR | orvalen backup --webdav"));
        return 2;
    }
    const QFileInfo folder(args[0]);
    if (!folder.isDir()) {
        err(QStringLiteral("orvalen backup: %1 is not a folder").arg(args[0]));
        return 1;
    }
    AssetItem item;
    item.cipherKey = backupKey(ctx.hive());
    item.backupInfo.backupZipPath = LocalManager::zipPathIn(folder.absoluteFilePath());
    LocalManager manager(ctx.jobs(), DiaryTables(ctx.db()));
    const InterceptorResp done = waitFor(manager.backup(item)); // rethrows the failing stage's error
    out(done.data.value(ZipInterceptor::archiveKey()).toString());
    return 0;
}

} // namespace CliCommands
