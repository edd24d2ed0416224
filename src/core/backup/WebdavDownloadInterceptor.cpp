#include "backup/WebdavDownloadInterceptor.h"

#include "backup/BackupError.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>

InterceptorResp WebdavDownloadInterceptor::process(const AssetItem &item, const Progress &progress)
{
    const QString fileName = QFileInfo(item.localPath).fileName();
    if (item.cloudPath.endsWith(QLatin1Char('/')) || fileName.isEmpty() || fileName == QLatin1String(".") ||
        fileName == QLatin1String("..") || fileName != item.cloudPath.mid(item.cloudPath.lastIndexOf('/') + 1))
        throw BackupError(BackupError::Kind::NotArchive,
                          QStringLiteral("%1 is not an archive file").arg(item.cloudPath));
    try {
        WebDavClient::await(m_impl.download(item, [&progress](qint64 done, qint64 total) {
            qInfo().noquote() << QStringLiteral("download count = %1 total = %2").arg(done).arg(total);
            if (progress && total > 0)
                progress(double(done) / double(total));
        }));
    } catch (...) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        throw;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return InterceptorResp{};
}
