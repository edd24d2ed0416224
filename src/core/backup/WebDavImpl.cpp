#include "backup/WebDavImpl.h"

#include "backup/WebDavConvert.h"
#include "base/Clock.h"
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
    m_account = WebDavClient::Account{m_info->url, m_info->username, m_info->password, policyFor(*m_info)};
    return true;
}

QFuture<WebDavInfo> WebDavImpl::checkLogin(const WebDavInfo &typed, bool allowPlainBasic)
{
    WebDavInfo fresh = credentialsFromUrl(typed);
    fresh.authScheme.clear(); // a new login agrees on a scheme afresh
    WebDavImpl impl(fresh);
    if (!impl.login())
        return QtFuture::makeExceptionalFuture<WebDavInfo>(
            WebDavError(WebDavError::Kind::BadUrl,
                        QStringLiteral("not a usable account: %1").arg(WebDavClient::displayUrl(typed.url))));
    impl.m_account->policy.basicOverHttp = allowPlainBasic;
    const auto client = impl.makeClient();
    return keepAlive(client->checkAccount(remoteFolder()), client).then([fresh](WebDavAuth::Scheme scheme) {
        WebDavInfo checked = fresh;
        checked.lastLoginTime = Clock::nowMs();
        if (scheme == WebDavAuth::Scheme::Digest)
            checked.authScheme = QStringLiteral("digest");
        else if (scheme == WebDavAuth::Scheme::Basic)
            checked.authScheme = QStringLiteral("basic");
        return checked;
    });
}

WebDavInfo WebDavImpl::credentialsFromUrl(const WebDavInfo &typed)
{
    const QUrl url(typed.url.trimmed(), QUrl::TolerantMode);
    if (!url.isValid() || (url.userName().isEmpty() && url.password().isEmpty()))
        return typed;
    WebDavInfo out = typed;
    if (!url.password().isEmpty())
        out.password = url.password();
    if (out.username.isEmpty())
        out.username = url.userName();
    out.url = url.adjusted(QUrl::RemoveUserInfo).toString();
    return out;
}

WebDavAuth::Policy WebDavImpl::policyFor(const WebDavInfo &info)
{
    WebDavAuth::Policy policy;
    if (info.authScheme == QLatin1String("digest")) {
        policy.strongest->store(int(WebDavAuth::Scheme::Digest));
        policy.basicOverHttp = false;
    }
    return policy;
}

std::shared_ptr<WebDavClient> WebDavImpl::makeClient() const
{
    if (!m_account)
        return nullptr;
    auto client =
        std::shared_ptr<WebDavClient>(new WebDavClient(*m_account), [](WebDavClient *c) { c->deleteLater(); });
    if (m_canceled)
        client->setCancelCheck(m_canceled);
    return client;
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
        .onFailed([](const WebDavError &e) -> QList<WebDavEntry> {
            if (e.kind() == WebDavError::Kind::NotFound)
                return {}; // no backup was ever made: the folder comes with the first one
            throw e;
        })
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
    qInfo().noquote() << "download " + item.cloudPath + " => " + item.localPath;
    return keepAlive(client->download(item.cloudPath, item.localPath, std::move(progress)), client);
}
