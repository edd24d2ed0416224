/*
 * Sends GET and POST requests to the service and turns each reply into a future of NetWorkResp.
 * send checks the address, builds a request through makeRequest, lets ReplyGuard watch the reply's
 * size and redirects, and settles a shared promise when the reply finishes. get adds the query
 * object to the URL and post sends the JSON body. The timeout is a process-wide atomic value that
 * every new request reads.
 */
#include "service/AppNetwork.h"

#include "base/AppConfig.h"
#include "base/ReplyGuard.h"
#include "service/ServiceError.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QUrl>
#include <QUrlQuery>

#include <atomic>
#include <memory>

namespace {

// Read when each request is built and again for the timeout message, so a change only affects
// requests built afterwards.
std::atomic<int> g_timeoutMs{30000};

// A text value goes in as it is; any other JSON value goes in its compact JSON form, e.g. 5
// becomes "5" and true becomes "true".
QString queryValue(const Json &value)
{
    if (value.is_string())
        return fromStd(value.get<std::string>());
    return fromStd(value.dump());
}

// Every request gets the same headers, transfer timeout, and cache and cookie settings, and is
// then handed to ReplyGuard::prepare before it is sent.
QNetworkRequest makeRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setRawHeader("sign", AppConfig::serviceSign().toUtf8());
    request.setRawHeader("version", QByteArray::number(AppNetwork::version));
    request.setTransferTimeout(g_timeoutMs.load());
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // The manager is shared with the other network users: nothing carries over through cookies.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    ReplyGuard::prepare(request);
    return request;
}

using Send = std::function<QNetworkReply *(QNetworkAccessManager &, const QNetworkRequest &)>;

// An invalid or relative URL fails at once, without sending anything.
QFuture<NetWorkResp> send(QNetworkAccessManager &manager, const QUrl &url, NetWorkResp::Method method, const Send &send)
{
    if (!url.isValid() || url.isRelative())
        return failedFuture<NetWorkResp>(NetworkError(QStringLiteral("not an absolute address: ") + url.toString()));

    // The promise is held by a shared_ptr that the finished handler captures, so it stays alive
    // after send returns.
    auto promise = std::make_shared<QPromise<NetWorkResp>>();
    promise->start();
    QFuture<NetWorkResp> future = promise->future();

    QNetworkReply *reply = send(manager, makeRequest(url));
    // `breach` is shared with the guard and read only when the reply finishes.
    const auto breach = ReplyGuard::watch(reply, AppNetwork::maxAnswerBytes);
    QObject::connect(reply, &QNetworkReply::finished, reply, [promise, reply, method, breach] {
        // Deferred deletion leaves the reply readable for the rest of this handler.
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        try {
            if (*breach == ReplyGuard::Breach::TooLarge)
                throw NetworkError(
                    QStringLiteral("the answer is larger than %1 bytes").arg(AppNetwork::maxAnswerBytes));
            if (*breach == ReplyGuard::Breach::CrossOrigin)
                throw NetworkError(QStringLiteral("the service redirected to another server"));
            // The order of checks sets the reported cause: guard breaches first, then the HTTP
            // status, then transport errors. A status of 0 means no HTTP answer arrived, so that
            // case falls through to the error checks.
            if (status != 0 && (status < 200 || status > 299))
                throw NetworkError(QStringLiteral("HTTP %1 %2").arg(status).arg(reason).trimmed());
            // Both codes are reported as a timeout.
            if (reply->error() == QNetworkReply::OperationCanceledError ||
                reply->error() == QNetworkReply::TimeoutError)
                throw NetworkError(QStringLiteral("no answer within %1 ms").arg(g_timeoutMs.load()));
            if (reply->error() != QNetworkReply::NoError)
                throw NetworkError(reply->errorString());
            // fromAnswer can throw TypeError, which is caught below like the network errors.
            promise->addResult(NetWorkResp::fromAnswer(method, status, reason, reply->readAll()));
        } catch (const OrvalenError &e) {
            promise->setException(e);
        }
        // finish runs on both paths, so the future always completes.
        promise->finish();
    });
    return future;
}

} // namespace

int AppNetwork::timeoutMs()
{
    return g_timeoutMs.load();
}

void AppNetwork::setTimeoutMs(int ms)
{
    g_timeoutMs.store(ms);
}

QFuture<NetWorkResp> AppNetwork::get(const QString &url, const Json &query)
{
    QUrl target(url);
    // Only a non-empty object adds parameters; members are appended after any query already
    // present in the URL.
    if (query.is_object() && !query.empty()) {
        QUrlQuery items(target);
        for (auto it = query.begin(); it != query.end(); ++it)
            items.addQueryItem(fromStd(it.key()), queryValue(it.value()));
        target.setQuery(items);
    }
    return send(m_network, target, NetWorkResp::Method::Get,
                [](QNetworkAccessManager &m, const QNetworkRequest &r) { return m.get(r); });
}

QFuture<NetWorkResp> AppNetwork::post(const QString &url, const Json &body)
{
    const QByteArray bytes = QByteArray::fromStdString(body.dump());
    // The request is taken by value so the Content-Type header can be set on this copy.
    return send(m_network, QUrl(url), NetWorkResp::Method::Post, [bytes](QNetworkAccessManager &m, QNetworkRequest r) {
        r.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        return m.post(r, bytes);
    });
}
