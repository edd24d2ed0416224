/*
 * Unpacks a restore's archive into its unzip folder after emptying that folder. It reads the
 * decrypted copy when the archive is sealed, leaves the dump entry inside the archive, and reports
 * progress as a fraction of the bytes.
 */
#include "backup/UnzipInterceptor.h"

#include "backup/AppArchive.h"
#include "backup/RestoreInterceptor.h"
#include "backup/RestoreProfile.h"
#include "backup/SealedArchive.h"
#include "paths/PrivateDir.h"

#include <QDebug>

InterceptorResp UnzipInterceptor::process(const AssetItem &item, const Progress &progress)
{
    RestoreProfile::start();
    // Emptying first keeps any file of an earlier unpack from mixing into this restore's tree.
    PrivateDir::removeTree(item.unzipPath);
    RestoreProfile::mark("old unpack folder removed");
    qInfo().noquote() << "unzip " + item.localPath + " => " + item.unzipPath;
    // The dump stays in the archive: the restore parses it as it inflates.
    AppArchive::unzip(SealedArchive::readablePath(item), item.unzipPath,
                      [&](qint64 done, qint64 total) {
                          // A total of zero reports nothing, which avoids a division by zero.
                          if (total > 0)
                              progress(double(done) / double(total));
                      },
                      {RestoreInterceptor::dumpEntry()});
    qInfo().noquote() << "unzip success";
    return {};
}
