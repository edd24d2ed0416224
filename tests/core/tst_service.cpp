/*
 * Tests the service client end to end against a LocalHttpServer started for each test. init points
 * the ORVALEN_* settings at that server, requests go out through AppNetwork or the Api helpers,
 * and await() turns each returned future into an Outcome. That Outcome holds either the answer
 * envelope or the kind and text of the thrown error. The cases cover the headers every request
 * carries, how the envelope's code, stateCode, msg and data follow from the HTTP answer, and
 * limits on size, redirects and time. They also cover what happens without a service address, the
 * exact form of parameters and URLs, and the xor scrambling of the WebDAV password.
 */
#include "LocalHttpServer.h"
#include "TestContext.h"

#include "base/Errors.h"
#include "base/PlatformUtil.h"
#include "service/AppNetwork.h"
#include "service/ConfigApi.h"
#include "service/EncryptUtil.h"
#include "service/FeedbackApi.h"
#include "service/ReportUtil.h"
#include "service/ServiceError.h"
#include "service/StatisticsApi.h"
#include "service/WechatApi.h"

#include <QtTest>

#include <memory>

using Sender = std::function<QFuture<NetWorkResp>()>;
// Registers the request-making lambda type so it can serve as a QTest data column.
Q_DECLARE_METATYPE(Sender)

namespace {

// Set as ORVALEN_SERVICE_SIGN in init and expected back unchanged in every sign header.
const QByteArray testSign = "0123456789abcdef0123456789abcdef";

// The outcome of one request: the envelope, or the error it failed with.
struct Outcome
{
    // Empty whenever the future threw or did not finish in time.
    std::optional<NetWorkResp> resp;
    QString errorType; // "NetworkError", "TypeError", "ServiceNotConfiguredError", or "" on success
    QString error;
};

Outcome await(QFuture<NetWorkResp> future)
{
    Outcome out;
    // qWaitFor keeps the event loop running, which the local server and the replies need, for up
    // to 20 s. A future still running then gives errorType "no result" instead of blocking the
    // test.
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, 20000)) {
        out.errorType = QStringLiteral("no result");
        return out;
    }
    try {
        // result() rethrows the exception the request failed with. Only the three listed kinds are
        // caught, so any other kind escapes and fails the test.
        out.resp = future.result();
    } catch (const NetworkError &e) {
        out.errorType = QStringLiteral("NetworkError");
        out.error = e.message();
    } catch (const TypeError &e) {
        out.errorType = QStringLiteral("TypeError");
        out.error = e.message();
    } catch (const ServiceNotConfiguredError &e) {
        out.errorType = QStringLiteral("ServiceNotConfiguredError");
        out.error = e.message();
    }
    return out;
}

// The text the service sends for `plain`: xorCode with the account name, UTF-8, Base64.
QString scramble(const QString &plain, const QString &key)
{
    return QString::fromLatin1(EncryptUtil::xorCode(plain, key).toUtf8().toBase64());
}

QByteArray dumped(const QByteArray &json)
{
    // Parsing and dumping again gives the compact form that data.dump() produces, so rows compare
    // JSON without regard to spacing.
    return QByteArray::fromStdString(Json::parse(json.toStdString()).dump());
}

} // namespace

// The service client against a local server that answers as the maker's service would.
class TestService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void everyRequest_carriesSignAndVersion_data();
    void everyRequest_carriesSignAndVersion();
    void envelope_followsMethodAndBody_data();
    void envelope_followsMethodAndBody();
    void statusNotAnInteger_failsWithTypeError_data();
    void statusNotAnInteger_failsWithTypeError();
    void failedAnswers_reachTheCallerAsErrors_data();
    void failedAnswers_reachTheCallerAsErrors();
    void noAnswer_failsAfterTheTimeOut();
    void hostileAnswers_areBounded_data();
    void hostileAnswers_areBounded();
    void launchReport_sendsDeviceIdAndPlatform();
    void launchReport_withoutServiceAddress_sendsNothing();
    void requests_withoutServiceAddress_nameTheSetting();
    void feedback_postsTheBodyAsJson();
    void cloudConfig_sendsExactlyTheParameters();
    void loginUrl_listsParametersInOrderWithoutEncoding();
    void webDavAccount_fromConfigAnswer_data();
    void webDavAccount_fromConfigAnswer();
    void xorCode_properties_data();
    void xorCode_properties();
    void xorCode_emptyKey_isRefused();
    void decodeBase64_refusesWhatIsNotBase64();

