#include "backup/WebDavImpl.h"

#include "backup/WebDavConvert.h"
#include "base/DiaryLog.h"
#include "webdav/WebDavError.h"

#include <QDebug>

#include <algorithm>

namespace {

template <typename T> QFuture<T> notLoggedIn()
{
    return QtFuture::makeExceptionalFuture<T>(
        WebDavError(WebDavError::Kind::Refused, QStringLiteral("no WebDAV account is logged in")));
}

// Keeps the client alive until `future` has finished, then lets it go in its own thread.
template <typename T> QFuture<T> keepAlive(QFuture<T> future, std::shared_ptr<WebDavClient> client)
{
    return future.then(QtFuture::Launch::Sync, [client](QFuture<T> f) {
        if constexpr (std::is_void_v<T>)
            f.waitForFinished();
        else
            return f.result();
    });
}

} // namespace

WebDavImpl::WebDavImpl(std::optional<WebDavInfo> info, PathImpl path) : m_info(std::move(info)), m_path(path) {}

bool WebDavImpl::login()
{
    if (!m_info || m_info->url.isEmpty() || m_info->username.isEmpty() || m_info->password.isEmpty())
        return false;
    if (!WebDavClient::isUsableUrl(m_info->url)) {
        qWarning().noquote() << "webdav_url_unusable = " + WebDavClient::displayUrl(m_info->url);
        return false;
    }
    m_account = WebDavClient::Account{m_info->url, m_info->username, m_info->password};
    return true;
}

std::shared_ptr<WebDavClient> WebDavImpl::makeClient() const
{
    if (!m_account)
        return nullptr;
    return std::shared_ptr<WebDavClient>(new WebDavClient(*m_account), [](WebDavClient *c) { c->deleteLater(); });
}

void WebDavImpl::sortNewestFirst(QList<AssetItem> &items)
{
    std::stable_sort(items.begin(), items.end(), [](const AssetItem &a, const AssetItem &b) {
        if ((a.modifyTime == 0) != (b.modifyTime == 0))
            return b.modifyTime == 0;
        return a.modifyTime > b.modifyTime;
    });
}

QFuture<void> WebDavImpl::upload(const AssetItem &item, Progress progress)
{
    const auto client = makeClient();
    if (!client)
        return notLoggedIn<void>();
    return keepAlive(client->upload(item.backupInfo.backupZipPath, item.cloudPath, std::move(progress)), client);
}

QFuture<QList<AssetItem>> WebDavImpl::list()
{
    const auto client = makeClient();
    if (!client) {
        qWarning().noquote() << "files is null";
        return notLoggedIn<QList<AssetItem>>();
    }
    const PathImpl path = m_path;
    return keepAlive(client->list(remoteFolder()), client)
        .then(QtFuture::Launch::Async, [path](const QList<WebDavEntry> &entries) {
            const WebDavConvert convert(path);
            QList<AssetItem> items;
            for (const WebDavEntry &entry : entries)
                items.append(convert.convert(entry));
            sortNewestFirst(items);
            return items;
        });
}

QFuture<void> WebDavImpl::download(const AssetItem &item, Progress progress)
{
    const auto client = makeClient();
    if (!client)
        return notLoggedIn<void>();
    qCInfo(lcDiary).noquote() << "download " + item.cloudPath + " => " + item.localPath;
    return keepAlive(client->download(item.cloudPath, item.localPath, std::move(progress)), client);
}
