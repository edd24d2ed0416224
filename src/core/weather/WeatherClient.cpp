/*
 * Looks up the current weather over HTTP. fetch() picks the base URL and returns a ready future
 * when there is no service or no place. Otherwise it sends the GET built by requestUrl() and, when
 * the reply finishes, turns guard breaches, network errors or the body (through readAnswer()) into
 * one WeatherAnswer. A shared promise ties the returned future to the reply's finished handler.
 */
#include "weather/WeatherClient.h"

#include "base/DiaryLog.h"
#include "base/ReplyGuard.h"
#include "weather/WeatherSettings.h"
#include "weather/WeatherTable.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPromise>
#include <QUrl>

#include <cmath>
#include <memory>

namespace {

// Builds an already finished future for the outcomes that need no request.
QFuture<WeatherAnswer> ready(WeatherAnswer::Outcome outcome)
{
    WeatherAnswer answer;
    answer.outcome = outcome;
    return QtFuture::makeReadyFuture(answer);
}

} // namespace

WeatherClient::WeatherClient(QNetworkAccessManager &network, QObject *parent) : QObject(parent), m_network(network) {}

void WeatherClient::setServiceUrl(const QString &url)
{
    m_serviceUrl = url;
    // Once set, this URL is used even when empty, which turns the service off instead of falling
    // back to the setting.
    m_serviceUrlSet = true;
}

QUrl WeatherClient::requestUrl(const QString &baseUrl, const QString &place)
{
    QString base = baseUrl.trimmed();
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    QUrl url(base + QStringLiteral("current"));
    // Encoded by hand: "&", "+" and "=" in a place name must not split or change the query.
    url.setQuery(QStringLiteral("place=") + QString::fromLatin1(QUrl::toPercentEncoding(place)), QUrl::StrictMode);
    return url;
}

WeatherAnswer WeatherClient::readAnswer(const QByteArray &body)
{
    WeatherAnswer answer;
    // Every early return below reports BadAnswer.
    answer.outcome = WeatherAnswer::BadAnswer;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return answer;
    const QJsonObject object = doc.object();
    const QJsonValue code = object.value(QStringLiteral("weather_code"));
    // The code must be a whole number within ±1e6: 2.5, a string or a missing value are rejected,
    // and the bound keeps toInt() in range.
    if (!code.isDouble() || code.toDouble() != std::floor(code.toDouble()) || std::abs(code.toDouble()) > 1e6)
        return answer;
    std::optional<double> wind;
    const QJsonValue windValue = object.value(QStringLiteral("wind_speed"));
    // A missing or null wind means no wind; any other non-number, such as a string, makes the
    // whole answer bad.
    if (windValue.isDouble())
        wind = windValue.toDouble();
    else if (!windValue.isUndefined() && !windValue.isNull())
        return answer;

    const WeatherTable::Result mapped = WeatherTable::fromService(code.toInt(), wind);
    switch (mapped.kind) {
    case WeatherTable::Kind::Mapped:
        answer.outcome = WeatherAnswer::Filled;
        answer.weather = mapped.weather;
        break;
    case WeatherTable::Kind::Unmapped:
        answer.outcome = WeatherAnswer::NoEntry;
        break;
    case WeatherTable::Kind::Unknown:
        answer.outcome = WeatherAnswer::UnknownCode;
        break;
    }
    return answer;
}

QFuture<WeatherAnswer> WeatherClient::fetch(const QString &place)
{
    const QString base = m_serviceUrlSet ? m_serviceUrl : WeatherSettings::serviceUrl();
    if (base.trimmed().isEmpty())
        return ready(WeatherAnswer::NoService);
    if (place.trimmed().isEmpty())
        return ready(WeatherAnswer::NoPlace);

    // The place is sent trimmed, as checked above.
    QNetworkRequest request(requestUrl(base, place.trimmed()));
    request.setTransferTimeout(m_timeoutMs);
    request.setRawHeader("Accept", "application/json");
    ReplyGuard::prepare(request);
    // Cookies are neither sent with the request nor stored from the reply.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    QNetworkReply *reply = m_network.get(request);
    const auto breach = ReplyGuard::watch(reply, maxAnswerBytes);

    // Shared with the finished handler, so the promise outlives fetch() until the reply ends.
    auto promise = std::make_shared<QPromise<WeatherAnswer>>();
    QFuture<WeatherAnswer> future = promise->future();
    promise->start();
    connect(reply, &QNetworkReply::finished, this, [promise, reply, breach] {
        // deleteLater() because the reply is still emitting its signal.
        reply->deleteLater();
        WeatherAnswer answer;
        // Guard breaches are checked first, so they decide the outcome whatever error the reply
        // itself reports.
        if (*breach == ReplyGuard::Breach::TooLarge) {
            answer.outcome = WeatherAnswer::BadAnswer;
        } else if (*breach == ReplyGuard::Breach::CrossOrigin) {
            answer.outcome = WeatherAnswer::Offline;
        } else if (reply->error() == QNetworkReply::OperationCanceledError ||
                   reply->error() == QNetworkReply::TimeoutError) {
            answer.outcome = WeatherAnswer::TimedOut;
        } else if (reply->error() != QNetworkReply::NoError) {
            answer.outcome = WeatherAnswer::Offline;
        } else {
            answer = readAnswer(reply->readAll());
        }
        // Every outcome except Filled is logged with its number and the reply's error text.
        if (answer.outcome != WeatherAnswer::Filled)
            qCInfo(lcDiary).noquote() << "weather lookup left the note as it is: outcome" << int(answer.outcome)
                                      << reply->errorString();
        promise->addResult(answer);
        promise->finish();
    });
    return future;
}