private:
    // A new server for each test, so replies and recorded requests never carry over between tests.
    std::unique_ptr<LocalHttpServer> m_server;
};

void TestService::init()
{
    m_server = std::make_unique<LocalHttpServer>();
    // The server listens on a new port each time, so the address setting is rewritten for every
    // test. Helper paths are expected under its /api/ prefix.
    qputenv("ORVALEN_SERVICE_URL", m_server->url(QStringLiteral("/api/")).toUtf8());
    qputenv("ORVALEN_SERVICE_SIGN", testSign);
    qputenv("ORVALEN_WECHAT_APP_ID", "wx0123");
    qputenv("ORVALEN_WECHAT_QR_URL", "https://qr.example/connect/qrconnect");
    // The time-out setting is shared beyond one test; noAnswer lowers it to 300 ms, so init and
    // cleanup both put it back.
    AppNetwork::setTimeoutMs(30000);
}

void TestService::cleanup()
{
    m_server.reset();
    AppNetwork::setTimeoutMs(30000);
}

void TestService::everyRequest_carriesSignAndVersion_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<Sender>("send");
    // Each row names the path and HTTP method the server should record, and a call that should
    // produce them.
    QTest::addRow("launch report") << "/api/statistics/launch" << QByteArray("GET") << Sender([] {
        return StatisticsApi::reportLaunch(TestContext::network(), QStringLiteral("dev"));
    });
    QTest::addRow("feedback") << "/api/feedback/feedbackv1" << QByteArray("POST") << Sender([] {
        return FeedbackApi::sendFeedback(TestContext::network(), Json::object());
    });
    QTest::addRow("cloud config") << "/api/cloudControllerV2/getCloudConfig" << QByteArray("GET") << Sender([] {
        return ConfigApi::getConfig(TestContext::network(), {{"userId", 3}});
    });
    QTest::addRow("sign-in check") << "/api/wechat/check/u-1" << QByteArray("GET") << Sender([] {
        return WechatApi::checkLogin(TestContext::network(), WechatApi::checkAddress(QStringLiteral("u-1")));
    });
}

void TestService::everyRequest_carriesSignAndVersion()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, method);
    QFETCH(Sender, send);
    // A well-formed envelope for every row, so the only thing under test is what the request
    // carried.
    m_server->reply(path, {LocalHttpServer::json(R"({"status": 200, "data": {}})")});

    const Outcome out = await(send());
    QVERIFY2(out.resp, qPrintable(out.errorType + " " + out.error));
    QCOMPARE(out.resp->code, 200);
    const QList<LocalHttpServer::Request> requests = m_server->requestsTo(path);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().method, method);
    QCOMPARE(requests.first().header("sign"), testSign);
    QCOMPARE(requests.first().header("version"), QByteArray("962"));
}

