#pragma once

#include "backup/BaseInterceptor.h"
#include "backup/WebDavImpl.h"

// Uploads the archive of a WebDAV backup to item.cloudPath and removes the local copy afterwards.
// An upload that did not end with the archive listed on the server at its full size fails the chain
// with the reason (WebDavError).
class WebdavUploadInterceptor final : public BaseInterceptor
{
public:
    explicit WebdavUploadInterceptor(WebDavImpl impl) : m_impl(std::move(impl)) {}

    InterceptorResp process(const AssetItem &item, const Progress &progress) override;
    QString name() const override { return QStringLiteral("WebdavUploadInterceptor"); }
    JobActivity activity() const override { return JobActivity::Upload; }
    int weight() const override { return 6; }

private:
    WebDavImpl m_impl;
};
