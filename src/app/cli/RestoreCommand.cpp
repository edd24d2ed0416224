/*
 * Implements the restore command, which replaces the diary with a local .zip archive or .json
 * dump, or with an archive fetched from the stored WebDAV account. restore parses the arguments
 * and either hands off to restoreWebdav or checks the file itself. It then gathers the key or
 * passphrase an encrypted archive needs and asks for confirmation when canAsk allows and --yes is
 * absent. Finally it waits on a LocalManager restore. On success both paths print the note and
 * category counts read back from the database, and cipher failures become a message with exit code
 * 1.
 */
#include "cli/CliCommands.h"

#include "app/AppContext.h"
#include "cli/WebdavCli.h"

#include "backup/ArchiveSummary.h"
#include "backup/AssetItem.h"
#include "backup/BackupError.h"
#include "backup/BackupName.h"
#include "backup/LocalManager.h"
#include "backup/SealedArchive.h"
#include "paths/AppPath.h"
#include "prefs/NoteHive.h"
#include "store/AppDB.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace CliCommands {

namespace {

void printCounts(AppContext &ctx, const QString &source)
{
    // The counts are read from the database after the restore, so they show what the diary now
    // holds.
    AppDB &db = ctx.db();
    out(QStringLiteral("restored %1 notes and %2 categories from %3")
            .arg(db.noteDao().countLive().result())
            .arg(db.categoryDao().count().result())
            .arg(source));
}

// Tells what the archive holds and what it replaces, then asks "恢复会覆盖当前数据，确定恢复？".
bool confirmReplacing(const QString &summary)
{
    err(summary);
    return confirm(QStringLiteral("恢复会覆盖当前数据，确定恢复？"));
}

// The same as a job's question: a command has no window to keep alive while it reads the answer.
QFuture<bool> askReplacing(const QString &summary)
{
    return QtFuture::makeReadyFuture(confirmReplacing(summary));
}

// The remote archive `name` (the newest when empty) of the stored account.
int restoreWebdav(AppContext &ctx, const QString &name, bool yes)
{
    WebdavManager manager = webdavManager(ctx);
    if (!loginStored(ctx, manager, QStringLiteral("restore")))
        return 1;
    const QList<AssetItem> items = awaitRemote(manager.fetch(), QStringLiteral("还原失败"));
    // Without a name, the newest archive: folders and other files are passed over.
    const auto found = std::find_if(items.begin(), items.end(), [&name](const AssetItem &item) {
        if (item.cloudPath.endsWith(QLatin1Char('/')))
            return false;
        return name.isEmpty() ? BackupName::isArchive(item.name) : item.name == name;
    });
    if (found == items.end()) {
        err(name.isEmpty() ? QStringLiteral("orvalen restore: the WebDAV account holds no archive")
                           : QStringLiteral("orvalen restore: the WebDAV account holds no archive %1").arg(name));
        return 1;
    }
    // The archive is described once downloaded, before anything is replaced.
    ConfirmInterceptor::Ask ask;
    // ask stays empty with --yes or when no answer can be read, and the restore then runs without
    // the question.
    if (!yes && canAsk())
        ask = askReplacing;
    AssetItem item = *found;
    // The stored archive key is tried first. A NoPassphrase cipher error below leads to one more
    // try with a typed passphrase.
    item.cipherKey = ctx.hive().getArchiveKey();
    try {
        waitFor(manager.restore(item, ask));
    } catch (const std::exception &e) {
        const std::optional<CipherError> cipher = CipherError::carriedBy(e);
        if (cipher && cipher->kind() == CipherError::Kind::NoPassphrase) {
            // Encrypted with another key: downloaded once more and opened with the passphrase.
            item.passphrase = Secret(readPassphrase(QStringLiteral("加密密码: ")));
            try {
                // Every failure of the second try, cipher errors included, is reported through
                // describe.
                waitFor(manager.restore(item, ask));
            } catch (const std::exception &again) {
                throw OrvalenError(QStringLiteral("还原失败: ") + WebdavManager::describe(again));
            }
            printCounts(ctx, found->cloudPath);
            return 0;
        }
        // Other cipher errors carry their own user text. A cancelled restore prints a message and
        // exits 1 instead of throwing.
        if (cipher)
            throw OrvalenError(QStringLiteral("还原失败: ") + cipher->userText());
        if (!BackupError::isCancelled(e))
            throw OrvalenError(QStringLiteral("还原失败: ") + WebdavManager::describe(e));
        err(QStringLiteral("orvalen restore: cancelled, nothing was changed"));
        return 1;
    }
    printCounts(ctx, found->cloudPath);
    return 0;
}

} // namespace

