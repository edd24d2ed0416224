#pragma once

#include "model/Json.h"

#include <QString>

#include <cstdint>

// The account signed in at the maker's service.
struct UserInfo
{
    QString avatarUrl;
    int64_t userId = 0;
    QString unionId;
    int64_t registerTime = 0;
    QString nickname;
    QString wxOpenId;

    // Reads the six keys in order; throws TypeError on a value of the wrong kind.
    static UserInfo from(const Json &map);
    // Whole days since registration; writes "registerTime = …" to the console.
    int64_t getAmongDay() const;
    QString toString() const;

    bool operator==(const UserInfo &) const = default;
};