void TestService::envelope_followsMethodAndBody_data()
{
    QTest::addColumn<bool>("post");
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<QByteArray>("reason");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("stateCode");
    QTest::addColumn<QByteArray>("data"); // the body as JSON text

    const QByteArray ok = R"({"status": 200, "data": {"a": 1}})";
    const QByteArray unauthorised = R"({"status": 401, "data": null})";
    const QByteArray failed = R"({"status": 500})";
    // The rows pin how the envelope is built. For a GET, code is the body's integer status only
    // when the answer is HTTP 200 with a JSON object, otherwise 0, and stateCode is the HTTP
    // status. For a POST, stateCode is 200 in every row, and code is the body status, 200 for a
    // text body, or the HTTP status when that is not 200.
    QTest::addRow("GET status 200") << false << 200 << QByteArray("OK") << ok << 200 << 200 << dumped(ok);
    QTest::addRow("POST status 200") << true << 200 << QByteArray("OK") << ok << 200 << 200 << dumped(ok);
    QTest::addRow("GET status 401") << false << 200 << QByteArray("OK") << unauthorised << 401 << 200
                                    << dumped(unauthorised);
    QTest::addRow("POST status 500") << true << 200 << QByteArray("OK") << failed << 500 << 200 << dumped(failed);
    // A body that is not JSON arrives as a JSON string, so data dumps as the quoted text.
    QTest::addRow("GET text body") << false << 200 << QByteArray("OK") << QByteArray("pong") << 0 << 200
                                   << QByteArray(R"("pong")");
    QTest::addRow("POST text body") << true << 200 << QByteArray("OK") << QByteArray("pong") << 200 << 200
                                    << QByteArray(R"("pong")");
    QTest::addRow("GET JSON list") << false << 200 << QByteArray("OK") << QByteArray("[1,2]") << 0 << 200
                                   << dumped("[1,2]");
    QTest::addRow("GET 201 keeps code 0") << false << 201 << QByteArray("Created") << ok << 0 << 201 << dumped(ok);
    QTest::addRow("POST 201 keeps the HTTP status")
        << true << 201 << QByteArray("Created") << ok << 201 << 200 << dumped(ok);
}

void TestService::envelope_followsMethodAndBody()
{
    QFETCH(bool, post);
    QFETCH(int, httpStatus);
    QFETCH(QByteArray, reason);
    QFETCH(QByteArray, body);
    QFETCH(int, code);
    QFETCH(int, stateCode);
    QFETCH(QByteArray, data);
    // This reply gives the HTTP status, reason phrase, body and content type directly, so non-200
    // answers can be built.
    m_server->reply(QStringLiteral("/x"), {LocalHttpServer::Reply{httpStatus, reason, body, "application/json"}});

    const QString url = m_server->url(QStringLiteral("/x"));
    const Outcome out = await(post ? AppNetwork(TestContext::network()).post(url, Json::object())
                                   : AppNetwork(TestContext::network()).get(url));
    QVERIFY2(out.resp, qPrintable(out.errorType + " " + out.error));
    QCOMPARE(out.resp->code, code);
    QCOMPARE(out.resp->stateCode, stateCode);
    // msg is the HTTP reason phrase in every row.
    QCOMPARE(out.resp->msg, QString::fromLatin1(reason));
    QCOMPARE(QByteArray::fromStdString(out.resp->data.dump()), data);
}

void TestService::statusNotAnInteger_failsWithTypeError_data()
{
    QTest::addColumn<bool>("post");
    QTest::addColumn<QByteArray>("body");
    // A status that is text, a fraction or absent fails with TypeError even for a GET. A plain
    // text body, by contrast, is accepted by a GET with code 0.
    for (bool post : {false, true}) {
        const char *m = post ? "POST" : "GET";
        QTest::addRow("%s text status", m) << post << QByteArray(R"({"status": "200"})");
        QTest::addRow("%s fractional status", m) << post << QByteArray(R"({"status": 200.5})");
        QTest::addRow("%s no status", m) << post << QByteArray(R"({"data": {}})");
    }
}

void TestService::statusNotAnInteger_failsWithTypeError()
{
    QFETCH(bool, post);
    QFETCH(QByteArray, body);
    m_server->reply(QStringLiteral("/x"), {LocalHttpServer::json(body)});
    const QString url = m_server->url(QStringLiteral("/x"));
    const Outcome out = await(post ? AppNetwork(TestContext::network()).post(url, Json::object())
                                   : AppNetwork(TestContext::network()).get(url));
    QVERIFY(!out.resp);
    QCOMPARE(out.errorType, QStringLiteral("TypeError"));
}