int restore(AppContext &ctx, const QStringList &args)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("A .zip archive or a .json dump."));
    parser.addOption({QStringLiteral("yes"), QStringLiteral("Replace the diary without asking.")});
    parser.addOption({QStringLiteral("webdav"), QStringLiteral("Restore from the stored WebDAV account.")});
    // The command word is prepended because QCommandLineParser takes the first element as the
    // program name.
    const bool parsed = parser.parse(QStringList{QStringLiteral("restore")} + args);
    // --webdav with at most one positional argument takes precedence. The positional then names
    // the remote archive, and when it is absent value(0) is empty, which means the newest.
    if (parsed && parser.isSet(QStringLiteral("webdav")) && parser.positionalArguments().size() <= 1)
        return restoreWebdav(ctx, parser.positionalArguments().value(0), parser.isSet(QStringLiteral("yes")));
    if (!parsed || parser.positionalArguments().size() != 1) {
        err(QStringLiteral("usage: orvalen restore FILE [--yes] | orvalen restore --webdav [NAME] [--yes]"));
        return 2;
    }
    const QString path = parser.positionalArguments().constFirst();
    const QFileInfo file(path);
    if (!file.isFile()) {
        err(QStringLiteral("orvalen restore: %1 is not a file").arg(path));
        return 1;
    }
    // checkImportPath judges only the file name. A non-empty result is the reason for refusing it.
    const QString refusal = LocalManager::checkImportPath(file.fileName());
    if (!refusal.isEmpty()) {
        err(QStringLiteral("orvalen restore: %1 (a .zip archive or a .json dump)").arg(refusal));
        return 1;
    }
    AssetItem item;
    item.localPath = file.absoluteFilePath();
    try {
        if (ArchiveCipher::isEncrypted(item.localPath)) {
            item.cipherKey = ctx.hive().getArchiveKey();
            // The passphrase is asked only when no archive key is stored, or when the stored key's
            // salt differs from the salt in the archive's header.
            if (!item.cipherKey || item.cipherKey->salt != ArchiveCipher::readHeader(item.localPath).salt)
                item.passphrase = Secret(readPassphrase(QStringLiteral("加密密码: ")));
        }
        const bool ask = !parser.isSet(QStringLiteral("yes")) && canAsk();
        if (ask) {
            // An encrypted archive is opened first, so the question can say what it holds.
            if (ArchiveCipher::isEncrypted(item.localPath))
                SealedArchive::open(item, {});
            const bool yes = confirmReplacing(
                ArchiveSummary::sentence(ArchiveSummary::read(SealedArchive::readablePath(item)),
                                         ArchiveSummary::current(DiaryTables(ctx.db()), AppPath::getAssetsDir())));
            // The opened copy is removed right after it is summarised, and again in the catch, so
            // it does not outlive the question.
            QFile::remove(SealedArchive::openedPath());
            if (!yes) {
                err(QStringLiteral("orvalen restore: cancelled, nothing was changed"));
                return 1;
            }
        }
        LocalManager manager(ctx.jobs(), DiaryTables(ctx.db()));
        waitFor(manager.restore(item)); // rethrows the failing stage's error
    } catch (const std::exception &e) {
        QFile::remove(SealedArchive::openedPath());
        const std::optional<CipherError> cipher = CipherError::carriedBy(e);
        // Only cipher errors become a message here. Any other failure propagates to the caller
        // unchanged.
        if (!cipher)
            throw;
        err(QStringLiteral("orvalen restore: 还原失败: %1，什么都没有改变").arg(cipher->userText()));
        return 1;
    }
    printCounts(ctx, item.localPath);
    return 0;
}

} // namespace CliCommands
