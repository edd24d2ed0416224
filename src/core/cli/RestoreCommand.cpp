/*
 * Runs the restore command. It takes one argument naming an existing file with an accepted name,
 * restores it through the local backup manager, and prints the note and category counts read back
 * afterwards.
 */
#include "cli/CliCommands.h"

#include "backup/AssetItem.h"
#include "backup/LocalManager.h"
#include "store/AppDB.h"

#include <QFileInfo>

namespace CliCommands {

int restore(const QStringList &args)
{
    if (args.size() != 1 || args[0].startsWith(QLatin1String("--"))) {
        err(QStringLiteral("usage: orvalen restore FILE"));
        // Status 2 marks a usage error; 1 marks a bad file.
        return 2;
    }
    const QFileInfo file(args[0]);
    if (!file.isFile()) {
        err(QStringLiteral("orvalen restore: %1 is not a file").arg(args[0]));
        return 1;
    }
    const QString refusal = LocalManager::checkImportPath(file.fileName());
    if (!refusal.isEmpty()) {
        err(QStringLiteral("orvalen restore: %1 (a .zip archive or a .json dump)").arg(refusal));
        return 1;
    }
    AssetItem item;
    item.localPath = file.absoluteFilePath();
    LocalManager manager;
    manager.restore(item).waitForFinished(); // rethrows the failing stage's error
    AppDB &db = AppDB::instance();
    // Fresh queries, so the counts show what the database holds after the restore.
    out(QStringLiteral("restored %1 notes and %2 categories from %3")
            .arg(db.noteDao().getByTimeDesc().result().size())
            .arg(db.categoryDao().getByTimeDesc().result().size())
            .arg(item.localPath));
    return 0;
}

} // namespace CliCommands