void TestService::failedAnswers_reachTheCallerAsErrors_data()
{
    QTest::addColumn<bool>("post");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::addRow("GET 404") << false << "/missing"
                             << "404";
    QTest::addRow("POST 404") << true << "/missing"
                              << "404";
    QTest::addRow("GET 500") << false << "/broken"
                             << "500";
    QTest::addRow("POST 500") << true << "/broken"
                              << "500";
}

void TestService::failedAnswers_reachTheCallerAsErrors()
{
    QFETCH(bool, post);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    // Only /broken gets a reply, an HTTP 500 with a body that would otherwise pass; /missing has
    // none. Either way the HTTP failure wins over the body, and the error text must carry the
    // status number.
    m_server->reply(QStringLiteral("/broken"),
                    {LocalHttpServer::Reply{500, "Internal Server Error", R"({"status": 200})", "application/json"}});
    const QString url = m_server->url(path);
    const Outcome out = await(post ? AppNetwork(TestContext::network()).post(url, Json::object())
                                   : AppNetwork(TestContext::network()).get(url));
    QVERIFY(!out.resp);
    QCOMPARE(out.errorType, QStringLiteral("NetworkError"));
    QVERIFY2(out.error.contains(expected), qPrintable(out.error));
}

void TestService::hostileAnswers_areBounded_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("location"); // "other": the other server; otherwise a path on this one
    QTest::addColumn<QString>("error");       // empty: the envelope arrives
    const QByteArray envelope = R"({"status": 200, "data": {}})";
    // One byte over the cap must fail with a message containing "larger than", even though a valid
    // envelope ends the body.
    QTest::addRow("a body past the cap") << QByteArray(AppNetwork::maxAnswerBytes + 1, ' ') + envelope << QByteArray()
                                         << QStringLiteral("larger than");
    // Trailing spaces pad the envelope to exactly maxAnswerBytes, which must still be accepted.
    QTest::addRow("a body at the cap") << envelope + QByteArray(AppNetwork::maxAnswerBytes - envelope.size(), ' ')
                                       << QByteArray() << QString();
    QTest::addRow("redirect to another origin") << envelope << QByteArray("other") << QStringLiteral("another server");
    QTest::addRow("redirect within the origin") << envelope << QByteArray("/api/moved") << QString();
}

void TestService::hostileAnswers_areBounded()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, location);
    QFETCH(QString, error);
    // A second server to redirect to. It answers at /api/moved, so a redirect that was followed
    // there would succeed and show up in its count.
    LocalHttpServer other;
    other.reply(QStringLiteral("/api/moved"), {LocalHttpServer::json(body)});
    const QString path = QStringLiteral("/api/statistics/launch");
    if (location.isEmpty()) {
        m_server->reply(path, {LocalHttpServer::json(body)});
    } else {
        const QByteArray target = location == "other" ? other.url(QStringLiteral("/api/moved")).toUtf8() : location;
        // A 302 whose added header line carries the Location. The same envelope also waits at
        // /api/moved on this server for the same-origin row.
        m_server->reply(path, {{302, "Found", {}, {}, false, "Location: " + target + "\r\n"}});
        m_server->reply(QStringLiteral("/api/moved"), {LocalHttpServer::json(body)});
    }
    const Outcome out = await(StatisticsApi::reportLaunch(TestContext::network(), QStringLiteral("dev")));
    QCOMPARE(other.requestCount(), 0); // the sign never leaves its origin
    if (error.isEmpty()) {
        QVERIFY2(out.resp, qPrintable(out.error));
        if (!location.isEmpty())
            QCOMPARE(m_server->requestsTo(QStringLiteral("/api/moved")).value(0).header("sign"), testSign);
        return;
    }
    QVERIFY(!out.resp);
    QCOMPARE(out.errorType, QStringLiteral("NetworkError"));
    QVERIFY2(out.error.contains(error), qPrintable(out.error));
}

