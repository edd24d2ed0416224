#include "cli/CliCommands.h"

#include "backup/AssetItem.h"
#include "backup/LocalManager.h"
#include "store/AppDB.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace CliCommands {

int restore(const QStringList &args)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("A .zip archive or a .json dump."));
    parser.addOption({QStringLiteral("yes"), QStringLiteral("Replace the diary without asking.")});
    if (!parser.parse(QStringList{QStringLiteral("restore")} + args) || parser.positionalArguments().size() != 1) {
        err(QStringLiteral("usage: orvalen restore FILE [--yes]"));
        return 2;
    }
    const QString path = parser.positionalArguments().constFirst();
    const QFileInfo file(path);
    if (!file.isFile()) {
        err(QStringLiteral("orvalen restore: %1 is not a file").arg(path));
        return 1;
    }
    const QString refusal = LocalManager::checkImportPath(file.fileName());
    if (!refusal.isEmpty()) {
        err(QStringLiteral("orvalen restore: %1 (a .zip archive or a .json dump)").arg(refusal));
        return 1;
    }
    if (!parser.isSet(QStringLiteral("yes")) && canAsk() &&
        !confirm(QStringLiteral("恢复会覆盖当前数据，确定恢复？"))) {
        err(QStringLiteral("orvalen restore: cancelled, nothing was changed"));
        return 1;
    }
    AssetItem item;
    item.localPath = file.absoluteFilePath();
    LocalManager manager;
    manager.restore(item).waitForFinished(); // rethrows the failing stage's error
    AppDB &db = AppDB::instance();
    out(QStringLiteral("restored %1 notes and %2 categories from %3")
            .arg(db.noteDao().countLive().result())
            .arg(db.categoryDao().count().result())
            .arg(item.localPath));
    return 0;
}

} // namespace CliCommands
