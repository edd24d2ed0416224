// The weather look-up: the service's answer mapped onto the weather table, the request address,
// the client against a local service (answer, HTTP error, time-out, bad JSON, unknown codes, no
// service), and the default place kept in the setting box.
#include "LocalHttpServer.h"
#include "TestContext.h"
#include "model/AssetImages.h"
#include "prefs/Box.h"
#include "prefs/BoxValue.h"
#include "prefs/NoteHive.h"
#include "weather/WeatherClient.h"
#include "weather/WeatherSettings.h"
#include "weather/WeatherTable.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

// Declared as metatypes so the enums can serve as QTest data columns and go through QFETCH.
Q_DECLARE_METATYPE(WeatherAnswer::Outcome)
Q_DECLARE_METATYPE(WeatherTable::Kind)

namespace {

// Spins the event loop until the future finishes, at most 20 s; after that it returns a default
// answer, so the comparisons fail instead of blocking forever.
WeatherAnswer waitFor(QFuture<WeatherAnswer> future)
{
    // qWaitFor processes events while waiting, and the client's network replies arrive through the
    // event loop.
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, 20000))
        return {};
    // result() is called only after isFinished(), so it does not block here.
    return future.result();
}

} // namespace

class TestWeather : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void table_data();
    void table();
    void readAnswer_data();
    void readAnswer();
    void requestUrl_data();
    void requestUrl();
    void fetchFromService_data();
    void fetchFromService();
    void fetchTimesOut();
    void fetch_hostileAnswers_areBounded_data();
    void fetch_hostileAnswers_areBounded();
    void fetchWithoutServiceAsksNothing();
    void fetchFromClosedPortIsOffline();
    void serviceUrlFollowsEnvironment();
    void defaultPlace();
};

void TestWeather::table_data()
{
    QTest::addColumn<int>("service");
    // A negative value becomes std::nullopt at the call below.
    QTest::addColumn<double>("wind"); // < 0: no wind given
    QTest::addColumn<WeatherTable::Kind>("kind");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("level");
    using K = WeatherTable::Kind;
    QTest::newRow("clear") << 0 << -1.0 << K::Mapped << 1 << 0;
    QTest::newRow("overcast") << 3 << 10.0 << K::Mapped << 1 << 0;
    QTest::newRow("fog has no entry") << 45 << -1.0 << K::Unmapped << 0 << 0;
    QTest::newRow("drizzle") << 53 << -1.0 << K::Mapped << 4 << 0;
    QTest::newRow("slight rain") << 61 << -1.0 << K::Mapped << 4 << 0;
    QTest::newRow("moderate rain") << 63 << -1.0 << K::Mapped << 4 << 1;
    QTest::newRow("heavy rain") << 65 << -1.0 << K::Mapped << 4 << 2;
    QTest::newRow("violent showers") << 82 << -1.0 << K::Mapped << 4 << 2;
    // Moderate snow maps to level 0, unlike moderate rain (63), which gives level 1.
    QTest::newRow("moderate snow has no middle level") << 73 << -1.0 << K::Mapped << 5 << 0;
    QTest::newRow("heavy snow") << 75 << -1.0 << K::Mapped << 5 << 2;
    QTest::newRow("thunderstorm") << 95 << -1.0 << K::Mapped << 9 << 0;
    QTest::newRow("thunderstorm with hail") << 99 << -1.0 << K::Mapped << 9 << 2;
    // The threshold is 39.0: at 38.9 the clear-sky code stays 1, and at 39.0 the wind code 8 takes
    // over with level 1.
    QTest::newRow("wind just below a strong breeze") << 1 << 38.9 << K::Mapped << 1 << 0;
    QTest::newRow("strong breeze on a clear day") << 1 << 39.0 << K::Mapped << 8 << 1;
    // At 62.0 the wind level rises to 2.
    QTest::newRow("gale on a clear day") << 2 << 62.0 << K::Mapped << 8 << 2;
    // Fog alone has no entry (row 45), but a gale turns it into the wind entry.
    QTest::newRow("gale in fog") << 48 << 70.0 << K::Mapped << 8 << 2;
    // Rain keeps its own code even under a gale, so wind replaces only sky codes.
    QTest::newRow("gale does not hide rain") << 65 << 80.0 << K::Mapped << 4 << 2;
    // Wind cannot rescue a code the table does not know; the result stays Unknown.
    QTest::newRow("gale does not make an unknown code known") << 4 << 80.0 << K::Unknown << 0 << 0;
    QTest::newRow("unused code") << 4 << -1.0 << K::Unknown << 0 << 0;
    QTest::newRow("negative") << -1 << -1.0 << K::Unknown << 0 << 0;
    QTest::newRow("beyond the table") << 100 << -1.0 << K::Unknown << 0 << 0;
}

