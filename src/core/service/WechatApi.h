#pragma once

#include "service/NetWorkResp.h"

#include <QFuture>
#include <QString>

class QNetworkAccessManager;

// The WeChat QR sign-in: the address of the QR page in the browser, and the check under the
// sign-in UUID that the application polls.
class WechatApi final
{
public:
    // The settings the sign-in needs that are empty ("ORVALEN_SERVICE_URL", "ORVALEN_WECHAT_APP_ID",
    // "ORVALEN_WECHAT_QR_URL"); empty when everything is set.
    static QStringList missingSettings();

    // The QR page address: the QR-connect page, "?", then "appid", "redirect_uri", "response_type",
    // "scope" and "state", each as name=value&, values as they are. Writes "url = …" to the console.
    static QString getLoginUrl(const QString &uuid);
    // The service base URL + "wechat/check/" + uuid.
    static QString checkAddress(const QString &uuid);
    // GET on the check address, with no parameters.
    static QFuture<NetWorkResp> checkLogin(QNetworkAccessManager &network, const QString &url);
    // A sign-in succeeded when code and stateCode are both 200.
    static bool isSignedIn(const NetWorkResp &resp) { return resp.code == 200 && resp.stateCode == 200; }
};
