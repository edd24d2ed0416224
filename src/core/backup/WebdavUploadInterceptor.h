#pragma once

#include "backup/BaseInterceptor.h"
#include "backup/WebDavImpl.h"

// Uploads the archive of a WebDAV backup to item.cloudPath (or the next free archive name, told
// in the result under remoteKey()) and removes the local copy afterwards. An upload that did not
// end with the archive listed on the server at its full size fails the chain with the reason
// (WebDavError), leaving every remote file that was there before as it was.
class WebdavUploadInterceptor final : public BaseInterceptor
{
public:
    explicit WebdavUploadInterceptor(WebDavImpl impl) : m_impl(std::move(impl)) {}

    // The transfer runs on the runner's thread (the network manager's) and does not block it.
    QFuture<InterceptorResp> start(const AssetItem &item, const Progress &progress, QObject *context) override;
    QString name() const override { return QStringLiteral("WebdavUploadInterceptor"); }
    JobActivity activity() const override { return JobActivity::Upload; }
    int weight() const override { return 6; }

    // The key of the chain's result that holds the remote path the archive got.
    static QString remoteKey() { return QStringLiteral("remote"); }

private:
    WebDavImpl m_impl;
};
