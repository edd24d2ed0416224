/*
 * Connects backup items to a WebDAV server. login() turns a stored record into an account, and
 * makeClient() builds a client for each operation over the shared network manager. Upload, list
 * and download each wrap that client's future so the client lives until the operation ends. An
 * upload goes to a temporary name and is then moved to the first free archive name, trying the
 * next sequence number when a name is taken. A listing is converted off the calling thread and
 * sorted newest first, and every operation fails as Refused before a login.
 */
#include "backup/WebDavImpl.h"

#include "backup/BackupName.h"
#include "backup/WebDavConvert.h"
#include "base/Clock.h"
#include "base/DiaryLog.h"
#include "webdav/WebDavError.h"

#include <QDebug>
#include <QPromise>
#include <QUuid>

#include <algorithm>

namespace {

// A future that has already failed, so the caller sees a missing login through the same onFailed
// path as a server error.
template <typename T> QFuture<T> notLoggedIn()
{
    return QtFuture::makeExceptionalFuture<T>(
        WebDavError(WebDavError::Kind::Refused, QStringLiteral("no WebDAV account is logged in")));
}

// Keeps the client alive until `future` has finished, then lets it go in its own thread.
template <typename T> QFuture<T> keepAlive(QFuture<T> future, std::shared_ptr<WebDavClient> client)
{
    // The lambda holds the shared client, so the last reference drops only after `future` has
    // finished. result() or waitForFinished() rethrows the inner failure into the returned future.
    return future.then(QtFuture::Launch::Sync, [client](QFuture<T> f) {
        if constexpr (std::is_void_v<T>)
            f.waitForFinished();
        else
            return f.result();
    });
}

} // namespace

WebDavImpl::WebDavImpl(QNetworkAccessManager &network, std::optional<WebDavInfo> info, PathImpl path)
    : m_network(&network), m_info(std::move(info)), m_path(path)
{
}

bool WebDavImpl::login()
{
    // Any missing field returns before m_account is assigned, so an account kept earlier stays in
    // place.
    if (!m_info || m_info->url.isEmpty() || m_info->username.isEmpty() || m_info->password.isEmpty())
        return false;
    if (!WebDavClient::isUsableUrl(m_info->url)) {
        qWarning().noquote() << "webdav_url_unusable = " + WebDavClient::displayUrl(m_info->url);
        return false;
    }
    // The policy comes from the stored scheme, so an account that agreed on Digest is not offered
    // Basic later.
    m_account = WebDavClient::Account{m_info->url, m_info->username, m_info->password, policyFor(*m_info)};
    return true;
}

QFuture<WebDavInfo> WebDavImpl::checkLogin(QNetworkAccessManager &network, const WebDavInfo &typed,
                                           bool allowPlainBasic)
{
    // Credentials typed into the URL are moved into the fields before any check, so login() sees
    // them.
    WebDavInfo fresh = credentialsFromUrl(typed);
    fresh.authScheme.clear(); // a new login agrees on a scheme afresh
    // A throwaway impl over the caller's manager; its account exists only for this check.
    WebDavImpl impl(network, fresh);
    if (!impl.login())
        return QtFuture::makeExceptionalFuture<WebDavInfo>(
            WebDavError(WebDavError::Kind::BadUrl,
                        QStringLiteral("not a usable account: %1").arg(WebDavClient::displayUrl(typed.url))));
    // This overrides the default policy that login() built from the cleared scheme. Plain-http
    // Basic is therefore allowed only when the caller asks for it.
    impl.m_account->policy.basicOverHttp = allowPlainBasic;
    const auto client = impl.makeClient();
    // The result keeps `fresh` plus the time and the agreed scheme. Any scheme other than Digest
    // or Basic leaves authScheme empty.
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
    // A typed user name wins over the URL's, but the URL's password wins over the typed one.
    if (out.username.isEmpty())
        out.username = url.userName();
    out.url = url.adjusted(QUrl::RemoveUserInfo).toString();
    return out;
}

WebDavAuth::Policy WebDavImpl::policyFor(const WebDavInfo &info)
{
    WebDavAuth::Policy policy;
    // Only a stored "digest" raises the floor; an empty or any other value keeps the default
    // policy.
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
    // The deleter calls deleteLater, so the client is destroyed by its own thread's event loop,
    // whichever thread drops the last reference.
    auto client = std::shared_ptr<WebDavClient>(new WebDavClient(*m_account, *m_network),
                                                [](WebDavClient *c) { c->deleteLater(); });
    // The check is copied into each client made after setCancelCheck; clients made earlier keep
    // what they had.
    if (m_canceled)
        client->setCancelCheck(m_canceled);
    return client;
}

