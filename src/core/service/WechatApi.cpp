/*
 * Builds the WeChat QR sign-in addresses from the settings and polls the check address. Both
 * addresses embed the sign-in UUID.
 */
#include "service/WechatApi.h"

#include "base/AppConfig.h"
#include "base/DiaryLog.h"
#include "service/AppNetwork.h"
#include "service/ServiceEndpoint.h"

#include <QDebug>
#include <QStringList>

// Each empty setting adds its own name, so the list can be shown to the user as it is.
QStringList WechatApi::missingSettings()
{
    QStringList missing;
    if (!ServiceEndpoint::isConfigured())
        missing << QLatin1String(ServiceEndpoint::urlSetting);
    if (AppConfig::wechatAppId().trimmed().isEmpty())
        missing << QStringLiteral("ORVALEN_WECHAT_APP_ID");
    if (AppConfig::wechatQrUrl().trimmed().isEmpty())
        missing << QStringLiteral("ORVALEN_WECHAT_QR_URL");
    return missing;
}

QString WechatApi::getLoginUrl(const QString &uuid)
{
    // The values are added without URL encoding. ServiceEndpoint::url throws
    // ServiceNotConfiguredError when there is no base URL.
    const QList<std::pair<QString, QString>> params = {
        {QStringLiteral("appid"), AppConfig::wechatAppId().trimmed()},
        {QStringLiteral("redirect_uri"), ServiceEndpoint::url(QStringLiteral("wechat/login/") + uuid)},
        {QStringLiteral("response_type"), QStringLiteral("code")},
        {QStringLiteral("scope"), QStringLiteral("snsapi_login")},
        {QStringLiteral("state"), QStringLiteral("STATE")},
    };
    QString url = AppConfig::wechatQrUrl().trimmed() + QLatin1Char('?');
    // Every pair ends with '&', including the last one.
    for (const auto &[name, value] : params)
        url += name + QLatin1Char('=') + value + QLatin1Char('&');
    qCInfo(lcDiary).noquote() << "url = " + url;
    return url;
}

// Throws ServiceNotConfiguredError when there is no base URL.
QString WechatApi::checkAddress(const QString &uuid)
{
    return ServiceEndpoint::url(QStringLiteral("wechat/check/") + uuid);
}

// Uses AppNetwork directly, so an empty or relative url fails through send's address check, not
// with ServiceNotConfiguredError.
QFuture<NetWorkResp> WechatApi::checkLogin(QNetworkAccessManager &network, const QString &url)
{
    return AppNetwork(network).get(url);
}
