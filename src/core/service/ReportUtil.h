#pragma once

#include <QString>

class QNetworkAccessManager;

// Starts the launch report once per start and returns at once. Without a service address the
// report is skipped; a failed report is only logged.
class ReportUtil final
{
public:
    static void reportLaunch(QNetworkAccessManager &network, const QString &deviceId);
};
