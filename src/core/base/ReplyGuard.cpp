/*
 * Guards a reply with two signal handlers that share one heap-held Breach. One aborts when the
 * size cap is passed. The other lets a redirect through only to the same origin. The caller keeps
 * the returned pointer and reads it after the reply finishes.
 */
#include "base/ReplyGuard.h"

#include <QNetworkReply>
#include <QNetworkRequest>

void ReplyGuard::prepare(QNetworkRequest &request)
{
    // Under this policy Qt follows a redirect only after redirectAllowed is emitted, which leaves
    // the decision to watch.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
}

std::shared_ptr<const ReplyGuard::Breach> ReplyGuard::watch(QNetworkReply *reply, qint64 maxBytes)
{
    auto breach = std::make_shared<Breach>(Breach::None);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, breach, maxBytes](qint64 got, qint64 total) {
                         // The None test keeps only the first breach; an unknown total arrives as
                         // -1 and never trips the cap.
                         if (*breach == Breach::None && (got > maxBytes || total > maxBytes)) {
                             *breach = Breach::TooLarge;
                             reply->abort();
                         }
                     });
    // The origin of the request as sent: the reply's own URL may already name the target.
    const QUrl origin = reply->url();
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, breach, origin](const QUrl &target) {
        if (sameOrigin(origin, origin.resolved(target))) {
            emit reply->redirectAllowed();
            return;
        }
        *breach = Breach::CrossOrigin;
        reply->abort();
    });
    return breach;
}

bool ReplyGuard::sameOrigin(const QUrl &a, const QUrl &b)
{
    const auto defaultPort = [](const QUrl &u) { return u.scheme().toLower() == QLatin1String("https") ? 443 : 80; };
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(defaultPort(a)) == b.port(defaultPort(b));
}
