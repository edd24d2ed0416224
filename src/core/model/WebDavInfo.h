#pragma once

#include "model/Json.h"

#include <QString>

#include <cstdint>

// The WebDAV account. `lastLoginTime` lives in memory only.
struct WebDavInfo
{
    QString url;
    QString username;
    QString password;
    int64_t lastLoginTime = -1;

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