void TestWeather::table()
{
    QFETCH(int, service);
    QFETCH(double, wind);
    QFETCH(WeatherTable::Kind, kind);
    QFETCH(int, code);
    QFETCH(int, level);
    const auto result = WeatherTable::fromService(service, wind < 0 ? std::nullopt : std::optional<double>(wind));
    QCOMPARE(result.kind, kind);
    // Code and level are compared only for Mapped results, so the zeros in the Unmapped and
    // Unknown rows are never read.
    if (kind == WeatherTable::Kind::Mapped) {
        QCOMPARE(result.weather.code, code);
        QCOMPARE(result.weather.level, level);
        // Every mapped weather is an entry the weather dialog offers, so the user can pick it too.
        bool offered = false;
        // An entry matches only when code, level and icon all agree with the mapped result.
        for (const WeatherInfo &entry : AssetImages::weather().getWeatherList())
            offered = offered || (entry.code == code && entry.level == level && entry.icon == result.weather.icon);
        QVERIFY(offered);
    }
}

void TestWeather::readAnswer_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<WeatherAnswer::Outcome>("outcome");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("level");
    QTest::newRow("rain") << QByteArray(R"({"weather_code": 63})") << WeatherAnswer::Filled << 4 << 1;
    QTest::newRow("more fields are ignored")
        << QByteArray(R"({"place": "北京", "weather_code": 95, "temperature": 31.5})") << WeatherAnswer::Filled << 9
        << 0;
    // A null wind counts as no wind, so code 0 stays code 1 level 0.
    QTest::newRow("wind null") << QByteArray(R"({"weather_code": 0, "wind_speed": null})") << WeatherAnswer::Filled << 1
                               << 0;
    // A wind of 45 crosses the 39.0 threshold, giving code 8 level 1 just as table() shows.
    QTest::newRow("wind") << QByteArray(R"({"weather_code": 0, "wind_speed": 45})") << WeatherAnswer::Filled << 8 << 1;
    // An integral number written with a decimal point is accepted as a code.
    QTest::newRow("code written as 61.0") << QByteArray(R"({"weather_code": 61.0})") << WeatherAnswer::Filled << 4 << 0;
    // readAnswer has two outcomes for codes that do not map: 7 gives UnknownCode, while 45 (fog)
    // gives NoEntry, matching Kind Unknown and Unmapped.
    QTest::newRow("unknown code") << QByteArray(R"({"weather_code": 7})") << WeatherAnswer::UnknownCode << 0 << 0;
    QTest::newRow("fog") << QByteArray(R"({"weather_code": 45})") << WeatherAnswer::NoEntry << 0 << 0;
    QTest::newRow("not JSON") << QByteArray("<html>busy</html>") << WeatherAnswer::BadAnswer << 0 << 0;
    QTest::newRow("cut off") << QByteArray(R"({"weather_code": 6)") << WeatherAnswer::BadAnswer << 0 << 0;
    QTest::newRow("empty") << QByteArray() << WeatherAnswer::BadAnswer << 0 << 0;
    QTest::newRow("array") << QByteArray("[63]") << WeatherAnswer::BadAnswer << 0 << 0;
    QTest::newRow("no code") << QByteArray(R"({"wind_speed": 3})") << WeatherAnswer::BadAnswer << 0 << 0;
    // No coercion from text: a quoted code is a bad answer.
    QTest::newRow("code as text") << QByteArray(R"({"weather_code": "63"})") << WeatherAnswer::BadAnswer << 0 << 0;
    QTest::newRow("fractional code") << QByteArray(R"({"weather_code": 63.5})") << WeatherAnswer::BadAnswer << 0 << 0;
    // Far outside int range, so the code is rejected rather than converted.
    QTest::newRow("huge code") << QByteArray(R"({"weather_code": 1e300})") << WeatherAnswer::BadAnswer << 0 << 0;
    QTest::newRow("wind as text") << QByteArray(R"({"weather_code": 0, "wind_speed": "gale"})")
                                  << WeatherAnswer::BadAnswer << 0 << 0;
}

