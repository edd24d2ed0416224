/*
 * Seals and opens encrypted backup archives. zipSealed zips a folder into a plain archive,
 * encrypts it into a hidden file beside the target, and lets AppArchive::placeNew move it into
 * place. open decrypts an encrypted localPath into openedPath(), and readablePath then names that
 * file for the later stages, or localPath when the archive is not encrypted.
 */
#include "backup/SealedArchive.h"

#include "backup/AppArchive.h"
#include "paths/AppPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

QString SealedArchive::openedPath()
{
    return AppPath::getRestoreDir() + QStringLiteral("opened-archive.zip");
}

QString SealedArchive::readablePath(const AssetItem &item)
{
    return ArchiveCipher::isEncrypted(item.localPath) ? openedPath() : item.localPath;
}

QString SealedArchive::zipSealed(const QString &dir, const QString &archivePath, const CipherKey &key,
                                 const std::function<void(double)> &progress)
{
    // The plain archive stays in the private work folder, beside (not inside) the tree it packs.
    const QString plain = QDir::cleanPath(dir) + QStringLiteral("-plain.zip");
    QFile::remove(plain);
    AppArchive::zip(dir, plain, [&](qint64 done, qint64 total) {
        // Zipping covers the first 80% of progress and encryption the rest; halfway through
        // encryption, for example, reports 0.8+0.2*0.5 = 0.9.
        if (total > 0 && progress)
            progress(0.8 * double(done) / double(total));
    });
    const QFileInfo target(archivePath);
    // The temporary name is ".<target name>.<uuid>" in the target's folder, so it never clashes
    // with the archive or an earlier attempt.
    const QString sealing = target.absoluteDir().absoluteFilePath(
        QStringLiteral(".%1.%2").arg(target.fileName(), QUuid::createUuid().toString(QUuid::Id128)));
    try {
        ArchiveCipher::encryptFile(plain, sealing, key, [&](qint64 done, qint64 total) {
            if (total > 0 && progress)
                progress(0.8 + 0.2 * double(done) / double(total));
        });
        QFile::remove(plain);
        // The returned path is the one placeNew chose, which may differ from archivePath.
        const QString placed = AppArchive::placeNew(sealing, archivePath);
        QFile::remove(sealing);
        return placed;
    } catch (...) {
        QFile::remove(plain);
        QFile::remove(sealing);
        throw;
    }
}

void SealedArchive::open(const AssetItem &item, const std::function<void(double)> &progress)
{
    const CipherKey header = ArchiveCipher::readHeader(item.localPath);
    CipherKey key;
    // The stored key is reused only when its salt matches the archive header. Otherwise the key is
    // derived from the passphrase with the header's salt and limits. With neither, opening fails
    // with NoPassphrase.
    if (item.cipherKey && item.cipherKey->salt == header.salt)
        key = *item.cipherKey;
    else if (!item.passphrase.isEmpty())
        key = CipherKey::derive(item.passphrase, header.salt, header.opsLimit, header.memLimit);
    else
        throw CipherError(CipherError::Kind::NoPassphrase, QStringLiteral("the archive is encrypted"));
    // Any earlier opened archive is removed before decrypting.
    QFile::remove(openedPath());
    ArchiveCipher::decryptFile(item.localPath, openedPath(), key, [&](qint64 done, qint64 total) {
        if (total > 0 && progress)
            progress(double(done) / double(total));
    });
}

InterceptorResp OpenSealedInterceptor::process(const AssetItem &item, const Progress &progress)
{
    if (ArchiveCipher::isEncrypted(item.localPath))
        SealedArchive::open(item, progress);
    return {};
}
