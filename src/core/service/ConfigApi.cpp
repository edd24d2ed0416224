/*
 * Fetches the cloud configuration and extracts the WebDAV account from its answer, unscrambling
 * the password with the account name.
 */
#include "service/ConfigApi.h"

#include "service/EncryptUtil.h"
#include "service/ServiceCall.h"

#include <QDebug>

QFuture<NetWorkResp> ConfigApi::getConfig(QNetworkAccessManager &network, const Json &params)
{
    return ServiceCall::get(network, QStringLiteral("cloudControllerV2/getCloudConfig"), params);
}

std::optional<WebDavInfo> ConfigApi::webDavInfoFrom(const NetWorkResp &resp)
{
    // Any failed answer, or an answer without "data", yields no account rather than an error.
    if (!resp.isOk() || !resp.data.is_object() || !resp.data.contains("data"))
        return std::nullopt;
    // WebDavInfo::from throws TypeError when the texts are missing.
    WebDavInfo info = WebDavInfo::from(resp.payload());
    if (info.username.isEmpty()) {
        qInfo().noquote() << "webdav account not stored: it has no account name to unscramble the password with";
        return std::nullopt;
    }
    // The stored password is trimmed first, so whitespace around the Base64 text is ignored.
    // xorBase64Decode throws TypeError when the rest is not Base64.
    info.password = EncryptUtil::xorBase64Decode(info.password.trimmed(), info.username);
    return info;
}
