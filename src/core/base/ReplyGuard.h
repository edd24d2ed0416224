#pragma once

#include <QUrl>

#include <memory>

class QNetworkReply;
class QNetworkRequest;

// Bounds what a server can make an HTTP client take: a body larger than a cap is aborted as soon
// as it is announced or received, and a redirect is followed only within the request's origin
// (scheme, host and port), so headers such as "sign" never reach another server.
class ReplyGuard final
{
public:
    enum class Breach {
        None,
        TooLarge,    // the body is, or was announced as, larger than the cap
        CrossOrigin, // a redirect pointed to another origin and was not followed
    };

    // Lets the guard decide on redirects of `request`; call before sending it.
    static void prepare(QNetworkRequest &request);
    // Watches `reply` (sent with a prepared request); the value says, once the reply has finished,
    // whether it was aborted and why.
    static std::shared_ptr<const Breach> watch(QNetworkReply *reply, qint64 maxBytes);

    static bool sameOrigin(const QUrl &a, const QUrl &b);
};
