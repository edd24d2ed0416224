/*
 * Builds service addresses from the base URL setting, which is read again on every call.
 */
#include "service/ServiceEndpoint.h"

#include "base/AppConfig.h"
#include "service/ServiceError.h"

bool ServiceEndpoint::isConfigured()
{
    return !baseUrl().isEmpty();
}

QString ServiceEndpoint::baseUrl()
{
    QString base = AppConfig::serviceUrl().trimmed();
    if (!base.isEmpty() && !base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base;
}

QString ServiceEndpoint::url(const QString &path)
{
    const QString base = baseUrl();
    // ServiceCall turns this exception into a failed future.
    if (base.isEmpty())
        throw ServiceNotConfiguredError(
            QStringLiteral("the service address is not set (%1)").arg(QLatin1String(urlSetting)));
    return base + path;
}