void WebDavImpl::sortNewestFirst(QList<AssetItem> &items)
{
    // stable_sort keeps the server's order for items that are equal on every key.
    std::stable_sort(items.begin(), items.end(), [](const AssetItem &a, const AssetItem &b) {
        // When exactly one time is zero, the item with a time comes first. Example: a=0 and b=5
        // returns false, so a does not go before b.
        if ((a.modifyTime == 0) != (b.modifyTime == 0))
            return b.modifyTime == 0;
        // Two different times put the larger one first. Equal times fall through to the names,
        // where the later archive goes first.
        if (a.modifyTime != b.modifyTime)
            return a.modifyTime > b.modifyTime;
        // Archives of one minute uploaded within one second: their names tell the order.
        return BackupName::isOlder(b.name, a.name);
    });
}

namespace {

// Moves the uploaded `temp` to the `attempt`-th free name from `wanted` on; on failure, `temp` goes.
void placeUpload(const std::shared_ptr<WebDavClient> &client, const std::shared_ptr<QPromise<QString>> &promise,
                 const QString &temp, const QString &wanted, int attempt)
{
    // Without a slash, lastIndexOf gives -1, so folder is empty and the whole string is parsed as
    // a name.
    const int slash = wanted.lastIndexOf(QLatin1Char('/'));
    const QString folder = wanted.left(slash + 1);
    const std::optional<BackupName::Parsed> parsed = BackupName::parse(wanted.mid(slash + 1));
    // A parsed archive name gets up to 1000 sequence numbers counted from its own; any other name
    // gets a single try. Example: attempt 2 on sequence 4 targets sequence 6.
    const int tries = parsed ? 1000 : 1;
    const QString target = parsed ? folder + BackupName::make(parsed->minute, parsed->sequence + attempt) : wanted;
    // Removes the temporary file first, then fails the promise whatever the removal's outcome.
    const auto giveUp = [client, promise, temp](std::exception_ptr error) {
        client->remove(temp).then(client.get(), [promise, error](QFuture<void>) {
            promise->setException(error);
            promise->finish();
        });
    };
    // The move does not overwrite, so false means the target is taken. The next attempt then
    // reuses the same temporary file.
    client->moveNew(temp, target).then(client.get(), [=](QFuture<bool> moved) {
        // moved.result() rethrows a transport failure, which also goes through giveUp so the
        // temporary file is removed.
        try {
            if (moved.result()) {
                promise->addResult(target);
                promise->finish();
            } else if (attempt + 1 < tries) {
                placeUpload(client, promise, temp, wanted, attempt + 1);
            } else {
                giveUp(std::make_exception_ptr(
                    WebDavError(WebDavError::Kind::BadAnswer, QStringLiteral("%1 exists already").arg(target))));
            }
        } catch (...) {
            giveUp(std::current_exception());
        }
    });
}

} // namespace

QFuture<QString> WebDavImpl::upload(const AssetItem &item, Progress progress)
{
    const auto client = makeClient();
    if (!client)
        return notLoggedIn<QString>();
    // The bytes go under a name no other job uses and no list takes for an archive; the upload
    // itself removes that file when it fails.
    const QString wanted = item.cloudPath;
    // The temporary file goes in the target's folder, and a UUID keeps concurrent uploads from
    // sharing a name.
    const QString temp = wanted.left(wanted.lastIndexOf(QLatin1Char('/')) + 1) + QStringLiteral(".upload-") +
                         QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".part");
    // A manual promise, because the result only arrives after a retry chain of unknown length.
    auto promise = std::make_shared<QPromise<QString>>();
    promise->start();
    client->upload(item.backupInfo.backupZipPath, temp, std::move(progress))
        .then(client.get(), [client, promise, temp, wanted](QFuture<void> uploaded) {
            try {
                // waitForFinished rethrows the upload's failure, which fails the promise before
                // any move is tried.
                uploaded.waitForFinished();
            } catch (...) {
                promise->setException(std::current_exception());
                promise->finish();
                return;
            }
            placeUpload(client, promise, temp, wanted, 0);
        });
    // keepAlive holds the client until the whole retry chain has settled.
    return keepAlive(promise->future(), client);
}

QFuture<QList<AssetItem>> WebDavImpl::list()
{
    const auto client = makeClient();
    if (!client) {
        qWarning().noquote() << "files is null";
        return notLoggedIn<QList<AssetItem>>();
    }
    // Copied so the asynchronous continuation does not depend on this object.
    const PathImpl path = m_path;
    return keepAlive(client->list(remoteFolder()), client)
        .onFailed([](const WebDavError &e) -> QList<WebDavEntry> {
            if (e.kind() == WebDavError::Kind::NotFound)
                return {}; // no backup was ever made: the folder comes with the first one
            throw e;
        })
        .then(QtFuture::Launch::Async, [path](const QList<WebDavEntry> &entries) {
            // Runs on a pool thread (Launch::Async), so converting and sorting do not hold up the
            // network thread.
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
