#pragma once

#include "backup/CloudApi.h"
#include "backup/PathImpl.h"
#include "model/WebDavInfo.h"
#include "webdav/WebDavClient.h"

#include <optional>

// The application's access to the WebDAV account of a WebDavInfo. login() checks the account;
// each operation then talks to the server through a WebDavClient over the network manager it was
// given (which outlives it), on that manager's thread.
// Archives live in the folder "orvalen/" below the account URL.
class WebDavImpl final : public CloudApi
{
public:
    explicit WebDavImpl(QNetworkAccessManager &network, std::optional<WebDavInfo> info = std::nullopt,
                        PathImpl path = {});

    static QString remoteFolder() { return QStringLiteral("orvalen/"); }

    // True, and the account is kept, when the record is there with a URL, a user name and a
    // password, and the URL is an http or https address. Sends nothing.
    bool login() override;
    // The login of a typed account (its URL's credentials taken out first, credentialsFromUrl): the
    // checks of login(), then the server must answer for the
    // account (WebDavClient::checkAccount, making "orvalen/" when missing). Yields the account with
    // lastLoginTime now and the scheme the server agreed to; fails with WebDavError (BadUrl for an
    // account login() refuses, PlainBasic for Basic over plain http unless `allowPlainBasic`).
    static QFuture<WebDavInfo> checkLogin(QNetworkAccessManager &network, const WebDavInfo &typed,
                                          bool allowPlainBasic);
    // A user name and password typed into the URL ("http://u:pw@host/dav") taken out of it: the
    // password replaces the typed one, the name fills an empty user name. Unchanged otherwise.
    static WebDavInfo credentialsFromUrl(const WebDavInfo &typed);
    // The schemes a stored account allows: never weaker than the one agreed at its login.
    static WebDavAuth::Policy policyFor(const WebDavInfo &info);
    bool hasClient() const { return m_account.has_value(); }
    const std::optional<WebDavInfo> &info() const { return m_info; }

    // Upload, listing and download fail with WebDavError (Refused…) before a successful login.
    // The upload goes to a temporary name of its own, is checked there and only then moved, without
    // overwriting, to the first free archive name from item.cloudPath on; a failure removes only
    // the temporary file.
    QFuture<QString> upload(const AssetItem &item, Progress progress = {}) override;
    // Every file and folder of "orvalen/" as an item (WebDavConvert), newest modifyTime first and
    // the items without one last; none while the server has no such folder. The conversion runs
    // off the calling thread.
    QFuture<QList<AssetItem>> list() override;
    QFuture<void> download(const AssetItem &item, Progress progress = {}) override;

    QNetworkAccessManager &network() const { return *m_network; }
    // A client for the account over the manager; null before a successful login.
    std::shared_ptr<WebDavClient> makeClient() const;
    // What the clients made afterwards poll to abort their requests (WebDavClient::setCancelCheck).
    void setCancelCheck(std::function<bool()> canceled) { m_canceled = std::move(canceled); }
    // Orders items newest first, those without a time last; equal times by their archive names
    // (BackupName), the later archive of a minute first.
    static void sortNewestFirst(QList<AssetItem> &items);

private:
    QNetworkAccessManager *m_network;
    std::optional<WebDavInfo> m_info;
    PathImpl m_path;
    std::optional<WebDavClient::Account> m_account;
    std::function<bool()> m_canceled;
};
