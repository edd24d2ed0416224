#include "cli/CliCommands.h"

#include "backup/AssetItem.h"
#include "backup/LocalManager.h"

#include <QFileInfo>

namespace CliCommands {

int backup(const QStringList &args)
{
    if (args.size() != 1 || args[0].startsWith(QLatin1String("--"))) {
        err(QStringLiteral("usage: orvalen backup DIR"));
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
