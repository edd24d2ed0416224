#pragma once

#include "backup/BaseInterceptor.h"
#include "backup/WebDavImpl.h"

// Downloads the archive item.cloudPath of a WebDAV restore into item.localPath. A folder of the
// listing, or a name that would leave the restore folder, is refused before anything is sent.
class WebdavDownloadInterceptor final : public BaseInterceptor
{
public:
    explicit WebdavDownloadInterceptor(WebDavImpl impl) : m_impl(std::move(impl)) {}

    // The transfer runs on the runner's thread (the network manager's) and does not block it.
    QFuture<InterceptorResp> start(const AssetItem &item, const Progress &progress, QObject *context) override;
    QString name() const override { return QStringLiteral("WebdavDownloadInterceptor"); }
    JobActivity activity() const override { return JobActivity::Download; }
    int weight() const override { return 6; }

private:
    WebDavImpl m_impl;
};
