#pragma once

#include "model/WebDavInfo.h"
#include "service/NetWorkResp.h"

#include <QFuture>

#include <optional>

class QNetworkAccessManager;

// The cloud configuration of a signed-in account: GET "cloudControllerV2/getCloudConfig".
class ConfigApi final
{
public:
    // Sends exactly the parameters given (the sign-in passes "userId").
    static QFuture<NetWorkResp> getConfig(QNetworkAccessManager &network, const Json &params);

    // The WebDAV account of a successful answer, its password unscrambled with the account name;
    // none when the answer is not a success, has no "data", or names no account (an empty name
    // cannot unscramble the password: the reason is logged, never the password). Throws TypeError
    // when "data" lacks the texts "url", "account" and "password".
    static std::optional<WebDavInfo> webDavInfoFrom(const NetWorkResp &resp);
};
