/*
 * Resolves each setting from its environment variable when that is set, otherwise from the default
 * compiled in through BuildConfig.h.
 */
#include "base/AppConfig.h"

#include "BuildConfig.h"

#include <QByteArray>
#include <QtGlobal>

QString AppConfig::value(const char *envName, const char *buildDefault)
{
    // A variable that is set wins even when it is empty, replacing the build default.
    if (qEnvironmentVariableIsSet(envName))
        return qEnvironmentVariable(envName);
    // The compiled default is read as UTF-8.
    return QString::fromUtf8(buildDefault);
}

QString AppConfig::serviceUrl()
{
    // Each accessor pairs one variable with its build default and reads it on every call, so the
    // next call sees a change to the environment.
    return value("ORVALEN_SERVICE_URL", ORVALEN_DEFAULT_SERVICE_URL);
}
QString AppConfig::serviceSign()
{
    return value("ORVALEN_SERVICE_SIGN", ORVALEN_DEFAULT_SERVICE_SIGN);
}
QString AppConfig::wechatAppId()
{
    return value("ORVALEN_WECHAT_APP_ID", ORVALEN_DEFAULT_WECHAT_APP_ID);
}
QString AppConfig::wechatQrUrl()
{
    return value("ORVALEN_WECHAT_QR_URL", ORVALEN_DEFAULT_WECHAT_QR_URL);
}
QString AppConfig::webdavPreset1()
{
    return value("ORVALEN_WEBDAV_PRESET_1", ORVALEN_DEFAULT_WEBDAV_PRESET_1);
}
QString AppConfig::webdavPreset2()
{
    return value("ORVALEN_WEBDAV_PRESET_2", ORVALEN_DEFAULT_WEBDAV_PRESET_2);
}
QString AppConfig::feedbackQq()
{
    return value("ORVALEN_FEEDBACK_QQ", ORVALEN_DEFAULT_FEEDBACK_QQ);
}
QString AppConfig::feedbackEmail()
{
    return value("ORVALEN_FEEDBACK_EMAIL", ORVALEN_DEFAULT_FEEDBACK_EMAIL);
}
