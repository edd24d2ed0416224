/*
 * Sends the launch report with the device id and platform, and logs the answer before passing it
 * on.
 */
#include "service/StatisticsApi.h"

#include "base/DiaryLog.h"
#include "base/PlatformUtil.h"
#include "service/ServiceCall.h"

#include <QDebug>

QFuture<NetWorkResp> StatisticsApi::reportLaunch(QNetworkAccessManager &network, const QString &deviceId)
{
    Json query = Json::object();
    query["deviceId"] = toStd(deviceId);
    query["platform"] = toStd(PlatformUtil::getPlatform());
    // The continuation runs only on success and returns the answer unchanged; a failure skips it
    // and reaches the caller's future.
    return ServiceCall::get(network, QStringLiteral("statistics/launch"), query).then([](const NetWorkResp &resp) {
        qCInfo(lcDiary).noquote() << "resp = " + resp.toString() + "  data = " + resp.dataText();
        return resp;
    });
}
