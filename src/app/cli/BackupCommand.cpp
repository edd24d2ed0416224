#include "cli/CliCommands.h"
#include "cli/WebdavCli.h"

#include "backup/AssetItem.h"
#include "backup/LocalManager.h"

#include <QFileInfo>

namespace CliCommands {

int backup(const QStringList &args)
{
    if (args == QStringList{QStringLiteral("--webdav")}) {
        WebdavManager manager;
        if (!loginStored(manager, QStringLiteral("backup")))
            return 1;
        const AssetItem item = WebdavManager::backupItem();
        awaitRemote(manager.backup(item), QStringLiteral("备份失败"));
        out(item.cloudPath);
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
    item.backupInfo.backupZipPath = LocalManager::zipPathIn(folder.absoluteFilePath());
    LocalManager manager;
    manager.backup(item).waitForFinished(); // rethrows the failing stage's error
    out(item.backupInfo.backupZipPath);
    return 0;
}

} // namespace CliCommands