void TestWeather::readAnswer()
{
    QFETCH(QByteArray, body);
    QFETCH(WeatherAnswer::Outcome, outcome);
    QFETCH(int, code);
    QFETCH(int, level);
    // readAnswer is static and only parses the body; no network is involved.
    const WeatherAnswer answer = WeatherClient::readAnswer(body);
    QCOMPARE(answer.outcome, outcome);
    if (outcome == WeatherAnswer::Filled) {
        QCOMPARE(answer.weather.code, code);
        QCOMPARE(answer.weather.level, level);
    }
}

void TestWeather::requestUrl_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("expected");
    // With or without a trailing slash on the base, exactly one slash ends up before "current".
    QTest::newRow("base with slash") << "http://127.0.0.1:1/api/"
                                     << "Paris"
                                     << "http://127.0.0.1:1/api/current?place=Paris";
    QTest::newRow("base without slash") << "http://127.0.0.1:1/api"
                                        << "Paris"
                                        << "http://127.0.0.1:1/api/current?place=Paris";
    // The place is percent-encoded as UTF-8, and the space becomes %20, not +.
    QTest::newRow("Chinese and a space") << "http://h/"
                                         << "北京 朝阳"
                                         << "http://h/current?place=%E5%8C%97%E4%BA%AC%20%E6%9C%9D%E9%98%B3";
    // &, =, + and # are encoded, so the place cannot split the query or start a fragment.
    QTest::newRow("query characters stay in the value") << "http://h/"
                                                        << "A&B=C+D#E"
                                                        << "http://h/current?place=A%26B%3DC%2BD%23E";
}

void TestWeather::requestUrl()
{
    QFETCH(QString, base);
    QFETCH(QString, place);
    QFETCH(QString, expected);
    // FullyEncoded makes the comparison use the percent-encoded form.
    QCOMPARE(WeatherClient::requestUrl(base, place).toString(QUrl::FullyEncoded), expected);
}

void TestWeather::fetchFromService_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("found"); // false: the service answers 404
    QTest::addColumn<WeatherAnswer::Outcome>("outcome");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("level");
    QTest::newRow("answer") << QByteArray(R"({"weather_code": 65, "wind_speed": 12})") << true << WeatherAnswer::Filled
                            << 4 << 2;
    QTest::newRow("bad JSON") << QByteArray("{weather: rain}") << true << WeatherAnswer::BadAnswer << 0 << 0;
    QTest::newRow("unknown code") << QByteArray(R"({"weather_code": 42})") << true << WeatherAnswer::UnknownCode << 0
                                  << 0;
    QTest::newRow("HTTP error") << QByteArray() << false << WeatherAnswer::Offline << 0 << 0;
}