void TestService::noAnswer_failsAfterTheTimeOut()
{
    m_server->reply(QStringLiteral("/slow"), {LocalHttpServer::Reply{200, "OK", {}, {}, true}});
    // With the time-out at 300 ms, the request to /slow must end in a NetworkError. The server
    // sees it once, so it is not retried.
    AppNetwork::setTimeoutMs(300);
    const Outcome out = await(AppNetwork(TestContext::network()).get(m_server->url(QStringLiteral("/slow"))));
    QVERIFY(!out.resp);
    QCOMPARE(out.errorType, QStringLiteral("NetworkError"));
    QCOMPARE(m_server->requestsTo(QStringLiteral("/slow")).size(), 1);

    // A closed port fails as well, without waiting for the time-out.
    const QString closed = m_server->url(QStringLiteral("/x"));
    m_server->close();
    const Outcome refused = await(AppNetwork(TestContext::network()).get(closed));
    QCOMPARE(refused.errorType, QStringLiteral("NetworkError"));
}

void TestService::launchReport_sendsDeviceIdAndPlatform()
{
    const QString path = QStringLiteral("/api/statistics/launch");
    m_server->reply(path, {LocalHttpServer::json(R"({"status": 200, "data": null})")});
    ReportUtil::reportLaunch(TestContext::network(), QStringLiteral("4b1c6f0e-device"));
    // The report is not awaited here, so the test waits until the server has recorded it.
    QVERIFY(QTest::qWaitFor([&] { return m_server->requestsTo(path).size() == 1; }));
    const LocalHttpServer::Request request = m_server->requestsTo(path).first();
    QCOMPARE(request.query.queryItemValue(QStringLiteral("deviceId")), QStringLiteral("4b1c6f0e-device"));
    QCOMPARE(request.query.queryItemValue(QStringLiteral("platform")), PlatformUtil::getPlatform());
    // deviceId and platform are the only query items.
    QCOMPARE(request.query.queryItems().size(), 2);
    QCOMPARE(request.header("version"), QByteArray("962"));
}

void TestService::launchReport_withoutServiceAddress_sendsNothing()
{
    const QString base = m_server->url(QStringLiteral("/api/"));
    // An empty address must keep the launch report from going out.
    qputenv("ORVALEN_SERVICE_URL", "");
    ReportUtil::reportLaunch(TestContext::network(), QStringLiteral("dev"));
    // A request sent afterwards arrives alone: the report went nowhere.
    qputenv("ORVALEN_SERVICE_URL", base.toUtf8());
    m_server->reply(QStringLiteral("/api/feedback/feedbackv1"), {LocalHttpServer::json(R"({"status": 200})")});
    QVERIFY(await(FeedbackApi::sendFeedback(TestContext::network(), Json::object())).resp);
    // Only the feedback request reached the server, so the launch report was not sent to it.
    QCOMPARE(m_server->requestCount(), 1);
    QCOMPARE(m_server->requests().first().path, QStringLiteral("/api/feedback/feedbackv1"));
}

void TestService::requests_withoutServiceAddress_nameTheSetting()
{
    // An address of only spaces counts as missing.
    qputenv("ORVALEN_SERVICE_URL", "  ");
    for (QFuture<NetWorkResp> f : {FeedbackApi::sendFeedback(TestContext::network(), Json::object()),
                                   ConfigApi::getConfig(TestContext::network(), {{"userId", 1}}),
                                   StatisticsApi::reportLaunch(TestContext::network(), QStringLiteral("dev"))}) {
        const Outcome out = await(f);
        QCOMPARE(out.errorType, QStringLiteral("ServiceNotConfiguredError"));
        QVERIFY2(out.error.contains(QStringLiteral("ORVALEN_SERVICE_URL")), qPrintable(out.error));
    }
    // Only the address is listed as missing, since init set the other settings the sign-in needs.
    QCOMPARE(WechatApi::missingSettings(), QStringList{QStringLiteral("ORVALEN_SERVICE_URL")});
    QCOMPARE(m_server->requestCount(), 0);
}

