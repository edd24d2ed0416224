/*
 * Sends the launch report without waiting for its answer; the result is only written to the
 * console.
 */
#include "service/ReportUtil.h"

#include "base/Errors.h"
#include "service/ServiceEndpoint.h"
#include "service/StatisticsApi.h"

#include <QDebug>

void ReportUtil::reportLaunch(QNetworkAccessManager &network, const QString &deviceId)
{
    // Returns silently when no service address is set, so no request is made.
    if (!ServiceEndpoint::isConfigured())
        return;
    // The future is not kept: the continuations run when the answer arrives, and any exception
    // becomes a console line.
    StatisticsApi::reportLaunch(network, deviceId)
        .then([](const NetWorkResp &) { qInfo().noquote() << "reportLaunch"; })
        .onFailed([](const std::exception &e) { qInfo().noquote() << "reportLaunch failed: " + errorMessage(e); });
}