void TestWeather::fetchFromService()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, found);
    QFETCH(WeatherAnswer::Outcome, outcome);
    QFETCH(int, code);
    QFETCH(int, level);
    LocalHttpServer server;
    // The served route holds the encoded place without spaces, so the fetch must trim " 上海 "
    // before building the URL; otherwise it would miss this route.
    if (found)
        server.serve(QStringLiteral("/api/current?place=%E4%B8%8A%E6%B5%B7"), body, "application/json");
    WeatherClient client(TestContext::network());
    client.setServiceUrl(server.url(QStringLiteral("/api/")));
    const WeatherAnswer answer = waitFor(client.fetch(QStringLiteral(" 上海 ")));
    // Exactly one request, even when the service answers 404.
    QCOMPARE(server.requestCount(), 1);
    QCOMPARE(answer.outcome, outcome);
    if (outcome == WeatherAnswer::Filled) {
        QCOMPARE(answer.weather.code, code);
        QCOMPARE(answer.weather.level, level);
        // The icon must be the one the asset table gives for that code and level.
        QCOMPARE(answer.weather.icon, AssetImages::weather().getWeather(code, level));
    }
}

void TestWeather::fetch_hostileAnswers_areBounded_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("location"); // "other": the other server; otherwise a path on this one
    QTest::addColumn<WeatherAnswer::Outcome>("outcome");
    const QByteArray answer = R"({"weather_code": 65, "wind_speed": 12})";
    // maxAnswerBytes spaces followed by a valid answer push the body past the cap. Leading
    // whitespace is valid JSON, so only the size limit can make this row a BadAnswer.
    QTest::newRow("a body past the cap") << QByteArray(WeatherClient::maxAnswerBytes, ' ') + answer << QByteArray()
                                         << WeatherAnswer::BadAnswer;
    QTest::newRow("redirect to another origin") << answer << QByteArray("other") << WeatherAnswer::Offline;
    QTest::newRow("redirect within the origin") << answer << QByteArray("/api/moved") << WeatherAnswer::Filled;
}

void TestWeather::fetch_hostileAnswers_areBounded()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, location);
    QFETCH(WeatherAnswer::Outcome, outcome);
    LocalHttpServer server;
    LocalHttpServer other;
    // The other server serves the route in every row, so any request that reaches it is counted
    // and caught by the last check.
    other.serve(QStringLiteral("/api/moved"), body, "application/json");
    const QString path = QStringLiteral("/api/current");
    if (location.isEmpty()) {
        server.serve(path, body, "application/json");
    } else {
        const QByteArray target = location == "other" ? other.url(QStringLiteral("/api/moved")).toUtf8() : location;
        server.reply(path, {{302, "Found", {}, {}, false, "Location: " + target + "\r\n"}});
        // Also served on this server, so the same-origin redirect has a target.
        server.serve(QStringLiteral("/api/moved"), body, "application/json");
    }
    WeatherClient client(TestContext::network());
    client.setServiceUrl(server.url(QStringLiteral("/api/")));
    QCOMPARE(waitFor(client.fetch(QStringLiteral("上海"))).outcome, outcome);
    // In no row may the other server receive a request, not even after a redirect to it.
    QCOMPARE(other.requestCount(), 0);
}

void TestWeather::fetchTimesOut()
{
    // A service that takes the connection and never answers.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    QList<QTcpSocket *> held;
    connect(&silent, &QTcpServer::newConnection, this, [&] {
        // Accepted sockets are collected so the connection stays open unanswered and the test can
        // count connections.
        while (QTcpSocket *s = silent.nextPendingConnection())
            held << s;
    });
    WeatherClient client(TestContext::network());
    // The default is 5000 ms. Lowering it to 300 ms keeps the test short and far inside waitFor's
    // 20 s limit.
    QCOMPARE(client.timeoutMs(), 5000);
    client.setTimeoutMs(300);
    client.setServiceUrl(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort()));
    const WeatherAnswer answer = waitFor(client.fetch(QStringLiteral("Oslo")));
    QCOMPARE(answer.outcome, WeatherAnswer::TimedOut);
    // Only one connection was made, so there was no retry after the time-out.
    QCOMPARE(held.size(), 1);
}

void TestWeather::fetchWithoutServiceAsksNothing()
{
    LocalHttpServer server;
    WeatherClient client(TestContext::network());
    // With an empty service URL the client answers NoService without asking the network.
    client.setServiceUrl(QString());
    QCOMPARE(waitFor(client.fetch(QStringLiteral("Oslo"))).outcome, WeatherAnswer::NoService);
    client.setServiceUrl(server.url(QStringLiteral("/")));
    // A place of only spaces gives NoPlace once a service is set; neither case reaches the server.
    QCOMPARE(waitFor(client.fetch(QStringLiteral("  "))).outcome, WeatherAnswer::NoPlace);
    QCOMPARE(server.requestCount(), 0);
}

