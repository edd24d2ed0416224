#include "backup/WebdavUploadInterceptor.h"

#include <QDebug>
#include <QFile>

QFuture<InterceptorResp> WebdavUploadInterceptor::start(const AssetItem &item, const Progress &progress,
                                                        QObject *context)
{
    const QString archive = item.backupInfo.backupZipPath;
    return m_impl
        .upload(item,
                [progress](qint64 done, qint64 total) {
                    if (progress && total > 0)
                        progress(double(done) / double(total));
                })
        .then(context, [archive](QFuture<QString> uploaded) {
            // The archive is a full copy of the diary: it does not stay behind in the work folder,
            // whether the upload succeeded or not.
            QFile::remove(archive);
            try {
                InterceptorResp resp;
                resp.data.insert(remoteKey(), uploaded.result());
                qInfo().noquote() << "WebdavUploadInterceptor upload true";
                return resp;
            } catch (...) {
                qInfo().noquote() << "WebdavUploadInterceptor upload false";
                throw;
            }
        });
}
