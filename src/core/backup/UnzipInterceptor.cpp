#include "backup/UnzipInterceptor.h"

#include "backup/AppArchive.h"
#include "backup/BackupError.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

InterceptorResp UnzipInterceptor::process(const AssetItem &item, const Progress &progress)
{
    if (QFileInfo::exists(item.unzipPath) && !QDir(item.unzipPath).removeRecursively())
        throw BackupError(BackupError::Kind::FileIo, QStringLiteral("cannot empty %1").arg(item.unzipPath));
    qInfo().noquote() << "unzip " + item.localPath + " => " + item.unzipPath;
    AppArchive::unzip(item.localPath, item.unzipPath, [&](qint64 done, qint64 total) {
        if (total > 0)
            progress(double(done) / double(total));
    });
    qInfo().noquote() << "unzip success";
    return {};
}