void TestWeather::fetchFromClosedPortIsOffline()
{
    quint16 port = 0;
    {
        // The probe takes a free port and closes it when this scope ends, so most likely nothing
        // listens there and the connection is refused.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    WeatherClient client(TestContext::network());
    client.setServiceUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port));
    QCOMPARE(waitFor(client.fetch(QStringLiteral("Oslo"))).outcome, WeatherAnswer::Offline);
}

void TestWeather::serviceUrlFollowsEnvironment()
{
    // Both the value and whether the variable is set are saved, because an empty variable and an
    // unset one are restored differently below.
    const QByteArray saved = qgetenv("ORVALEN_WEATHER_URL");
    const bool wasSet = qEnvironmentVariableIsSet("ORVALEN_WEATHER_URL");
    LocalHttpServer server;
    server.serve(QStringLiteral("/w/current?place=Oslo"), R"({"weather_code": 71})", "application/json");
    qputenv("ORVALEN_WEATHER_URL", server.url(QStringLiteral("/w/")).toUtf8());
    QCOMPARE(WeatherSettings::serviceUrl(), server.url(QStringLiteral("/w/")));
    // The client has no URL of its own, so each fetch reads the current setting.
    WeatherClient client(TestContext::network()); // no URL of its own: the setting is read at each look-up
    const WeatherAnswer answer = waitFor(client.fetch(QStringLiteral("Oslo")));
    // An empty variable yields an empty service URL, so the next fetch gives NoService.
    qputenv("ORVALEN_WEATHER_URL", "");
    QCOMPARE(WeatherSettings::serviceUrl(), QString());
    const WeatherAnswer none = waitFor(client.fetch(QStringLiteral("Oslo")));
    // The environment is restored before any QCOMPARE, because a failing QCOMPARE returns from the
    // function and would leave the variable changed for later tests.
    if (wasSet)
        qputenv("ORVALEN_WEATHER_URL", saved);
    else
        qunsetenv("ORVALEN_WEATHER_URL");
    QCOMPARE(answer.outcome, WeatherAnswer::Filled);
    // Code 71 maps to 5, the code the snow rows map to.
    QCOMPARE(answer.weather.code, 5);
    QCOMPARE(none.outcome, WeatherAnswer::NoService);
    // One request in total: the second fetch, made with no service, sent nothing.
    QCOMPARE(server.requestCount(), 1);
}

void TestWeather::defaultPlace()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    {
        NoteHive hive;
        hive.init(dir.path());
        hive.open();
        QCOMPARE(WeatherSettings::defaultPlace(hive), QString());
        // Spaces around the place are trimmed, while the inner space is kept.
        WeatherSettings::putDefaultPlace(hive, QStringLiteral("  杭州 西湖  "));
        QCOMPARE(WeatherSettings::defaultPlace(hive), QStringLiteral("杭州 西湖"));
        hive.close();
    }
    NoteHive hive;
    hive.init(dir.path());
    hive.open();
    QCOMPARE(WeatherSettings::defaultPlace(hive), QStringLiteral("杭州 西湖")); // kept across a restart
    // A place of only spaces removes the key instead of storing an empty string, as the next check
    // shows.
    WeatherSettings::putDefaultPlace(hive, QStringLiteral("   "));
    QCOMPARE(WeatherSettings::defaultPlace(hive), QString());
    QVERIFY(!hive.getSettingBox().get(WeatherSettings::placeKey));
    // A value of another kind under the key does not break a new note.
    hive.getSettingBox().put(WeatherSettings::placeKey, BoxValue::integer(3));
    QCOMPARE(WeatherSettings::defaultPlace(hive), QString());
}

QTEST_GUILESS_MAIN(TestWeather)
#include "tst_weather.moc"
