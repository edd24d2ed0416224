/*
 * Zips the backup folder into the archive, sealed with the item's key when one is set. The path
 * the archive got is stored in the result under archiveKey().
 */
#include "backup/ZipInterceptor.h"

#include "backup/AppArchive.h"
#include "backup/SealedArchive.h"

#include <QDebug>

InterceptorResp ZipInterceptor::process(const AssetItem &item, const Progress &progress)
{
    const BackupInfo &info = item.backupInfo;
    qInfo().noquote() << "ZipInterceptor Path = " + info.backupPath + "  zipPath = " + info.backupZipPath;
    InterceptorResp resp;
    // With a key the path can differ from backupZipPath, because zipSealed takes the next free
    // name of its minute; it also takes the fraction progress as it is.
    if (item.cipherKey) {
        resp.data.insert(archiveKey(),
                         SealedArchive::zipSealed(info.backupPath, info.backupZipPath, *item.cipherKey, progress));
    } else {
        resp.data.insert(archiveKey(),
                         AppArchive::zip(info.backupPath, info.backupZipPath, [&](qint64 done, qint64 total) {
                             // A total of zero reports nothing, which avoids a division by zero.
                             if (total > 0)
                                 progress(double(done) / double(total));
                         }));
    }
    qInfo().noquote() << "ZipInterceptor success";
    return resp;
}
