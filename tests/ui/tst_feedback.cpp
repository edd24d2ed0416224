/*
 * Exercises the feedback page against a LocalHttpServer. init starts the server, points the
 * service URL variable at its "/api/" address and shows a FeedbackWidget in a window; every page
 * built here shares one QNetworkAccessManager. Each test queues replies for the feedback path,
 * fills the edits and presses send through pressSend. It then checks the message bar's last
 * message, which edits were cleared and the requests the server recorded.
 */
#include "LocalHttpServer.h"
#include "TestContext.h"
#include <QNetworkAccessManager>

#include "controls/MessageBar.h"
#include "feedback/FeedbackWidget.h"
#include "model/Json.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

// Lets Reply values travel through the data-driven columns and QFETCH.
Q_DECLARE_METATYPE(LocalHttpServer::Reply)

namespace {
const QString feedbackPath = QStringLiteral("/api/feedback/feedbackv1");
// Preset as the bar's message in init, so a case that shows no bar can be told from one that shows
// any text.
const QString nothingShown = QStringLiteral("(no bar)");
} // namespace

// The feedback page against a local server that answers as the maker's service would.
class TestFeedback : public QObject
{
    Q_OBJECT

private:
    // Declared before the window, so it is destroyed after the page that was given it.
    QNetworkAccessManager m_network;

private Q_SLOTS:
    void init();
    void cleanup();

    void send_showsTheBarOfTheAnswer_data();
    void send_showsTheBarOfTheAnswer();
    void send_withEmptyFields_sendsEmptyTexts();
    void send_withoutServiceAddress_saysSoInChinese();
    void send_eachPressSendsOneRequest();
    void contactCards_showTheSettings_data();
    void contactCards_showTheSettings();

private:
    // Presses "发送" and waits until the answer has been handled.
    bool pressSend(int answers = 1);

    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<QWidget> m_window;
    FeedbackWidget *m_page = nullptr;
};

void TestFeedback::init()
{
    m_server = std::make_unique<LocalHttpServer>();
    qputenv("ORVALEN_SERVICE_URL", m_server->url(QStringLiteral("/api/")).toUtf8());
    qputenv("ORVALEN_SERVICE_SIGN", "0123456789abcdef0123456789abcdef");
    m_window = std::make_unique<QWidget>();
    m_window->resize(900, 700);
    // The page is a child of the window; m_page does not own it, and it is deleted when m_window
    // is reset.
    m_page = new FeedbackWidget(m_network, m_window.get());
    m_page->resize(900, 700);
    m_window->show();
    MessageBar::show(nullptr, nothingShown);
}

void TestFeedback::cleanup()
{
    // The window and its page are deleted before the server they send to.
    m_window.reset();
    m_server.reset();
}

bool TestFeedback::pressSend(int answers)
{
    // The spy exists before the first click, so no answer is missed.
    QSignalSpy answered(m_page, &FeedbackWidget::answered);
    // All presses are made before waiting. The wait ends when answered has fired once per press,
    // or fails after 20 seconds.
    for (int i = 0; i < answers; ++i)
        QTest::mouseClick(m_page->sendButton(), Qt::LeftButton);
    return QTest::qWaitFor([&] { return answered.size() == answers; }, 20000);
}

void TestFeedback::send_showsTheBarOfTheAnswer_data()
{
    QTest::addColumn<LocalHttpServer::Reply>("reply");
    QTest::addColumn<QString>("bar");
    QTest::addColumn<bool>("cleared");
    QTest::addRow("status 200 clears every field")
        << LocalHttpServer::json(R"({"status": 200, "data": null})") << "反馈成功" << true;
    // A JSON status other than 200 fails even under HTTP 200, and the bar then shows the HTTP
    // reason phrase.
    QTest::addRow("status 500 in the body")
        << LocalHttpServer::Reply{200, "OK", R"({"status": 500})", "application/json"} << "反馈失败,错误信息:OK"
        << false;
    QTest::addRow("status 401 with another reason")
        << LocalHttpServer::Reply{200, "Fine", R"({"status": 401})", "application/json"} << "反馈失败,错误信息:Fine"
        << false;
    // A body that is not JSON counts as success.
    QTest::addRow("text body counts as success")
        << LocalHttpServer::Reply{200, "OK", "received", "text/plain"} << "反馈成功" << true;
    // An HTTP error leaves the bar untouched, so it still reads the preset from init.
    QTest::addRow("HTTP 404 shows nothing")
        << LocalHttpServer::Reply{404, "Not Found", {}, "text/plain"} << nothingShown << false;
}

