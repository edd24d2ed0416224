/*
 * The download stage of a WebDAV restore. It first checks that the item names a file whose local
 * name equals the remote one, then hands the transfer to WebDavImpl and turns byte counts into a
 * fraction.
 */
#include "backup/WebdavDownloadInterceptor.h"

#include "backup/BackupError.h"

#include <QDebug>
#include <QFileInfo>

QFuture<InterceptorResp> WebdavDownloadInterceptor::start(const AssetItem &item, const Progress &progress,
                                                          QObject *context)
{
    const QString fileName = QFileInfo(item.localPath).fileName();
    // Refused cases are a trailing slash; an empty, "." or ".." local name; and a local name that
    // differs from the last segment of the remote path. Example: cloudPath "orvalen/a.zip" with
    // localPath "/r/b.zip" is refused.
    if (item.cloudPath.endsWith(QLatin1Char('/')) || fileName.isEmpty() || fileName == QLatin1String(".") ||
        fileName == QLatin1String("..") || fileName != item.cloudPath.mid(item.cloudPath.lastIndexOf('/') + 1))
        return QtFuture::makeExceptionalFuture<InterceptorResp>(BackupError(
            BackupError::Kind::NotArchive, QStringLiteral("%1 is not an archive file").arg(item.cloudPath)));
    return m_impl
        .download(item,
                  [progress](qint64 done, qint64 total) {
                      qInfo().noquote() << QStringLiteral("download count = %1 total = %2").arg(done).arg(total);
                      // `progress` may be empty, and a total of zero is logged but not reported.
                      if (progress && total > 0)
                          progress(double(done) / double(total));
                  })
        .then(context, [](QFuture<void> downloaded) {
            downloaded.waitForFinished();
            return InterceptorResp{};
        });
}
