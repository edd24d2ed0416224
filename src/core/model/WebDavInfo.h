#pragma once

#include "model/Json.h"

#include <QString>

#include <cstdint>

// The WebDAV account. `lastLoginTime` lives in memory only. `authScheme` is the scheme the server
// agreed to at the login ("digest" or "basic"; empty for an account stored before logins asked
// the server, or one that needs no credentials).
struct WebDavInfo
{
    QString url;
    QString username;
    QString password;
    int64_t lastLoginTime = -1;
    QString authScheme = {};

    // Reads "url", "account" and "password"; throws TypeError on a value of the wrong kind.
    static WebDavInfo from(const Json &map)
    {
        WebDavInfo w;
        w.url = JsonRead::requiredText(map, "url");
        w.username = JsonRead::requiredText(map, "account");
        w.password = JsonRead::requiredText(map, "password");
        return w;
    }

    bool operator==(const WebDavInfo &) const = default;
};
