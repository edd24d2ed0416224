#pragma once

#include "model/Weather.h"

#include <QFuture>
#include <QObject>
#include <QString>

class QNetworkAccessManager;

// What one look-up of the weather service came to. Only `Filled` carries a weather; every
// other outcome leaves the note as it is.
struct WeatherAnswer
{
    enum Outcome {
        Filled,      // `weather` holds the entry to store
        NoService,   // no base URL is configured
        NoPlace,     // the place is empty
        Offline,     // the request failed (no network, refused, an HTTP error)
        TimedOut,    // no answer within the time-out
        BadAnswer,   // the body is not the JSON object described in WeatherTable.h
        UnknownCode, // a code the table does not know
        NoEntry,     // a known code with no weather entry (fog)
    };
    Outcome outcome = NoService;
    WeatherInfo weather{};
};

// Asks the weather service for the current weather of a place:
//   GET <base URL>current?place=<the place, percent-encoded>
// and expects a JSON object {"weather_code": <WMO code>, "wind_speed": <km/h, optional>}, mapped
// by WeatherTable. The base URL is a setting (WeatherSettings::serviceUrl); an empty one means no
// service, and nothing is asked.
class WeatherClient final : public QObject
{
    Q_OBJECT
public:
    static constexpr int defaultTimeoutMs = 5000;
    // A larger body ends the look-up as BadAnswer; a redirect to another origin as Offline.
    static constexpr qint64 maxAnswerBytes = 1024 * 1024;

    // Asks through `network`, which outlives the client and lives in its thread.
    explicit WeatherClient(QNetworkAccessManager &network, QObject *parent = nullptr);

    // The base URL; by default the configured setting, read at each look-up.
    void setServiceUrl(const QString &url);
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    int timeoutMs() const { return m_timeoutMs; }

    // Finishes on this object's thread with the outcome; never fails with an exception.
    QFuture<WeatherAnswer> fetch(const QString &place);

    // The request address for `place` under `baseUrl`.
    static QUrl requestUrl(const QString &baseUrl, const QString &place);
    // Reads a service body.
    static WeatherAnswer readAnswer(const QByteArray &body);

private:
    QString m_serviceUrl;
    bool m_serviceUrlSet = false;
    int m_timeoutMs = defaultTimeoutMs;
    QNetworkAccessManager &m_network;
};
