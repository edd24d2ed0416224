#pragma once

#include "backup/AssetItem.h"
#include "backup/BaseInterceptor.h"

#include <functional>

// Archives encrypted with the diary's key: the same ZIP archive inside an encrypted file
// (ArchiveCipher), under the same archive names; the file's first bytes tell the two apart. The plain
// archive only ever lies in the private work folder: a backup zips there and writes the encrypted file
// beside its target; a restore opens the encrypted file into the work folder and reads that.
class SealedArchive final
{
public:
    // Where an opened (decrypted) archive lies during a restore; removed when the job ends.
    static QString openedPath();
    // The archive the stages of a restore read: the opened copy when `item`'s archive is encrypted.
    static QString readablePath(const AssetItem &item);
    // Zips `dir` in the work folder and places it encrypted with `key` at `archivePath` (or the next
    // free archive name of its minute); returns the path it got. Throws BackupError or CipherError.
    static QString zipSealed(const QString &dir, const QString &archivePath, const CipherKey &key,
                             const std::function<void(double)> &progress);
    // Opens the encrypted archive of `item` into openedPath() with its key (when the salt is the
    // archive's) or its passphrase. Throws CipherError: NoPassphrase when neither is given,
    // WrongPassphrase when they do not open it; nothing of the diary is touched.
    static void open(const AssetItem &item, const std::function<void(double)> &progress);
};

// The first stage of a restore (after a download): opens an encrypted archive; a plain one passes.
class OpenSealedInterceptor final : public BaseInterceptor
{
public:
    InterceptorResp process(const AssetItem &item, const Progress &progress) override;
    QString name() const override { return QStringLiteral("OpenSealedInterceptor"); }
    JobActivity activity() const override { return JobActivity::Restore; }
    bool stopsHalfWay() const override { return true; }
    int weight() const override { return 1; }
};
