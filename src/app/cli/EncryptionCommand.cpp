/*
 * Handles `orvalen encryption`. status only reads the preferences, off clears both the stored key
 * and the passphrase check, and set reads a passphrase, asks for it twice on a terminal, requires
 * 8 characters and stores the key derived from it. Every early failure wipes the typed text before
 * returning.
 */
#include "cli/CliCommands.h"

#include "app/AppContext.h"
#include "crypto/ArchiveCipher.h"
#include "prefs/NoteHive.h"

namespace CliCommands {

int encryption(AppContext &ctx, const QStringList &args)
{
    const QString word = args.value(0);
    if (args.size() != 1 ||
        (word != QLatin1String("set") && word != QLatin1String("off") && word != QLatin1String("status"))) {
        err(QStringLiteral("usage: orvalen encryption set|off|status (the passphrase from stdin or "
                           "ORVALEN_PASSPHRASE)"));
        return 2;
    }
    NoteHive &hive = ctx.hive();
    if (word == QLatin1String("status")) {
        // Backups count as encrypted when either a stored key or a passphrase check is present.
        out(hive.getArchiveKey() || hive.getArchiveCheck() ? QStringLiteral("备份已加密")
                                                           : QStringLiteral("备份未加密"));
        return 0;
    }
    if (word == QLatin1String("off")) {
        hive.putArchiveKey(std::nullopt);
        hive.putArchiveCheck(std::nullopt);
        out(QStringLiteral("备份不再加密；已有的加密备份仍需原来的加密密码才能恢复"));
        return 0;
    }
    const bool fromEnvironment = qEnvironmentVariableIsSet("ORVALEN_PASSPHRASE");
    if (!fromEnvironment && canAsk())
        err(QStringLiteral("忘记加密密码后，加密的备份将无法恢复，任何人都无法找回。"));
    QString passphrase = readPassphrase(QStringLiteral("加密密码: "));
    // The second prompt appears only when the passphrase was typed on a terminal; a passphrase
    // from the environment or a pipe is taken once.
    if (!fromEnvironment && canAsk()) {
        QString again = readSecret(QStringLiteral("再输入一次: "));
        const bool same = again == passphrase;
        Secret::wipe(again);
        if (!same) {
            Secret::wipe(passphrase);
            err(QStringLiteral("orvalen encryption: 两次输入的加密密码不一致，什么都没有改变"));
            return 1;
        }
    }
    // size() counts UTF-16 units, so "abcdefg" (7) is refused and "abcdefgh" (8) is accepted.
    if (passphrase.size() < 8) {
        Secret::wipe(passphrase);
        err(QStringLiteral("orvalen encryption: 加密密码至少需要 8 个字符"));
        return 1;
    }
    const Secret secret(passphrase);
    Secret::wipe(passphrase);
    hive.putArchiveKey(CipherKey::create(secret));
    // The check is cleared so that backupKey uses the stored key and no longer asks for a
    // passphrase on each backup.
    hive.putArchiveCheck(std::nullopt);
    out(QStringLiteral("之后的备份都会加密"));
    return 0;
}

} // namespace CliCommands
