#pragma once

#include "service/NetWorkResp.h"

#include <QFuture>

class QNetworkAccessManager;

// The launch report: GET "statistics/launch" with the device id and the platform name.
class StatisticsApi final
{
public:
    // Writes "resp = …  data = …" to the console when the answer is in.
    static QFuture<NetWorkResp> reportLaunch(QNetworkAccessManager &network, const QString &deviceId);
};
