#include "backup/UnzipInterceptor.h"

#include "backup/AppArchive.h"
#include "paths/PrivateDir.h"

#include <QDebug>

InterceptorResp UnzipInterceptor::process(const AssetItem &item, const Progress &progress)
{
    PrivateDir::removeTree(item.unzipPath);
    qInfo().noquote() << "unzip " + item.localPath + " => " + item.unzipPath;
    AppArchive::unzip(item.localPath, item.unzipPath, [&](qint64 done, qint64 total) {
        if (total > 0)
            progress(double(done) / double(total));
    });
    qInfo().noquote() << "unzip success";
    return {};
}