void TestFeedback::send_showsTheBarOfTheAnswer()
{
    QFETCH(LocalHttpServer::Reply, reply);
    QFETCH(QString, bar);
    QFETCH(bool, cleared);
    m_server->reply(feedbackPath, {reply});
    m_page->contactEdit()->setText(QStringLiteral("qq:10001"));
    m_page->subjectEdit()->setText(QStringLiteral("云同步"));
    m_page->contentEdit()->setText(QStringLiteral("同步后图片不见了"));

    QVERIFY(pressSend());
    QCOMPARE(MessageBar::lastMessage(), bar);
    QCOMPARE(m_page->contactEdit()->text().isEmpty(), cleared);
    QCOMPARE(m_page->subjectEdit()->text().isEmpty(), cleared);
    QCOMPARE(m_page->contentEdit()->text().isEmpty(), cleared);

    const QList<LocalHttpServer::Request> sent = m_server->requestsTo(feedbackPath);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().method, QByteArray("POST"));
    // The body carries the three edits under these keys in this order, plus a userId of 1.
    QCOMPARE(sent.first().body,
             QByteArray(R"({"title":"云同步","description":"同步后图片不见了","sender":"qq:10001","userId":1})"));
}

void TestFeedback::send_withEmptyFields_sendsEmptyTexts()
{
    m_server->reply(feedbackPath, {LocalHttpServer::json(R"({"status": 200})")});
    QVERIFY(pressSend());
    QCOMPARE(m_server->requestsTo(feedbackPath).first().body,
             QByteArray(R"({"title":"","description":"","sender":"","userId":1})"));
    QCOMPARE(MessageBar::lastMessage(), QStringLiteral("反馈成功"));
}

void TestFeedback::send_withoutServiceAddress_saysSoInChinese()
{
    // Emptied after the page was built, so the page reads the variable when sending. It shows
    // "反馈服务未配置", keeps the text and sends no request.
    qputenv("ORVALEN_SERVICE_URL", "");
    m_page->contentEdit()->setText(QStringLiteral("内容"));
    QVERIFY(pressSend());
    const QString bar = MessageBar::lastMessage();
    QCOMPARE(bar, QStringLiteral("反馈服务未配置"));
    QCOMPARE(m_page->contentEdit()->text(), QStringLiteral("内容"));
    QCOMPARE(m_server->requestCount(), 0);
}

void TestFeedback::send_eachPressSendsOneRequest()
{
    // One queued reply with status 500 serves both presses; the failure keeps the fields filled.
    m_server->reply(feedbackPath, {LocalHttpServer::json(R"({"status": 500})")});
    m_page->subjectEdit()->setText(QStringLiteral("主题"));
    QVERIFY(pressSend(2));
    // The button is enabled again after both answers, and each press made its own request.
    QVERIFY(m_page->sendButton()->isEnabled());
    QCOMPARE(m_server->requestsTo(feedbackPath).size(), 2);
    QCOMPARE(m_page->subjectEdit()->text(), QStringLiteral("主题"));
}

void TestFeedback::contactCards_showTheSettings_data()
{
    QTest::addColumn<QByteArray>("qq");
    QTest::addColumn<QByteArray>("handle");
    QTest::addColumn<QStringList>("shown");
    // The handle gets an "@" in front unless it already has one; unset variables show "未设置".
    QTest::addRow("handle gets its @") << QByteArray("123456789") << QByteArray("orvalen")
                                       << QStringList{"123456789", "@orvalen"};
    QTest::addRow("handle keeps its @") << QByteArray("42") << QByteArray("@orvalen") << QStringList{"42", "@orvalen"};
    QTest::addRow("unset") << QByteArray() << QByteArray() << QStringList{"未设置", "未设置"};
}

void TestFeedback::contactCards_showTheSettings()
{
    QFETCH(QByteArray, qq);
    QFETCH(QByteArray, handle);
    QFETCH(QStringList, shown);
    // Set before the page below is built; that page is a new one, not the one from init.
    qputenv("ORVALEN_FEEDBACK_QQ", qq);
    qputenv("ORVALEN_FEEDBACK_EMAIL", handle);
    FeedbackWidget page(m_network);
    QCOMPARE(page.contactValues(), shown);
}

QTEST_MAIN(TestFeedback)
#include "tst_feedback.moc"