void TestService::feedback_postsTheBodyAsJson()
{
    const QString path = QStringLiteral("/api/feedback/feedbackv1");
    m_server->reply(path, {LocalHttpServer::json(R"({"status": 200})")});
    // Quotes, a line break and Chinese text exercise the JSON encoding. title comes first so the
    // order check below means something.
    const Json body = {{"title", "云同步"}, {"description", "详细 \"描述\"\n"}, {"sender", "a@b.c"}, {"userId", 1}};
    QVERIFY(await(FeedbackApi::sendFeedback(TestContext::network(), body)).resp);
    const LocalHttpServer::Request request = m_server->requestsTo(path).first();
    QVERIFY(request.header("content-type").startsWith("application/json"));
    QCOMPARE(Json::parse(request.body.toStdString()), body);
    // The member order is kept as given.
    QCOMPARE(QByteArray::fromStdString(Json::parse(request.body.toStdString()).begin().key()), QByteArray("title"));
}

void TestService::cloudConfig_sendsExactlyTheParameters()
{
    const QString path = QStringLiteral("/api/cloudControllerV2/getCloudConfig");
    m_server->reply(path, {LocalHttpServer::json(R"({"status": 200})")});
    QVERIFY(await(ConfigApi::getConfig(TestContext::network(), {{"userId", 4021}})).resp);
    const LocalHttpServer::Request request = m_server->requestsTo(path).first();
    // The query holds exactly the given parameter and nothing more.
    QCOMPARE(request.query.toString(), QStringLiteral("userId=4021"));
}

void TestService::loginUrl_listsParametersInOrderWithoutEncoding()
{
    qputenv("ORVALEN_SERVICE_URL", "https://svc.example:8443/api"); // the missing "/" is added
    const QString uuid = QStringLiteral("9b2e6f0a-1c3d-4e5f-8a9b-0c1d2e3f4a5b");
    // Parameters come in a fixed order, redirect_uri is not percent-encoded, and the string ends
    // with "&".
    QCOMPARE(WechatApi::getLoginUrl(uuid),
             QStringLiteral("https://qr.example/connect/qrconnect?appid=wx0123&redirect_uri=https://svc.example:8443/"
                            "api/wechat/login/9b2e6f0a-1c3d-4e5f-8a9b-0c1d2e3f4a5b&response_type=code&"
                            "scope=snsapi_login&state=STATE&"));
    // The check address is the base with its added slash, then wechat/check/, then the uuid as
    // given.
    QCOMPARE(WechatApi::checkAddress(uuid), QStringLiteral("https://svc.example:8443/api/wechat/check/") + uuid);
}

void TestService::webDavAccount_fromConfigAnswer_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("typeError");

    // Builds a config answer with the given account and scrambled password and a fixed WebDAV url,
    // with status 200 unless told otherwise.
    const auto answer = [](const QString &account, const QString &scrambled, int status = 200) {
        const Json body = {
            {"status", status},
            {"data",
             {{"url", "https://dav.example/dav/"}, {"account", toStd(account)}, {"password", toStd(scrambled)}}}};
        return QByteArray::fromStdString(body.dump());
    };
    const QString plain = QStringLiteral("s3cret-密码");
    QTest::addRow("round trip") << answer("alice@example.com", scramble(plain, "alice@example.com")) << true << plain
                                << false;
    // Whitespace around the Base64 text is trimmed before decoding, but the spaces inside the
    // decoded password are kept.
    QTest::addRow("scrambled text trimmed, not the result")
        << answer("bob", QStringLiteral(" \n") + scramble(QStringLiteral(" pw "), "bob") + QStringLiteral("\t "))
        << true << QStringLiteral(" pw ") << false;
    // A one-character key is reused at every position, since xorCode takes key[i % key.size()].
    QTest::addRow("key shorter than password") << answer("k", scramble(QStringLiteral("a long password"), "k")) << true
                                               << QStringLiteral("a long password") << false;
    // An empty account name gives no account rather than a TypeError, even though xorCode refuses
    // an empty key.
    QTest::addRow("empty account name") << answer("", QStringLiteral("AAEC")) << false << QString() << false;
    // A status other than 200, or no data at all, also gives no account without an error.
    QTest::addRow("status 401") << answer("alice", scramble("x", "alice"), 401) << false << QString() << false;
    QTest::addRow("no data") << QByteArray(R"({"status": 200})") << false << QString() << false;
    // A data object with a wrongly typed or missing field throws TypeError instead.
    QTest::addRow("account not a text")
        << QByteArray(R"({"status": 200, "data": {"url": "u", "account": 5, "password": "AA=="}})") << false
        << QString() << true;
    QTest::addRow("password missing") << QByteArray(R"({"status": 200, "data": {"url": "u", "account": "a"}})") << false
                                      << QString() << true;
}

