#pragma once

#include <QString>

// Addresses at the maker's service, built from the base URL setting (ORVALEN_SERVICE_URL).
class ServiceEndpoint final
{
public:
    // The environment variable that overrides the base URL; named in "not configured" messages.
    static constexpr const char *urlSetting = "ORVALEN_SERVICE_URL";

    // False when the base URL setting is empty.
    static bool isConfigured();
    // The base URL, always ending in "/"; empty when not configured.
    static QString baseUrl();
    // The base URL followed by `path`. Throws ServiceNotConfiguredError when there is no base URL.
    static QString url(const QString &path);
};
