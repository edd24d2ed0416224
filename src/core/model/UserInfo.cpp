/*
 * Builds a UserInfo from a JSON map, reports whole days since registration, and formats all six
 * fields for logging. registerTime is epoch milliseconds, as the subtraction from Clock::nowMs()
 * requires.
 */
#include "model/UserInfo.h"

#include "base/Clock.h"
#include "base/DiaryLog.h"

#include <QDebug>

UserInfo UserInfo::from(const Json &map)
{
    using namespace JsonRead;
    UserInfo u;
    u.avatarUrl = requiredText(map, "avatarUrl");
    u.userId = requiredInt(map, "userId");
    u.unionId = requiredText(map, "unionId");
    u.registerTime = requiredInt(map, "registerTime");
    u.nickname = requiredText(map, "nickname");
    u.wxOpenId = requiredText(map, "wxOpenId");
    return u;
}

int64_t UserInfo::getAmongDay() const
{
    qCInfo(lcDiary).noquote() << "registerTime = " + QString::number(registerTime);
    // Integer division by 86400000 ms per day truncates, so 1.9 days gives 1. A registerTime a
    // full day or more ahead of the clock gives a negative count.
    return (Clock::nowMs() - registerTime) / 86400000;
}

QString UserInfo::toString() const
{
    return QStringLiteral("UserInfo{avatarUrl: %1, userId: %2, unionId: %3, registerTime: %4, nickname: %5, "
                          "wxOpenId: %6}")
        .arg(avatarUrl, QString::number(userId), unionId, QString::number(registerTime), nickname, wxOpenId);
}
