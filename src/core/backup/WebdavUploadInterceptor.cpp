#include "backup/WebdavUploadInterceptor.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>

InterceptorResp WebdavUploadInterceptor::process(const AssetItem &item, const Progress &progress)
{
    bool ok = false;
    InterceptorResp resp;
    try {
        resp.data.insert(remoteKey(), WebDavClient::await(m_impl.upload(item, [&progress](qint64 done, qint64 total) {
                             if (progress && total > 0)
                                 progress(double(done) / double(total));
                         })));
        ok = true;
    } catch (...) {
        qInfo().noquote() << "WebdavUploadInterceptor upload false";
        QFile::remove(item.backupInfo.backupZipPath);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        throw;
    }
    qInfo().noquote() << QStringLiteral("WebdavUploadInterceptor upload %1").arg(ok ? "true" : "false");
    // The archive is a full copy of the diary: it does not stay behind in the work folder.
    QFile::remove(item.backupInfo.backupZipPath);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return resp;
}