void TestService::webDavAccount_fromConfigAnswer()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, stored);
    QFETCH(QString, password);
    QFETCH(bool, typeError);
    const QString path = QStringLiteral("/api/cloudControllerV2/getCloudConfig");
    m_server->reply(path, {LocalHttpServer::json(body)});
    const Outcome out = await(ConfigApi::getConfig(TestContext::network(), {{"userId", 1}}));
    // The config request must succeed in every row; only webDavInfoFrom decides whether there is
    // an account.
    QVERIFY2(out.resp, qPrintable(out.error));

    std::optional<WebDavInfo> info;
    bool threw = false;
    try {
        info = ConfigApi::webDavInfoFrom(*out.resp);
    } catch (const TypeError &) {
        threw = true;
    }
    QCOMPARE(threw, typeError);
    QCOMPARE(info.has_value(), stored);
    if (stored) {
        QCOMPARE(info->url, QStringLiteral("https://dav.example/dav/"));
        QCOMPARE(info->password, password);
    }
}

void TestService::xorCode_properties_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addRow("ascii") << "password"
                           << "alice";
    QTest::addRow("key longer than text") << "pw"
                                          << "a-much-longer-key";
    QTest::addRow("CJK and surrogate pair") << QStringLiteral("日记🙂x") << QStringLiteral("钥");
    // Three hundred code units take the position term past 255, where it wraps: position 256 uses
    // 0 and 257 uses 1.
    QTest::addRow("past 256 code units") << QString(300, QLatin1Char('z')) << QStringLiteral("ab");
}

void TestService::xorCode_properties()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    const QString once = EncryptUtil::xorCode(text, key);
    QCOMPARE(once.size(), text.size());
    // Applying it twice gives back the text, so the same call scrambles and unscrambles.
    QCOMPARE(EncryptUtil::xorCode(once, key), text);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Each code unit is xored with the key's unit at i modulo the key length and with the low
        // byte of i. For example, with key "ab", position 3 uses "b" and 3.
        const char16_t expected = text.at(i).unicode() ^ key.at(i % key.size()).unicode() ^ (i & 255);
        QCOMPARE(once.at(i).unicode(), expected);
    }
    // With itself as key, position i holds i AND 255.
    const QString self = EncryptUtil::xorCode(text, text);
    for (qsizetype i = 0; i < text.size(); ++i)
        QCOMPARE(int(self.at(i).unicode()), int(i & 255));
    // Through Base64, as the service sends it.
    QCOMPARE(EncryptUtil::xorBase64Decode(scramble(text, key), key), text);
}

void TestService::xorCode_emptyKey_isRefused()
{
    // An empty key has no unit to repeat, so the call throws TypeError rather than returning text.
    QVERIFY_THROWS_EXCEPTION(TypeError, EncryptUtil::xorCode(QStringLiteral("secret"), QString()));
}

void TestService::decodeBase64_refusesWhatIsNotBase64()
{
    QCOMPARE(EncryptUtil::decodeBase64(QStringLiteral("5pel6K6w")), QStringLiteral("日记"));
    // Text with characters outside the Base64 alphabet throws TypeError.
    QVERIFY_THROWS_EXCEPTION(TypeError, EncryptUtil::decodeBase64(QStringLiteral("not base64!")));
}

QTEST_GUILESS_MAIN(TestService)
#include "tst_service.moc"
