#pragma once

#include "model/Json.h"
#include "service/NetWorkResp.h"

#include <QFuture>
#include <QString>

class QNetworkAccessManager;

// The thin client under every request to the maker's service, over the application's network
// manager (handed in, not owned). Each call sets the headers "sign" (from the settings) and
// "version" on its own request, sends no cookie and keeps none, uses no cache, and delivers the
// envelope, or fails with NetworkError (no
// connection, no answer in time, HTTP status outside 200 to 299, an answer larger than
// maxAnswerBytes, a redirect to another origin) or TypeError (a "status" that is not an integer).
// Redirects are followed within the request's origin only. Call from the manager's thread; the
// future completes in its event loop.
class AppNetwork final
{
public:
    explicit AppNetwork(QNetworkAccessManager &network) : m_network(network) {}

    // Query parameters: a JSON object whose members become "name=value" in their order.
    QFuture<NetWorkResp> get(const QString &url, const Json &query = Json::object());
    // Sends `body` as a JSON object.
    QFuture<NetWorkResp> post(const QString &url, const Json &body);

    static constexpr int version = 962;
    static constexpr qint64 maxAnswerBytes = 1024 * 1024;
    // How long a request may wait for the next bytes of its answer; 30 s unless a test sets less.
    static int timeoutMs();
    static void setTimeoutMs(int ms);

private:
    QNetworkAccessManager &m_network;
};

// A future that has already failed with `error`.
template <typename T, typename E> QFuture<T> failedFuture(const E &error)
{
    QFutureInterface<T> fi;
    fi.reportStarted();
    fi.reportException(error);
    fi.reportFinished();
    return fi.future();
}
