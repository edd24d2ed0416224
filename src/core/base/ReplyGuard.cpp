#include "base/ReplyGuard.h"

#include <QNetworkReply>
#include <QNetworkRequest>

void ReplyGuard::prepare(QNetworkRequest &request)
{
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
}

std::shared_ptr<const ReplyGuard::Breach> ReplyGuard::watch(QNetworkReply *reply, qint64 maxBytes)
{
    auto breach = std::make_shared<Breach>(Breach::None);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, breach, maxBytes](qint64 got, qint64 total) {
                         if (*breach == Breach::None && (got > maxBytes || total > maxBytes)) {
                             *breach = Breach::TooLarge;
                             reply->abort();
                         }
                     });
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, breach](const QUrl &target) {
        if (sameOrigin(reply->url(), reply->url().resolved(target))) {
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
