#pragma once

#include <QString>

// Settings fixed at build time. Each value can be overridden by the environment
// variable of the same name (for example ORVALEN_SERVICE_URL), read on every call.
class AppConfig final
{
public:
    static QString serviceUrl();    // ORVALEN_SERVICE_URL
    static QString serviceSign();   // ORVALEN_SERVICE_SIGN
    static QString wechatAppId();   // ORVALEN_WECHAT_APP_ID
    static QString wechatQrUrl();   // ORVALEN_WECHAT_QR_URL
    static QString webdavPreset1(); // ORVALEN_WEBDAV_PRESET_1
    static QString webdavPreset2(); // ORVALEN_WEBDAV_PRESET_2
    static QString feedbackQq();    // ORVALEN_FEEDBACK_QQ
    static QString feedbackEmail(); // ORVALEN_FEEDBACK_EMAIL

    static QString value(const char *envName, const char *buildDefault);
};
