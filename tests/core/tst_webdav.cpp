// The WebDAV client, the WebDAV backup and restore chains, against a real Apache server and a
// scripted socket for the answers Apache does not give.
#include "ApacheWebDav.h"
#include "AppInstanceFixture.h"
#include "GateInterceptor.h"
#include "LocalHttpServer.h"
#include "Records.h"
#include "TestContext.h"
#include "app/AppContext.h"
#include "backup/BackupInterceptor.h"
#include "backup/BackupJobRunner.h"
#include "backup/CopyInterceptor.h"
#include "backup/LocalManager.h"
#include "backup/RestoreInterceptor.h"
#include "backup/UnzipInterceptor.h"
#include "backup/WebDavConvert.h"
#include "backup/WebDavImpl.h"
#include "backup/WebdavDownloadInterceptor.h"
#include "backup/WebdavManager.h"
#include "backup/WebdavUploadInterceptor.h"
#include "backup/ZipInterceptor.h"
#include "paths/AppPath.h"
#include "prefs/NoteHive.h"
#include "service/AppNetwork.h"
#include "store/AppDB.h"
#include "webdav/MultiStatus.h"
#include "webdav/WebDavAuth.h"
#include "webdav/WebDavClient.h"
#include "webdav/WebDavError.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <optional>

using Auth = ApacheWebDav::Auth;
// Registering Auth and the reply list as metatypes lets QTest::addColumn and QFETCH carry them as
// data-driven columns; without these declarations the data functions below would not compile.
Q_DECLARE_METATYPE(ApacheWebDav::Auth)
Q_DECLARE_METATYPE(QList<LocalHttpServer::Reply>)

namespace {

// Answers each request with the raw response given for its method (nothing at all for a method
// mapped to an empty answer, so the client's stall time-out has to end it) and records the
// request lines.
class ScriptedServer final : public QTcpServer
{
public:
    // Each scripted request is matched only by its HTTP method, so every request with the same
    // method gets the same raw bytes, whatever its path.
    explicit ScriptedServer(QHash<QByteArray, QByteArray> answers) : m_answers(std::move(answers))
    {
        // Port 0 lets the system pick a free port; url() reads it back through serverPort(), so
        // tests never hard-code a port.
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several queued connections, so the loop
            // drains them all.
            while (QTcpSocket *socket = nextPendingConnection()) {
                // The socket is the context object, so this handler goes away with its socket;
                // bytes are collected per socket in m_buffers because a request may arrive over
                // several readyRead signals.
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    QByteArray &buffer = m_buffers[socket];
                    buffer += socket->readAll();
                    // Until the blank line that ends the headers has arrived there is nothing to
                    // parse, so the handler waits for more bytes.
                    const int end = buffer.indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    // The header is matched in lowercase and mid(15) skips exactly the 15
                    // characters of "content-length:", so "Content-Length: 42" gives 42; a request
                    // without the header counts as having no body.
                    qsizetype length = 0;
                    for (const QByteArray &line : buffer.left(end).split('\n')) {
                        if (line.toLower().startsWith("content-length:"))
                            length = line.mid(15).trimmed().toLongLong();
                    }
                    // The whole body must be present before the request is answered: with the
                    // headers ending at offset 100 and a length of 20, the buffer needs 100 + 4 +
                    // 20 = 124 bytes.
                    if (buffer.size() < end + 4 + length)
                        return;
                    // The request line runs up to the first CRLF, e.g. "PUT /dav/orvalen/a.zip
                    // HTTP/1.1", and it is what the tests compare against.
                    const QByteArray requestLine = buffer.left(buffer.indexOf("\r\n"));
                    // Only the consumed request is cut from the buffer, so any bytes of a
                    // following request on the same connection stay for the next readyRead.
                    buffer.remove(0, end + 4 + length);
                    requests.append(requestLine);
                    const QByteArray method = requestLine.split(' ').value(0);
                    if (method == "PUT")
                        m_lastPut = requestLine.split(' ').value(1);
                    // Once listUploadsAs() has set a size, every PROPFIND gets the generated
                    // listing and any scripted PROPFIND answer is ignored.
                    if (method == "PROPFIND" && m_listedSize >= 0) {
                        socket->write(listingOfLastPut());
                        return;
                    }
                    // A method with no entry, or with an empty entry, gets no reply at all and the
                    // connection stays open; this is how the stall tests make the client wait.
                    const QByteArray answer = m_answers.value(method);
                    if (!answer.isEmpty())
                        socket->write(answer);
                });
            }
        });
    }
    // The base URL always ends in "/dav" without a slash, which is why the recorded request lines
    // read "/dav/orvalen/...".
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/dav").arg(serverPort()); }
    // PROPFIND then lists the file of the last PUT with `size` bytes.
    void listUploadsAs(qint64 size) { m_listedSize = size; }
    // Request lines in the order they were answered, one per complete request, including requests
    // that got no reply.
    QByteArrayList requests;

private:
    // Builds a 207 listing with two responses: the folder of the last PUT as a collection, and the
    // uploaded file itself with the size set through listUploadsAs().
    QByteArray listingOfLastPut() const
    {
        // Keeps the path up to and including its last slash, so "/dav/orvalen/x.part" gives
        // "/dav/orvalen/".
        const QByteArray folder = m_lastPut.left(m_lastPut.lastIndexOf('/') + 1);
        const QByteArray body = "<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\">"
                                "<d:response><d:href>" +
                                folder +
                                "</d:href><d:propstat><d:prop><d:resourcetype>"
                                "<d:collection/></d:resourcetype></d:prop><d:status>HTTP/1.1 200 OK</d:status>"
                                "</d:propstat></d:response><d:response><d:href>" +
                                m_lastPut + "</d:href><d:propstat><d:prop><d:resourcetype/><d:getcontentlength>" +
                                QByteArray::number(m_listedSize) +
                                "</d:getcontentlength></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat>"
                                "</d:response></d:multistatus>";
        // Content-Length is computed from the assembled body, so the client reads exactly this
        // body and no more.
        return "HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }

    // Empty until the first PUT; before that, a generated listing names an empty href.
    QByteArray m_lastPut;
    // A negative value means listing mode is off and PROPFIND uses the script like any other
    // method.
    qint64 m_listedSize = -1;
    QHash<QByteArray, QByteArray> m_answers;
    // Partial request bytes for each connection; entries are never removed, which is harmless for
    // a server that lives only for one test.
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

using Script = QHash<QByteArray, QByteArray>;

// A listing of the folder "/dav/orvalen/" that holds nothing (yet).
QByteArray emptyListing()
{
    // The only response in this body is the folder's own entry, so a client that parses it finds
    // no files, not even one it has just uploaded.
    const QByteArray body = "<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\"><d:response>"
                            "<d:href>/dav/orvalen/</d:href><d:propstat><d:prop><d:resourcetype><d:collection/>"
                            "</d:resourcetype></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat>"
                            "</d:response></d:multistatus>";
    return "HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// Produces a bodiless reply such as "HTTP/1.1 507 X" with Content-Length 0; each header in
// extraHeaders must end in CRLF, because only the blank line that closes the header block is
// appended here.
QByteArray answer(int status, const QByteArray &extraHeaders = {})
{
    return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Length: 0\r\n" + extraHeaders + "\r\n";
}

// Random content makes a byte-for-byte round trip meaningful, since truncated, shifted or doubled
// data would not match.
QByteArray randomBytes(int n)
{
    // Qt::Uninitialized skips zero-filling because the loop writes every one of the n bytes.
    QByteArray bytes(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        bytes[i] = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// The parent folders are created first, so a path like "down/nested/back.zip" works in a fresh
// work folder.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // QVERIFY and QCOMPARE here only return from this helper; the failure is still recorded for
    // the running test.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// A file that cannot be opened reads as "<missing>" rather than as empty bytes, so a missing file
// never compares equal to an empty expected content.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// What a login of `typed` ends with: an empty text when the server answered for the account,
// otherwise the sentence a user is shown.
QString loginOutcome(const WebDavInfo &typed, WebDavInfo *checked = nullptr, bool allowPlainBasic = true)
{
    // TestContext::await throws when the login future fails, which moves control to the catch
    // block that turns the exception into the sentence a user would see.
    try {
        const WebDavInfo info =
            TestContext::await(WebDavImpl::checkLogin(TestContext::network(), typed, allowPlainBasic));
        // The checked account is only written on success, so after a failure the caller's
        // WebDavInfo keeps whatever it held before.
        if (checked)
            *checked = info;
        return QString();
    } catch (const std::exception &e) {
        return WebDavError::describeLogin(e);
    }
}

// A port bound and then released is almost certainly closed just after, so connecting to it fails
// at once instead of waiting for a time-out.
QString closedPortUrl()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1/dav").arg(port);
}

// Returns Kind(-1) when the body finishes without a WebDavError, so a QCOMPARE against an expected
// kind also fails when nothing was thrown; exceptions of any other type propagate to the test.
WebDavError::Kind failureKind(const std::function<void()> &body)
{
    try {
        body();
    } catch (const WebDavError &e) {
        return e.kind();
    }
    return WebDavError::Kind(-1);
}

} // namespace

// The cases run either against the real Apache server started once for the whole run, or against
// ScriptedServer and LocalHttpServer for answers that Apache does not give.
class TestWebDav : public QObject
{
    Q_OBJECT

private:
    // One Apache instance serves every test; init() restarts it when a test has stopped it and
    // clears the "orvalen" folder of both storages.
    ApacheWebDav m_apache;
    // Emplaced in init() and reset in cleanup(), so each test starts with a fresh app instance,
    // its own work folder and its own diary.
    std::optional<AppInstanceFixture> m_app;

    // The password defaults to the one Apache accepts; tests pass another one to provoke a
    // refusal.
    WebDavClient::Account account(Auth auth, const QString &password = ApacheWebDav::password()) const
    {
        return {m_apache.url(auth), ApacheWebDav::user(), password};
    }
    // QVERIFY returns from the function it sits in, which must return void, so it is wrapped in a
    // lambda; a failed login is recorded but the WebDavImpl is still returned.
    WebDavImpl impl(Auth auth, const QString &password = ApacheWebDav::password()) const
    {
        WebDavImpl i(TestContext::network(), WebDavInfo{m_apache.url(auth), ApacheWebDav::user(), password, -1});
        [&] { QVERIFY(i.login()); }();
        return i;
    }
    // A path on the server's disk, not a URL, so tests can check what Apache really stored without
    // going through the client.
    QString remoteFile(Auth auth, const QString &relative) const
    {
        return m_apache.storagePath(auth) + QLatin1Char('/') + relative;
    }
    void fillDiary();
    // The ids of the notes in the database, newest first; tests compare this list before and after
    // a job to see whether the diary changed.
    QList<int64_t> liveNoteIds() const
    {
        return Records::idsOf(TestContext::shared().db().noteDao().getByTimeDesc().result());
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void login_withoutAUsableAccount_failsAndSendsNothing_data();
    void login_withoutAUsableAccount_failsAndSendsNothing();
    void urlFor_joinsWithOneSlashAndEncodesEachSegment_data();
    void urlFor_joinsWithOneSlashAndEncodesEachSegment();
    void digest_matchesTheWorkedExampleOfTheStandard();
    void multiStatus_readsByNamespaceAndKeepsOnlyGoodPropsets();
    void multiStatus_notAMultistatus_fails_data();
    void multiStatus_notAMultistatus_fails();
    void list_sortsNewestFirst_undatedLast();

    void upload_createsMissingFolders_andRoundTripsByteForByte_data();
    void upload_createsMissingFolders_andRoundTripsByteForByte();
    void list_showsSubfolderAndTextFileBesideArchives_newestFirst();
    void login_asksTheServer_andMakesTheFolder_data();
    void login_asksTheServer_andMakesTheFolder();
    void login_otherAnswers_sayWhatHappened_data();
    void login_otherAnswers_sayWhatHappened();
    void list_beforeAnyBackup_isEmpty();
    void challenge_answeredOnlyWhenSafe_data();
    void challenge_answeredOnlyWhenSafe();
    void digestSession_forgedBasicChallenge_neverSendsBasic();
    void wrongPassword_isRefused_data();
    void wrongPassword_isRefused();
    void put_refusedForSpace_deletesTheRemoteFile();
    void stalledServer_timesOut();
    void tricklingServer_isStoppedByTheMinimumRate_data();
    void tricklingServer_isStoppedByTheMinimumRate();
    void restore_cancelledMidTransfer_changesNothing();
    void download_ontoAFullDisk_saysSo();
    void redirect_isNotFollowed();
    void archiveUpload_nameTaken_movesToTheNextFreeName_data();
    void archiveUpload_nameTaken_movesToTheNextFreeName();
    void archiveUpload_failing_touchesOnlyItsTemporaryFile_data();
    void archiveUpload_failing_touchesOnlyItsTemporaryFile();

    void backupThenRestore_throughTheManager_data();
    void backupThenRestore_throughTheManager();
    void backupAndRestore_transferOnThisThread_sharingTheOneManager();
    void backup_withWrongPassword_reportsFailureWithTheReason();
    void serverStoppedMidway_failsAndKeepsTheLocalDiary_data();
    void serverStoppedMidway_failsAndKeepsTheLocalDiary();
};

void TestWebDav::initTestCase()
{
    // Skipping here skips every test in the class, including those that use only the scripted
    // servers.
    if (!ApacheWebDav::isInstalled())
        QSKIP("apache2 with its dav and auth modules is not installed (scripts/setup.sh installs it)");
    QVERIFY2(m_apache.start(), qPrintable(m_apache.errorText()));
}

void TestWebDav::init()
{
    // The fixture is made before Apache is checked, so even a test that fails early has a fixture
    // for cleanup() to reset.
    m_app.emplace();
    // A test that stops Apache on purpose leaves it stopped, so the next test starts it again
    // here.
    if (!m_apache.isRunning())
        QVERIFY2(m_apache.start(), qPrintable(m_apache.errorText()));
    // Removing the app's folder on both storages means every test starts with no archives and no
    // "orvalen" folder on the server.
    for (Auth auth : {Auth::Basic, Auth::Digest}) {
        QDir(m_apache.storagePath(auth) + QStringLiteral("/orvalen")).removeRecursively();
    }
}

void TestWebDav::cleanup()
{
    // Waits until no backup or restore job is still running before the app instance is destroyed
    // underneath it.
    QTRY_VERIFY(!TestContext::jobs().isRunning());
    // The stall time-out and the minimum rate are static settings on WebDavClient, so values
    // lowered by one test would otherwise apply to every later one.
    WebDavClient::setStallTimeoutMs(60 * 1000);
    WebDavClient::setMinimumRate(1024);
    m_app.reset();
}

// Two notes, the first of which refers to an image asset; the 50000-byte image lets tests check
// that restores bring back assets as well as notes.
void TestWebDav::fillDiary()
{
    m_app->addNote(QStringLiteral("第一篇"), 30, QStringLiteral("正文 ![](assets:///image/a.png)"));
    m_app->addNote(QStringLiteral("second"), 20);
    writeFile(AppPath::getAssetsDir() + QStringLiteral("image/a.png"), randomBytes(50000));
}

void TestWebDav::login_withoutAUsableAccount_failsAndSendsNothing_data()
{
    QTest::addColumn<bool>("hasRecord");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("expected");
    // Port 9 is only a marker; the test replaces ":9/" with the scripted server's port, so any
    // request would be seen there.
    const QString url = QStringLiteral("http://127.0.0.1:9/dav");
    QTest::addRow("no record") << false << url << "u"
                               << "p" << false;
    QTest::addRow("empty url") << true << QString() << "u"
                               << "p" << false;
    QTest::addRow("empty user") << true << url << QString() << "p" << false;
    QTest::addRow("empty password") << true << url << "u" << QString() << false;
    QTest::addRow("not http") << true << QStringLiteral("ftp://127.0.0.1/dav") << "u"
                              << "p" << false;
    QTest::addRow("no host") << true << QStringLiteral("dav.example") << "u"
                             << "p" << false;
    // Whitespace counts as a filled user name and password, so only a truly empty field stops the
    // login.
    QTest::addRow("blanks count as filled") << true << url << " "
                                            << " " << true;
}

void TestWebDav::login_withoutAUsableAccount_failsAndSendsNothing()
{
    QFETCH(bool, hasRecord);
    QFETCH(QString, url);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, expected);
    ScriptedServer server({});
    // QString::replace changes url in place; the rows for an empty URL, an ftp URL and
    // "dav.example" have no ":9/" and stay as they are.
    const QString target = url.replace(QStringLiteral(":9/"), QStringLiteral(":%1/").arg(server.serverPort()));
    WebDavImpl impl(TestContext::network(),
                    hasRecord ? std::optional(WebDavInfo{target, user, password, -1}) : std::nullopt);
    // login() decides from the stored record alone, and a client exists exactly when it succeeds.
    QCOMPARE(impl.login(), expected);
    QCOMPARE(impl.hasClient(), expected);
    // Processing pending events gives any connection the login might have opened a chance to reach
    // the server before the check that no request arrived.
    QCoreApplication::processEvents();
    QVERIFY(server.requests.isEmpty());
    if (!expected) {
        // After a refused login, list() fails with Refused without contacting the server.
        QCOMPARE(failureKind([&] { TestContext::await(impl.list()); }), WebDavError::Kind::Refused);
        QVERIFY(server.requests.isEmpty());
    }
}

void TestWebDav::urlFor_joinsWithOneSlashAndEncodesEachSegment_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::addRow("base without slash") << "http://h/dav"
                                        << "orvalen/a.zip"
                                        << "http://h/dav/orvalen/a.zip";
    QTest::addRow("base with slash") << "http://h/dav/"
                                     << "orvalen/a.zip"
                                     << "http://h/dav/orvalen/a.zip";
    QTest::addRow("both slashes") << "http://h/dav//"
                                  << "/orvalen/a.zip"
                                  << "http://h/dav/orvalen/a.zip";
    QTest::addRow("folder keeps its slash") << "http://h/dav"
                                            << "orvalen/"
                                            << "http://h/dav/orvalen/";
    QTest::addRow("blanks and CJK") << "http://h/dav"
                                    << "orvalen/备份 1.zip"
                                    << "http://h/dav/orvalen/%E5%A4%87%E4%BB%BD%201.zip";
    // '#', '?' and '%' are reserved in a URL, so each is percent-encoded inside the segment
    // instead of starting a fragment or query or being read as an escape.
    QTest::addRow("reserved characters") << "http://h/dav"
                                         << "orvalen/a#b?c%d.zip"
                                         << "http://h/dav/orvalen/a%23b%3Fc%25d.zip";
    // The user info in the base URL is dropped, so credentials reach the server only through the
    // authorization the client computes.
    QTest::addRow("user info dropped") << "http://me:pw@h/dav"
                                       << "a"
                                       << "http://h/dav/a";
}

void TestWebDav::urlFor_joinsWithOneSlashAndEncodesEachSegment()
{
    QFETCH(QString, base);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    const WebDavClient client({base, QStringLiteral("u"), QStringLiteral("p")}, TestContext::network());
    // toEncoded() shows the bytes that would go on the wire, so the expected strings check
    // encoding that happens exactly once.
    QCOMPARE(QString::fromLatin1(client.urlFor(path).toEncoded()), expected);
}

void TestWebDav::digest_matchesTheWorkedExampleOfTheStandard()
{
    // HA1 is the hex MD5 of "user:realm:password"; it is passed to digestResponse together with
    // nonce, nonce count, client nonce, method and URI, and the result must equal the known hex
    // answer.
    const QByteArray ha1 =
        QCryptographicHash::hash("Mufasa:testrealm@host.com:Circle Of Life", QCryptographicHash::Md5).toHex();
    QCOMPARE(WebDavAuth::digestResponse(ha1, "dcd98b7102dd2f0e8b11d0f600bfb0c093", "00000001", "0a4f113b", "GET",
                                        "/dir/index.html"),
             QByteArray("6629fae49393a05397450978507c4ef1"));

    // The header offers Basic and Digest in one line, and the Digest realm contains a comma inside
    // quotes, so the parser must keep quoted strings whole and not split them at every comma.
    const QByteArray header = "Basic realm=\"b\", Digest realm=\"r, with comma\", nonce=\"n1\", "
                              "qop=\"auth,auth-int\", opaque=\"o\", algorithm=MD5";
    const auto digest = WebDavAuth::parseChallenge(header, "digest");
    QCOMPARE(digest.value("realm"), QByteArray("r, with comma"));
    QCOMPARE(digest.value("nonce"), QByteArray("n1"));
    QCOMPARE(digest.value("opaque"), QByteArray("o"));
    // The Basic challenge in the same header is found too, which shows the parser picks a scheme
    // by name and not only the first one.
    QVERIFY(!WebDavAuth::parseChallenge(header, "basic").isEmpty());

    // Digest is preferred when both are offered; the answer carries what the server asked for.
    WebDavAuth auth(QStringLiteral("Mufasa"), QStringLiteral("Circle Of Life"));
    QVERIFY(auth.takeChallenge(header));
    // Given a header offering both, takeChallenge settles on Digest.
    QCOMPARE(auth.scheme(), WebDavAuth::Scheme::Digest);
    const QByteArray value = auth.authorization("PUT", "/dav/a%20b.zip");
    QVERIFY(value.startsWith("Digest "));
    QVERIFY(value.contains("uri=\"/dav/a%20b.zip\""));
    QVERIFY(value.contains("qop=auth, nc=00000001"));
    QVERIFY(value.contains("opaque=\"o\""));
    // The password itself never appears in the authorization value, only the hash derived from it.
    QVERIFY(!value.contains("Circle"));
    // A Digest challenge whose only qop is "auth-int", and a Bearer challenge, are both refused.
    QVERIFY(
        !WebDavAuth(QStringLiteral("u"), QStringLiteral("p")).takeChallenge("Digest nonce=\"x\", qop=\"auth-int\""));
    QVERIFY(!WebDavAuth(QStringLiteral("u"), QStringLiteral("p")).takeChallenge("Bearer realm=\"x\""));
}

void TestWebDav::multiStatus_readsByNamespaceAndKeepsOnlyGoodPropsets()
{
    // This body covers the parser's filters: the folder's own response, a foreign namespace field,
    // a failed propstat, a relative href, a date that does not parse, and a response whose only
    // propstat is 403.
    const QByteArray body = R"(<?xml version="1.0"?>
<x:multistatus xmlns:x="DAV:" xmlns:o="urn:other">
 <x:response><x:href>http://h/dav/orvalen/</x:href>
  <x:propstat><x:prop><x:resourcetype><x:collection/></x:resourcetype></x:prop><x:status>HTTP/1.1 200 OK</x:status></x:propstat>
 </x:response>
 <x:response><x:href>/dav/orvalen/%E5%A4%87%E4%BB%BD%201.zip</x:href>
  <x:propstat><x:prop><x:getcontentlength>123</x:getcontentlength>
   <x:getlastmodified>Tue, 15 Dec 2026 10:00:00 GMT</x:getlastmodified><o:getcontentlength>9</o:getcontentlength>
   <x:resourcetype/></x:prop><x:status>HTTP/1.1 200 OK</x:status></x:propstat>
  <x:propstat><x:prop><x:getetag>"bad"</x:getetag></x:prop><x:status>HTTP/1.1 404 Not Found</x:status></x:propstat>
 </x:response>
 <x:response><x:href>sub/</x:href>
  <x:propstat><x:prop><x:resourcetype><x:collection/></x:resourcetype>
   <x:getlastmodified>not a date</x:getlastmodified></x:prop><x:status>HTTP/1.1 200 OK</x:status></x:propstat>
 </x:response>
 <x:response><x:href>/dav/orvalen/gone.zip</x:href>
  <x:propstat><x:prop><x:getcontentlength>1</x:getcontentlength></x:prop><x:status>HTTP/1.1 403 Forbidden</x:status></x:propstat>
 </x:response>
</x:multistatus>)";
    const QList<WebDavEntry> entries =
        MultiStatus::parse(body, QStringLiteral("orvalen/"), QStringLiteral("/dav/orvalen/"));
    // Two entries remain: the response for the listed folder itself and the one with only a 403
    // propstat are dropped.
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[0].name, QStringLiteral("备份 1.zip"));
    QCOMPARE(entries[0].path, QStringLiteral("/orvalen/备份 1.zip"));
    // The size comes from the DAV: namespace getcontentlength (123); the same local name in
    // "urn:other" (9) is ignored.
    QCOMPARE(entries[0].size, 123);
    QVERIFY(!entries[0].isDir);
    // The etag sat in a propstat with status 404, so it is not taken.
    QVERIFY(entries[0].etag.isEmpty());
    QCOMPARE(entries[0].modified, QDateTime(QDate(2026, 12, 15), QTime(10, 0), QTimeZone::utc()));
    QCOMPARE(entries[1].name, QStringLiteral("sub"));
    // The relative href "sub/" is read against the folder "/orvalen/", and the trailing slash
    // marks a folder.
    QCOMPARE(entries[1].path, QStringLiteral("/orvalen/sub/"));
    QVERIFY(entries[1].isDir);
    // A getlastmodified that is not a date leaves the time invalid instead of failing the whole
    // listing.
    QVERIFY(!entries[1].modified.isValid());
}

void TestWebDav::multiStatus_notAMultistatus_fails_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addRow("html") << QByteArray("<html><body>hello</body></html>");
    QTest::addRow("wrong namespace") << QByteArray("<d:multistatus xmlns:d=\"urn:x\"/>");
    QTest::addRow("cut short") << QByteArray("<d:multistatus xmlns:d=\"DAV:\"><d:response><d:href>/a</d:href>");
    // An empty body fails as BadAnswer too, the same as HTML, a foreign namespace or a document
    // cut short.
    QTest::addRow("empty") << QByteArray();
}

void TestWebDav::multiStatus_notAMultistatus_fails()
{
    QFETCH(QByteArray, body);
    QCOMPARE(failureKind([&] { MultiStatus::parse(body, QStringLiteral("orvalen/"), QStringLiteral("/orvalen/")); }),
             WebDavError::Kind::BadAnswer);
}

void TestWebDav::list_sortsNewestFirst_undatedLast()
{
    QList<AssetItem> items;
    // Names are built as "time-index", e.g. "300-1" is the item with time 300 at index 1, so the
    // expected order shows both the sort key and how ties were placed.
    for (int64_t t : {0, 300, 0, 100, 200}) {
        AssetItem item;
        item.name = QString::number(t) + QStringLiteral("-") + QString::number(items.size());
        item.modifyTime = t;
        items.append(item);
    }
    WebDavImpl::sortNewestFirst(items);
    QStringList names;
    for (const AssetItem &i : items)
        names << i.name;
    // Order is by time, largest first; the two items with time 0 come last and keep their input
    // order ("0-0" before "0-2").
    QCOMPARE(names, (QStringList{"300-1", "200-4", "100-3", "0-0", "0-2"}));
}

void TestWebDav::upload_createsMissingFolders_andRoundTripsByteForByte_data()
{
    QTest::addColumn<Auth>("auth");
    QTest::addColumn<bool>("trailingSlash");
    QTest::addColumn<QString>("remote");
    QTest::addRow("basic") << Auth::Basic << false << QStringLiteral("orvalen/2026-12-15-10-00-backup.zip");
    QTest::addRow("digest") << Auth::Digest << false << QStringLiteral("orvalen/2026-12-15-10-00-backup.zip");
    QTest::addRow("basic, account URL ending in /") << Auth::Basic << true << QStringLiteral("orvalen/a.zip");
    // The nested folder, the blank, the CJK letters and the '#' make the upload create two folder
    // levels and encode every segment.
    QTest::addRow("digest, blanks and CJK, nested")
        << Auth::Digest << true << QStringLiteral("orvalen/深 层/备份 文件#1.zip");
}

void TestWebDav::upload_createsMissingFolders_andRoundTripsByteForByte()
{
    QFETCH(Auth, auth);
    QFETCH(bool, trailingSlash);
    QFETCH(QString, remote);
    WebDavClient::Account acc = account(auth);
    // An account URL ending in "/" must produce the same remote paths as one without it.
    if (trailingSlash)
        acc.url += QLatin1Char('/');
    WebDavClient client(acc, TestContext::network());
    // 300000 bytes is large enough to need several progress callbacks.
    const QByteArray bytes = randomBytes(300000);
    const QString local = m_app->dir().filePath(QStringLiteral("up.zip"));
    writeFile(local, bytes);
    // The folder does not exist yet, so this upload has to create it.
    QVERIFY(!QFileInfo::exists(remoteFile(auth, QStringLiteral("orvalen"))));

    qint64 lastDone = 0;
    // The progress callback's first argument is the number of bytes sent so far; after the last
    // call it must equal the whole file.
    TestContext::await(client.upload(local, remote, [&](qint64 done, qint64) { lastDone = done; }));
    QCOMPARE(lastDone, bytes.size());
    // Stored under the decoded name, exactly once encoded on the wire.
    QCOMPARE(readFile(remoteFile(auth, remote)), bytes);

    // The folder part of the remote path, up to and including its last slash, is what gets listed.
    const QString folder = remote.left(remote.lastIndexOf(QLatin1Char('/')) + 1);
    const QList<WebDavEntry> entries = TestContext::await(client.list(folder));
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0].name, remote.mid(remote.lastIndexOf(QLatin1Char('/')) + 1));
    // Entry paths start with "/" and are relative to the account URL, e.g. "/orvalen/a.zip".
    QCOMPARE(entries[0].path, QLatin1Char('/') + remote);
    QCOMPARE(entries[0].size, bytes.size());

    const QString back = m_app->dir().filePath(QStringLiteral("down/nested/back.zip"));
    // The target already holds other bytes, so a download that only overwrote its start without
    // truncating would fail the next comparison.
    writeFile(back, "old content that is longer than nothing");
    TestContext::await(client.download(entries[0].path, back));
    QCOMPARE(readFile(back), bytes);

    // The download is asked for a file that does not exist, aimed at the same local path as
    // before.
    QCOMPARE(failureKind([&] { TestContext::await(client.download(QStringLiteral("orvalen/none.zip"), back)); }),
             WebDavError::Kind::NotFound);
    // The failed download removed the local file, including the copy left by the previous
    // download.
    QVERIFY(!QFileInfo::exists(back)); // no partial file left
}

void TestWebDav::list_showsSubfolderAndTextFileBesideArchives_newestFirst()
{
    // Times after now, so the folder "sub" (changed just now) is older than the archives.
    const QDateTime soon = QDateTime::currentDateTimeUtc().addDays(10);
    // The base is 08:00 UTC on that future day, and the archives and text file are planted at
    // whole days after it.
    const QDateTime base(soon.date(), QTime(8, 0), QTimeZone::utc());
    m_apache.plantFile(Auth::Basic, QStringLiteral("orvalen/2026-03-01-08-00-backup.zip"), "old", base);
    m_apache.plantFile(Auth::Basic, QStringLiteral("orvalen/2026-03-03-08-00-backup.zip"), "new", base.addDays(2));
    m_apache.plantFile(Auth::Basic, QStringLiteral("orvalen/notes.txt"), "text", base.addDays(1));
    m_apache.plantFile(Auth::Basic, QStringLiteral("orvalen/sub/inner.zip"), "inner", base.addDays(3));

    WebDavImpl dav = impl(Auth::Basic);
    const QList<AssetItem> items = TestContext::await(dav.list());
    QStringList names;
    for (const AssetItem &item : items)
        names << item.name;
    // Every file and folder is listed (not the folder's own entry, not the inner file).
    QCOMPARE(names.size(), 4);
    QCOMPARE(names.first(), QStringLiteral("2026-03-03-08-00-backup.zip"));
    QCOMPARE(QSet<QString>(names.begin(), names.end()),
             (QSet<QString>{"2026-03-01-08-00-backup.zip", "2026-03-03-08-00-backup.zip", "notes.txt", "sub"}));
    for (int i = 1; i < items.size(); ++i)
        QVERIFY(items[i - 1].modifyTime >= items[i].modifyTime);
    // modifyTime holds milliseconds since the epoch, as taken from the server's last-modified
    // time.
    QCOMPARE(items.first().modifyTime, base.addDays(2).toMSecsSinceEpoch());
    QCOMPARE(items.first().cloudPath, QStringLiteral("/orvalen/2026-03-03-08-00-backup.zip"));
    // A listed item already carries where its download will land and where it will be unpacked.
    QCOMPARE(items.first().localPath, AppPath::getRestoreDir() + QStringLiteral("2026-03-03-08-00-backup.zip"));
    QCOMPARE(items.first().unzipPath, AppPath::getUnzipDir());
    const auto sub = std::find_if(items.begin(), items.end(), [](const AssetItem &i) { return i.name == "sub"; });
    // A folder's cloud path keeps its trailing slash.
    QCOMPARE(sub->cloudPath, QStringLiteral("/orvalen/sub/"));
}

void TestWebDav::login_asksTheServer_andMakesTheFolder_data()
{
    QTest::addColumn<Auth>("auth");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("folderThere");
    QTest::addColumn<bool>("allowPlainBasic");
    QTest::addColumn<QString>("outcome");
    // The text expected when the server refuses the credentials.
    const QString refused = QStringLiteral("登录失败：用户名或密码错误");
    const QString pw = ApacheWebDav::password();
    QTest::addRow("basic") << Auth::Basic << pw << false << true << QString();
    QTest::addRow("digest") << Auth::Digest << pw << false << false << QString();
    QTest::addRow("digest, folder already there") << Auth::Digest << pw << true << false << QString();
    QTest::addRow("basic, wrong password") << Auth::Basic << QStringLiteral("wrong") << false << true << refused;
    QTest::addRow("digest, wrong password") << Auth::Digest << QStringLiteral("wrong") << false << false << refused;
    // Basic over plain http must be allowed explicitly; without that the login fails with its own
    // sentence even though the password is right.
    QTest::addRow("basic over http, not confirmed")
        << Auth::Basic << pw << false << false << QStringLiteral("此服务器使用明文密码（Basic），建议使用 https");
}

void TestWebDav::login_asksTheServer_andMakesTheFolder()
{
    QFETCH(Auth, auth);
    QFETCH(QString, password);
    QFETCH(bool, folderThere);
    QFETCH(bool, allowPlainBasic);
    QFETCH(QString, outcome);
    // Planting a file makes the folder exist before the login, so the login must accept an
    // existing folder and leave its contents alone.
    if (folderThere)
        m_apache.plantFile(auth, QStringLiteral("orvalen/2026-01-01-00-00-backup.zip"), "zip");
    const WebDavInfo typed{m_apache.url(auth), ApacheWebDav::user(), password, -1};
    WebDavInfo checked;
    QCOMPARE(loginOutcome(typed, &checked, allowPlainBasic), outcome);
    const QString folder = remoteFile(auth, QStringLiteral("orvalen"));
    // A failed login never creates the folder on the server.
    if (!outcome.isEmpty()) {
        QVERIFY(!QFileInfo::exists(folder));
        return;
    }
    // A successful login stamps a time, records the scheme the server used, and keeps the typed
    // URL and password unchanged.
    QVERIFY(checked.lastLoginTime > 0);
    QCOMPARE(checked.authScheme, auth == Auth::Digest ? QStringLiteral("digest") : QStringLiteral("basic"));
    QCOMPARE(checked.url, typed.url);
    QCOMPARE(checked.password, typed.password);
    QVERIFY(QFileInfo(folder).isDir());
    // Creating the folder adds no files, and an existing folder keeps the one file planted in it.
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), folderThere ? 1 : 0);
}

void TestWebDav::login_otherAnswers_sayWhatHappened_data()
{
    using Reply = LocalHttpServer::Reply;
    QTest::addColumn<QList<Reply>>("rootReplies");
    QTest::addColumn<QList<Reply>>("folderReplies");
    QTest::addColumn<QString>("outcome");
    // A 207 with an empty multistatus, used as the answer for the root in the row where only the
    // folder step fails.
    const Reply listed{207, "Multi-Status", "<d:multistatus xmlns:d=\"DAV:\"/>", "application/xml"};
    QTest::addRow("server error") << QList<Reply>{{500, "Internal Server Error"}} << QList<Reply>{}
                                  << QStringLiteral("登录失败：服务器返回 500 Internal Server Error（服务器应答有误）");
    QTest::addRow("forbidden") << QList<Reply>{{403, "Forbidden"}} << QList<Reply>{}
                               << QStringLiteral("登录失败：服务器返回 403 Forbidden（服务器拒绝访问）");
    QTest::addRow("no such address") << QList<Reply>{{404, "Not Found"}} << QList<Reply>{}
                                     << QStringLiteral(
                                            "登录失败：服务器返回 404 Not Found（服务器上没有这个文件或文件夹）");
    QTest::addRow("a web page, not WebDAV") << QList<Reply>{{200, "OK", "<html></html>", "text/html"}} << QList<Reply>{}
                                            << QStringLiteral("登录失败：服务器返回 200 OK（服务器应答有误）");
    QTest::addRow("credentials refused")
        << QList<Reply>{{401, "Unauthorized", {}, {}, false, "WWW-Authenticate: Basic realm=\"x\"\r\n"}}
        << QList<Reply>{} << QStringLiteral("登录失败：用户名或密码错误");
    // The root lists, then the folder path answers 404 and then 507, and the sentence names the
    // 507.
    QTest::addRow("folder cannot be made")
        << QList<Reply>{listed} << QList<Reply>{{404, "Not Found"}, {507, "Insufficient Storage"}}
        << QStringLiteral("登录失败：服务器返回 507 Insufficient Storage（服务器空间不足）");
    // Both reply lists are empty because the test points the URL elsewhere for this row and the
    // next.
    QTest::addRow("unreachable") << QList<Reply>{} << QList<Reply>{} << QStringLiteral("登录失败：无法连接服务器");
    QTest::addRow("not an http address") << QList<Reply>{} << QList<Reply>{}
                                         << QStringLiteral(
                                                "登录失败：网址须以 http:// 或 https:// 开头，用户名和密码不能为空");
}

void TestWebDav::login_otherAnswers_sayWhatHappened()
{
    QFETCH(QList<LocalHttpServer::Reply>, rootReplies);
    QFETCH(QList<LocalHttpServer::Reply>, folderReplies);
    QFETCH(QString, outcome);
    LocalHttpServer server;
    server.reply(QStringLiteral("/dav/"), rootReplies);
    server.reply(QStringLiteral("/dav/orvalen/"), folderReplies);
    QString url = server.url(QStringLiteral("/dav"));
    // These two rows are told apart by their data tag: one uses a port nothing listens on, the
    // other changes the scheme so the address is no longer http.
    if (QByteArray(QTest::currentDataTag()) == "unreachable")
        url = closedPortUrl();
    else if (QByteArray(QTest::currentDataTag()) == "not an http address")
        url.replace(QStringLiteral("http:"), QStringLiteral("ftp:"));
    QCOMPARE(loginOutcome({url, QStringLiteral("u"), QStringLiteral("p"), -1}), outcome);
}

void TestWebDav::list_beforeAnyBackup_isEmpty()
{
    // fetch() on an account whose folder does not exist yet gives an empty list rather than an
    // error.
    WebdavManager manager(impl(Auth::Digest), TestContext::jobs(), TestContext::tables());
    QVERIFY(!QFileInfo::exists(remoteFile(Auth::Digest, QStringLiteral("orvalen"))));
    QVERIFY(TestContext::await(manager.fetch()).isEmpty());
}

void TestWebDav::challenge_answeredOnlyWhenSafe_data()
{
    QTest::addColumn<QString>("storedScheme");
    QTest::addColumn<bool>("basicOverHttp");
    QTest::addColumn<QByteArray>("challenge");
    // -1 means the challenge was answered and the listing succeeded; any other value is the
    // WebDavError kind the row expects.
    QTest::addColumn<int>("kind");        // -1: answered and listed
    // An empty value means the client must not send a second request, so the password never goes
    // out.
    QTest::addColumn<QByteArray>("sent"); // the scheme of the second request's credentials, if any
    const QByteArray basic = "Basic realm=\"x\"";
    const QByteArray digest = "Digest realm=\"r\", nonce=\"n\", qop=\"auth\"";
    QTest::addRow("basic, allowed") << QString() << true << basic << -1 << QByteArray("Basic ");
    // Basic over plain http with the policy not allowing it fails with PlainBasic instead of
    // sending the password.
    QTest::addRow("basic over http, not set up so")
        << QString() << false << basic << int(WebDavError::Kind::PlainBasic) << QByteArray();
    // An account that earlier agreed on Digest takes a Basic challenge as a Downgrade and refuses
    // it.
    QTest::addRow("account that agreed on digest, offered basic")
        << QStringLiteral("digest") << true << basic << int(WebDavError::Kind::Downgrade) << QByteArray();
    QTest::addRow("account that agreed on digest, offered digest")
        << QStringLiteral("digest") << true << digest << -1 << QByteArray("Digest ");
    // A Digest challenge naming SHA-256 is refused as UnsupportedAuth, as are a Digest without qop
    // and a Bearer challenge.
    QTest::addRow("sha-256 digest") << QString() << true
                                    << QByteArray("Digest realm=\"r\", nonce=\"n\", qop=\"auth\", algorithm=SHA-256")
                                    << int(WebDavError::Kind::UnsupportedAuth) << QByteArray();
    QTest::addRow("digest without qop") << QString() << true << QByteArray("Digest realm=\"r\", nonce=\"n\"")
                                        << int(WebDavError::Kind::UnsupportedAuth) << QByteArray();
    QTest::addRow("bearer") << QString() << true << QByteArray("Bearer realm=\"r\"")
                            << int(WebDavError::Kind::UnsupportedAuth) << QByteArray();
    // A 401 without any WWW-Authenticate header ends as Refused.
    QTest::addRow("no challenge") << QString() << true << QByteArray() << int(WebDavError::Kind::Refused)
                                  << QByteArray();
}

void TestWebDav::challenge_answeredOnlyWhenSafe()
{
    QFETCH(QString, storedScheme);
    QFETCH(bool, basicOverHttp);
    QFETCH(QByteArray, challenge);
    QFETCH(int, kind);
    QFETCH(QByteArray, sent);
    LocalHttpServer server;
    // For the row without a challenge the 401 carries no WWW-Authenticate header at all.
    const QByteArray header = challenge.isEmpty() ? QByteArray() : "WWW-Authenticate: " + challenge + "\r\n";
    server.reply(QStringLiteral("/dav/orvalen/"),
                 {{401, "Unauthorized", {}, {}, false, header},
                  {207, "Multi-Status", "<d:multistatus xmlns:d=\"DAV:\"/>", "application/xml"}});
    WebDavInfo info{server.url(QStringLiteral("/dav")), QStringLiteral("u"), QStringLiteral("pass-word"), -1,
                    storedScheme};
    // policyFor derives the account's policy from the stored info, including the scheme agreed at
    // an earlier login.
    WebDavClient::Account account{info.url, info.username, info.password, WebDavImpl::policyFor(info)};
    // The row can only switch Basic over http off, never on beyond what policyFor allowed.
    account.policy.basicOverHttp = account.policy.basicOverHttp && basicOverHttp;
    WebDavClient client(account, TestContext::network());
    try {
        TestContext::await(client.list(QStringLiteral("orvalen/")));
        QCOMPARE(kind, -1);
    } catch (const WebDavError &e) {
        QCOMPARE(int(e.kind()), kind);
        const QString reason = WebDavError::describe(e);
        // Only a Refused failure may be described as wrong credentials; the other kinds must name
        // their own cause.
        QVERIFY2(!reason.contains(QStringLiteral("用户名或密码错误")) || e.kind() == WebDavError::Kind::Refused,
                 qPrintable(reason));
    }
    const QList<LocalHttpServer::Request> requests = server.requestsTo(QStringLiteral("/dav/orvalen/"));
    QVERIFY(!requests.isEmpty());
    // The first request never carries credentials: the client sends them only after the server's
    // challenge.
    QVERIFY(requests.first().header("authorization").isEmpty());
    if (sent.isEmpty()) {
        QCOMPARE(requests.size(), 1); // the password never left
    } else {
        QCOMPARE(requests.size(), 2);
        QVERIFY(requests.at(1).header("authorization").startsWith(sent));
    }
}

void TestWebDav::digestSession_forgedBasicChallenge_neverSendsBasic()
{
    using Reply = LocalHttpServer::Reply;
    const Reply listed{207, "Multi-Status", "<d:multistatus xmlns:d=\"DAV:\"/>", "application/xml"};
    LocalHttpServer server;
    // The script answers four requests in order: a Digest challenge, a listing, a forged Basic
    // challenge, and a listing.
    server.reply(
        QStringLiteral("/dav/orvalen/"),
        {{401, "Unauthorized", {}, {}, false, "WWW-Authenticate: Digest realm=\"r\", nonce=\"n\", qop=\"auth\"\r\n"},
         listed,
         {401, "Unauthorized", {}, {}, false, "WWW-Authenticate: Basic realm=\"forged\"\r\n"},
         listed});
    WebDavClient client({server.url(QStringLiteral("/dav")), QStringLiteral("u"), QStringLiteral("pass-word")},
                        TestContext::network());
    TestContext::await(client.list(QStringLiteral("orvalen/"))); // Digest agreed and accepted
    // The second listing meets the forged Basic challenge and fails with Downgrade instead of
    // answering it.
    QCOMPARE(failureKind([&] { TestContext::await(client.list(QStringLiteral("orvalen/"))); }),
             WebDavError::Kind::Downgrade);
    // After the refused downgrade the same client still lists through its Digest session.
    TestContext::await(client.list(QStringLiteral("orvalen/")));
    const QList<LocalHttpServer::Request> requests = server.requestsTo(QStringLiteral("/dav/orvalen/"));
    QCOMPARE(requests.size(), 4);
    // Every request after the first carries a Digest authorization, so the Basic challenge never
    // got a Basic answer.
    for (qsizetype i = 1; i < requests.size(); ++i)
        QVERIFY2(requests.at(i).header("authorization").startsWith("Digest "), qPrintable(QString::number(i)));
}

void TestWebDav::wrongPassword_isRefused_data()
{
    QTest::addColumn<Auth>("auth");
    QTest::addRow("basic") << Auth::Basic;
    QTest::addRow("digest") << Auth::Digest;
}

void TestWebDav::wrongPassword_isRefused()
{
    QFETCH(Auth, auth);
    WebDavClient client(account(auth, QStringLiteral("wrong")), TestContext::network());
    const QString local = m_app->dir().filePath(QStringLiteral("up.zip"));
    writeFile(local, "bytes");
    try {
        TestContext::await(client.upload(local, QStringLiteral("orvalen/a.zip")));
        QFAIL("the upload succeeded with a wrong password");
    } catch (const WebDavError &e) {
        QCOMPARE(e.kind(), WebDavError::Kind::Refused);
        // The error text must not echo the password that was sent.
        QVERIFY(!e.message().contains(QStringLiteral("wrong")));
    }
    // A refused upload leaves nothing on the server, not even the folder.
    QVERIFY(!QFileInfo::exists(remoteFile(auth, QStringLiteral("orvalen"))));
    QCOMPARE(failureKind([&] { TestContext::await(client.list(QStringLiteral("orvalen/"))); }),
             WebDavError::Kind::Refused);
}

void TestWebDav::put_refusedForSpace_deletesTheRemoteFile()
{
    // MKCOL answered 405 is taken as "folder already there", so the client goes on to the PUT,
    // which the server refuses with 507.
    ScriptedServer server(
        {{"OPTIONS", answer(200)}, {"MKCOL", answer(405)}, {"PUT", answer(507)}, {"DELETE", answer(204)}});
    WebDavClient client({server.url(), QStringLiteral("u"), QStringLiteral("p")}, TestContext::network());
    const QString local = m_app->dir().filePath(QStringLiteral("up.zip"));
    writeFile(local, randomBytes(5000));
    QCOMPARE(failureKind([&] { TestContext::await(client.upload(local, QStringLiteral("orvalen/a.zip"))); }),
             WebDavError::Kind::NoSpace);
    // After the refused PUT the client deletes the remote file, which shows as the final DELETE in
    // the recorded order.
    QCOMPARE(server.requests,
             (QByteArrayList{"OPTIONS /dav/orvalen/a.zip HTTP/1.1", "MKCOL /dav/orvalen/ HTTP/1.1",
                             "PUT /dav/orvalen/a.zip HTTP/1.1", "DELETE /dav/orvalen/a.zip HTTP/1.1"}));

    // A PUT the server accepted but does not list at the full size is not a finished upload either.
    ScriptedServer liar({{"OPTIONS", answer(200)},
                         {"MKCOL", answer(201)},
                         {"PUT", answer(201)},
                         {"PROPFIND", "HTTP/1.1 207 Multi-Status\r\nContent-Length: 0\r\n\r\n"},
                         {"DELETE", answer(204)}});
    WebDavClient second({liar.url(), QStringLiteral("u"), QStringLiteral("p")}, TestContext::network());
    const WebDavError::Kind kind =
        failureKind([&] { TestContext::await(second.upload(local, QStringLiteral("orvalen/a.zip"))); });
    // An empty 207 body may fail as BadAnswer or as NotVerified; either way the upload does not
    // count as finished.
    QVERIFY(kind == WebDavError::Kind::BadAnswer || kind == WebDavError::Kind::NotVerified);
    // Here, too, the last request deletes what the PUT wrote.
    QCOMPARE(liar.requests.last(), QByteArray("DELETE /dav/orvalen/a.zip HTTP/1.1"));
}

void TestWebDav::archiveUpload_nameTaken_movesToTheNextFreeName_data()
{
    QTest::addColumn<Auth>("auth");
    QTest::addRow("basic") << Auth::Basic;
    QTest::addRow("digest") << Auth::Digest;
}

void TestWebDav::archiveUpload_nameTaken_movesToTheNextFreeName()
{
    QFETCH(Auth, auth);
    const QString name = QStringLiteral("orvalen/2026-12-15-10-00-backup.zip");
    // The wanted name and its "-2" variant are both taken, so the upload must go on to "-3".
    m_apache.plantFile(auth, name, "the earlier good archive");
    m_apache.plantFile(auth, QStringLiteral("orvalen/2026-12-15-10-00-2-backup.zip"), "another");
    AssetItem item;
    item.cloudPath = name;
    item.backupInfo.backupZipPath = m_app->dir().filePath(QStringLiteral("up.zip"));
    const QByteArray bytes = randomBytes(20000);
    writeFile(item.backupInfo.backupZipPath, bytes);

    // upload() resolves to the remote path it finally used.
    QCOMPARE(TestContext::await(impl(auth).upload(item)), QStringLiteral("orvalen/2026-12-15-10-00-3-backup.zip"));
    QCOMPARE(readFile(remoteFile(auth, name)), QByteArray("the earlier good archive"));
    QCOMPARE(readFile(remoteFile(auth, QStringLiteral("orvalen/2026-12-15-10-00-2-backup.zip"))),
             QByteArray("another"));
    QCOMPARE(readFile(remoteFile(auth, QStringLiteral("orvalen/2026-12-15-10-00-3-backup.zip"))), bytes);
    // No temporary file stays behind.
    QCOMPARE(QDir(remoteFile(auth, QStringLiteral("orvalen"))).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

void TestWebDav::archiveUpload_failing_touchesOnlyItsTemporaryFile_data()
{
    QTest::addColumn<Script>("script");
    QTest::addColumn<bool>("listsTheUpload");
    QTest::addColumn<int>("kind");
    // Each row fails at a different step: the PUT, the check by listing, or the MOVE; DELETE is
    // scripted in every row so the cleanup request gets an answer.
    QTest::addRow("no space for the bytes")
        << Script{{"OPTIONS", answer(200)}, {"MKCOL", answer(405)}, {"PUT", answer(507)}, {"DELETE", answer(204)}}
        << false << int(WebDavError::Kind::NoSpace);
    // The emptyListing() answer never shows the uploaded file, so the upload cannot be confirmed.
    QTest::addRow("a listing that lags behind the upload") << Script{{"OPTIONS", answer(200)},
                                                                     {"MKCOL", answer(405)},
                                                                     {"PUT", answer(201)},
                                                                     {"PROPFIND", emptyListing()},
                                                                     {"DELETE", answer(204)}}
                                                           << false << int(WebDavError::Kind::NotVerified);
    // In this row the listing does show the upload at its full size, so the failure comes only at
    // the MOVE.
    QTest::addRow("no space for the move") << Script{{"OPTIONS", answer(200)},
                                                     {"MKCOL", answer(405)},
                                                     {"PUT", answer(201)},
                                                     {"MOVE", answer(507)},
                                                     {"DELETE", answer(204)}}
                                           << true << int(WebDavError::Kind::NoSpace);
}

void TestWebDav::archiveUpload_failing_touchesOnlyItsTemporaryFile()
{
    QFETCH(Script, script);
    QFETCH(bool, listsTheUpload);
    QFETCH(int, kind);
    const QString local = m_app->dir().filePath(QStringLiteral("up.zip"));
    writeFile(local, randomBytes(5000));
    // The listing of the move case names whatever temporary file the upload chose, at its size.
    auto server = std::make_unique<ScriptedServer>(script);
    // 5000 matches the size of the local file written above, so the check by listing passes.
    if (listsTheUpload)
        server->listUploadsAs(5000);
    WebDavImpl i(TestContext::network(), WebDavInfo{server->url(), QStringLiteral("u"), QStringLiteral("p"), -1});
    QVERIFY(i.login());
    AssetItem item;
    item.cloudPath = QStringLiteral("orvalen/2026-12-15-10-00-backup.zip");
    item.backupInfo.backupZipPath = local;
    QCOMPARE(int(failureKind([&] { TestContext::await(i.upload(item)); })), kind);

    // Every request that writes or deletes names the upload's own temporary file, never an archive.
    QByteArray temp;
    for (const QByteArray &line : std::as_const(server->requests)) {
        // Apart from MOVE lines, no request line may name an archive; writes and deletes go to the
        // temporary file.
        QVERIFY2(!line.contains("backup.zip") || line.startsWith("MOVE"), line.constData());
        // The path of the PUT is the temporary file's name.
        if (line.startsWith("PUT"))
            temp = line.split(' ').value(1);
    }
    // The temporary name contains ".upload-" and ends in ".part".
    QVERIFY(temp.contains(".upload-") && temp.endsWith(".part"));
    // Whatever step failed, the final request deletes that same temporary file.
    QCOMPARE(server->requests.last(), "DELETE " + temp + " HTTP/1.1");
}

void TestWebDav::stalledServer_timesOut()
{
    ScriptedServer server({}); // accepts and never answers
    // A 200 ms stall time-out keeps the test short; cleanup() restores the default.
    WebDavClient::setStallTimeoutMs(200);
    WebDavClient client({server.url(), QStringLiteral("u"), QStringLiteral("p")}, TestContext::network());
    QCOMPARE(failureKind([&] { TestContext::await(client.list(QStringLiteral("orvalen/"))); }),
             WebDavError::Kind::TimedOut);
}

void TestWebDav::tricklingServer_isStoppedByTheMinimumRate_data()
{
    QTest::addColumn<bool>("download");
    QTest::addRow("download") << true;
    QTest::addRow("listing") << false;
}

// 300 bytes at one byte per 30 ms take about 9 s, roughly 33 bytes a second, far below the 1000
// B/s minimum, while no gap comes near the 300 ms stall time-out.
void TestWebDav::tricklingServer_isStoppedByTheMinimumRate()
{
    QFETCH(bool, download);
    // One byte every 30 ms never lets the stall time-out fire; the minimum rate ends it.
    WebDavClient::setStallTimeoutMs(300);
    WebDavClient::setMinimumRate(1000);
    LocalHttpServer server;
    LocalHttpServer::Reply slow{download ? 200 : 207, "OK", QByteArray(300, 'x'), "application/octet-stream"};
    slow.trickleMs = 30;
    // The file path answers a plain 200 first and then the trickling body to the next request.
    server.reply(QStringLiteral("/dav/orvalen/a.zip"), {{200, "OK"}, slow}); // OPTIONS, then GET
    // For the listing row the folder path trickles straight away.
    server.reply(QStringLiteral("/dav/orvalen/"), {slow});
    WebDavClient client({server.url(QStringLiteral("/dav")), QStringLiteral("u"), QStringLiteral("p")},
                        TestContext::network());
    const QString local = m_app->dir().filePath(QStringLiteral("down.zip"));
    const WebDavError::Kind kind = failureKind([&] {
        if (download)
            TestContext::await(client.download(QStringLiteral("orvalen/a.zip"), local));
        else
            TestContext::await(client.list(QStringLiteral("orvalen/")));
    });
    // A machine too busy to deliver a byte within a window stalls instead; either way it ends.
    QVERIFY2(kind == WebDavError::Kind::TooSlow || kind == WebDavError::Kind::TimedOut,
             qPrintable(QString::number(int(kind))));
    // A transfer stopped for being too slow leaves no local file.
    QVERIFY(!QFileInfo::exists(local));
}

void TestWebDav::restore_cancelledMidTransfer_changesNothing()
{
    fillDiary();
    const QList<int64_t> before = liveNoteIds();
    LocalHttpServer server;
    LocalHttpServer::Reply slow{200, "OK", QByteArray(100000, 'x'), "application/zip"};
    // 100000 bytes at one byte per 50 ms take 5000 s, well over an hour, so the job is certainly
    // still running when it is cancelled.
    slow.trickleMs = 50; // would take more than an hour
    server.reply(QStringLiteral("/dav/orvalen/2026-01-01-00-00-backup.zip"), {{200, "OK"}, slow});
    WebDavImpl dav(TestContext::network(),
                   WebDavInfo{server.url(QStringLiteral("/dav")), QStringLiteral("u"), QStringLiteral("p"), -1});
    QVERIFY(dav.login());
    WebdavManager manager(dav, TestContext::jobs(), TestContext::tables());
    WebDavEntry entry;
    entry.path = QStringLiteral("/orvalen/2026-01-01-00-00-backup.zip");
    entry.name = QStringLiteral("2026-01-01-00-00-backup.zip");
    const AssetItem item = WebDavConvert(PathImpl()).convert(entry);
    QFuture<InterceptorResp> job = manager.restore(item);
    // The second request to the archive is the trickling download, so the transfer has begun
    // before the cancel.
    QTRY_COMPARE_WITH_TIMEOUT(server.requestsTo(QStringLiteral("/dav/orvalen/2026-01-01-00-00-backup.zip")).size(), 2,
                              30000);
    QVERIFY(!job.isFinished());
    manager.cancel();
    // A cancelled job fails with Canceled, and the job runner is idle right afterwards.
    QCOMPARE(failureKind([&] { TestContext::await(job); }), WebDavError::Kind::Canceled);
    QVERIFY(!TestContext::jobs().isRunning());
    // The diary is unchanged and no downloaded archive is left behind.
    QCOMPARE(liveNoteIds(), before);
    QVERIFY(!QFileInfo::exists(item.localPath));
    // The next job is not cancelled by the request that stopped this one.
    QSemaphore gate;
    // Releasing the gate first lets the GateInterceptor job pass at once; it has to complete, so a
    // cancel flag left over from the previous job would fail here.
    gate.release();
    TestContext::await(TestContext::jobs().run(AssetItem{}, {std::make_shared<GateInterceptor>(&gate)}));
}

void TestWebDav::download_ontoAFullDisk_saysSo()
{
    // The test relies on /dev/full, where every write fails as on a full disk; a system without it
    // skips the test.
    if (!QFileInfo(QStringLiteral("/dev/full")).exists())
        QSKIP("no /dev/full on this system");
    LocalHttpServer server;
    server.reply(QStringLiteral("/dav/orvalen/a.zip"),
                 {{200, "OK"}, {200, "OK", randomBytes(200000), "application/zip"}});
    WebDavClient client({server.url(QStringLiteral("/dav")), QStringLiteral("u"), QStringLiteral("p")},
                        TestContext::network());
    // Every write through this link fails as on a full disk.
    const QString local = m_app->dir().filePath(QStringLiteral("full.zip"));
    // The download target is a link to /dev/full, so the client's writes fail while opening the
    // file still succeeds.
    QVERIFY(QFile::link(QStringLiteral("/dev/full"), local));
    try {
        TestContext::await(client.download(QStringLiteral("orvalen/a.zip"), local));
        QFAIL("the download succeeded onto a full disk");
    } catch (const WebDavError &e) {
        QCOMPARE(e.kind(), WebDavError::Kind::DiskFull);
        // The sentence shown to the user starts with the disk-full prefix, and the message is
        // printed if it does not.
        QVERIFY2(WebDavError::describe(e).startsWith(QStringLiteral("磁盘空间不足：")), qPrintable(e.message()));
    }
    // The failed download removed the file it was writing, here the link itself.
    QVERIFY(!QFileInfo(local).isSymLink()); // the partial file (here the link) is gone
    // Only the link was removed; /dev/full itself is untouched.
    QVERIFY(QFileInfo::exists(QStringLiteral("/dev/full")));
}

void TestWebDav::redirect_isNotFollowed()
{
    // The redirect points to port 9, where the client would land if it followed the Location
    // header.
    ScriptedServer server({{"PROPFIND", answer(301, "Location: http://127.0.0.1:9/elsewhere/\r\n")}});
    WebDavClient client({server.url(), QStringLiteral("u"), QStringLiteral("p")}, TestContext::network());
    QCOMPARE(failureKind([&] { TestContext::await(client.list(QStringLiteral("orvalen/"))); }),
             WebDavError::Kind::BadAnswer);
    // Only one request was made, so the 301 ended the listing as BadAnswer and was not followed.
    QCOMPARE(server.requests.size(), 1);
}

void TestWebDav::backupThenRestore_throughTheManager_data()
{
    QTest::addColumn<Auth>("auth");
    QTest::addRow("basic") << Auth::Basic;
    QTest::addRow("digest") << Auth::Digest;
}

void TestWebDav::backupThenRestore_throughTheManager()
{
    QFETCH(Auth, auth);
    fillDiary();
    const QList<int64_t> before = liveNoteIds();
    const QByteArray picture = readFile(AppPath::getAssetsDir() + QStringLiteral("image/a.png"));
    // The account goes into the hive, the stored preferences, from which doLogin reads it.
    TestContext::shared().hive().putWebDav(
        WebDavInfo{m_apache.url(auth), ApacheWebDav::user(), ApacheWebDav::password(), -1});

    // The manager starts with a WebDavImpl holding no account; doLogin fills it from the hive and
    // stamps the login time there.
    WebdavManager manager(WebDavImpl(TestContext::network()), TestContext::jobs(), TestContext::tables());
    QVERIFY(manager.doLogin(TestContext::shared().hive()));
    QVERIFY(TestContext::shared().hive().getWebDav()->lastLoginTime > 0);
    // The spy records each reported signal; argument 0 is the message and argument 1 whether the
    // job succeeded.
    QSignalSpy reported(&manager, &WebdavManager::reported);
    manager.runBackup();
    // runBackup only starts the job, so the test waits up to 60 s for its report.
    QVERIFY(reported.wait(60000));
    QCOMPARE(reported.at(0).at(0).toString(), QStringLiteral("备份成功"));
    QCOMPARE(reported.at(0).at(1).toBool(), true);
    // The archive is on the server and no copy of it stays in the work folder.
    const QStringList remote = QDir(remoteFile(auth, QStringLiteral("orvalen"))).entryList(QDir::Files);
    QCOMPARE(remote.size(), 1);
    QVERIFY(remote.first().endsWith(QStringLiteral("-backup.zip")));
    // The archive is not also kept in the local temporary folder after a successful upload.
    QVERIFY(!QFileInfo::exists(AppPath::getTempDir() + QLatin1Char('/') + remote.first()));

    // The diary changes, then the restore brings back what the archive holds.
    m_app->addNote(QStringLiteral("after the backup"), 1);
    // The image is deleted, so only the restore can bring it back.
    QVERIFY(QFile::remove(AppPath::getAssetsDir() + QStringLiteral("image/a.png")));
    const QList<AssetItem> items = TestContext::await(manager.fetch());
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.first().name, remote.first());
    manager.runRestore(items.first());
    QVERIFY(reported.wait(60000));
    QCOMPARE(reported.at(1).at(0).toString(), QStringLiteral("还原成功"));
    // The note added after the backup is gone and the earlier notes are back, with their ids.
    QCOMPARE(liveNoteIds(), before);
    QCOMPARE(readFile(AppPath::getAssetsDir() + QStringLiteral("image/a.png")), picture);
    QVERIFY(!QFileInfo::exists(items.first().localPath)); // the download does not stay behind
}

// A WebDAV backup and restore against the real server: their transfers and the restore's question
// run on this thread, through the one network manager that a service request shares meanwhile, and
// this thread's event loop keeps serving other events all along (no thread waits for the network).
void TestWebDav::backupAndRestore_transferOnThisThread_sharingTheOneManager()
{
    fillDiary();
    const QList<int64_t> before = liveNoteIds();
    LocalHttpServer service;
    service.reply(QStringLiteral("/svc"), {LocalHttpServer::json(R"({"status": 200, "data": {}})")});

    // Keyed by port, it shows which servers the shared network manager finished replies for.
    QSet<int> answeredPorts; // every answer the one manager delivered, by the server's port
    QNetworkAccessManager &network = TestContext::network();
    const auto watch = connect(&network, &QNetworkAccessManager::finished, this,
                               [&answeredPorts](QNetworkReply *reply) { answeredPorts.insert(reply->url().port()); });
    QHash<int, int> ticksWhile; // timer events this thread served, by what the job was doing
    QTimer ticker;
    // A zero-interval timer fires on each pass of the event loop, counting under the job's current
    // activity; counts under Upload and Download prove this thread kept serving events while those
    // transfers ran.
    connect(&ticker, &QTimer::timeout, this, [&ticksWhile] { ++ticksWhile[int(TestContext::jobs().activity())]; });
    ticker.start(0);

    WebdavManager manager(impl(Auth::Basic), TestContext::jobs(), TestContext::tables());
    QFuture<InterceptorResp> backup = manager.backup(WebdavManager::backupItem());
    // The service request starts on the same network manager while the backup is still running.
    QFuture<NetWorkResp> asked = AppNetwork(network).get(service.url(QStringLiteral("/svc")));
    TestContext::await(backup);
    QCOMPARE(TestContext::await(asked).code, 200);

    m_app->addNote(QStringLiteral("after the backup"), 1);
    QThread *askedOn = nullptr;
    // The restore's confirmation callback records the thread it runs on and always agrees at once.
    const auto ask = [&askedOn](const QString &) {
        askedOn = QThread::currentThread();
        return QtFuture::makeReadyFuture(true);
    };
    // The archive restored is the first, newest entry of the listing, the one the backup just
    // made.
    TestContext::await(manager.restore(TestContext::await(manager.fetch()).first(), ask));
    ticker.stop();
    // The finished-signal connection is removed before the local sets it writes to go out of
    // scope.
    disconnect(watch);

    QCOMPARE(liveNoteIds(), before);
    QCOMPARE(askedOn, QThread::currentThread());
    QVERIFY(ticksWhile.value(int(JobActivity::Upload)) > 0);
    QVERIFY(ticksWhile.value(int(JobActivity::Download)) > 0);
    // Replies from both Apache and the service arrived through the one manager.
    QVERIFY(answeredPorts.contains(QUrl(m_apache.url(Auth::Basic)).port()));
    QVERIFY(answeredPorts.contains(QUrl(service.url(QStringLiteral("/svc"))).port()));
}

void TestWebDav::backup_withWrongPassword_reportsFailureWithTheReason()
{
    fillDiary();
    TestContext::shared().hive().putWebDav(
        WebDavInfo{m_apache.url(Auth::Digest), ApacheWebDav::user(), QStringLiteral("nope"), -1});
    WebdavManager manager(WebDavImpl(TestContext::network()), TestContext::jobs(), TestContext::tables());
    // Login only stores the account and sends nothing, so it succeeds even though the password is
    // wrong.
    QVERIFY(manager.doLogin(TestContext::shared().hive())); // nothing is sent at login
    QSignalSpy reported(&manager, &WebdavManager::reported);
    manager.runBackup();
    QVERIFY(reported.wait(60000));
    const QString message = reported.at(0).at(0).toString();
    QVERIFY2(message.startsWith(QStringLiteral("备份失败：用户名或密码错误")), qPrintable(message));
    // The report does not echo the wrong password.
    QVERIFY(!message.contains(QStringLiteral("nope")));
    QCOMPARE(reported.at(0).at(1).toBool(), false);
    // The failed backup leaves no archive in the temporary folder.
    QVERIFY(QDir(AppPath::getTempDir()).entryList(QStringList{QStringLiteral("*.zip")}, QDir::Files).isEmpty());
}

void TestWebDav::serverStoppedMidway_failsAndKeepsTheLocalDiary_data()
{
    QTest::addColumn<bool>("restore");
    QTest::addRow("backup") << false;
    QTest::addRow("restore") << true;
}

void TestWebDav::serverStoppedMidway_failsAndKeepsTheLocalDiary()
{
    QFETCH(bool, restore);
    fillDiary();
    const WebDavImpl dav = impl(Auth::Basic);
    AssetItem item = WebdavManager::backupItem();
    // For the restore row a real archive is made first, then the diary changes, so a restore that
    // went through would change it back.
    if (restore) { // an archive to restore, made while the server still runs
        WebdavManager manager(dav, TestContext::jobs(), TestContext::tables());
        TestContext::await(manager.backup(item));
        item = TestContext::await(manager.fetch()).first();
        m_app->addNote(QStringLiteral("after the backup"), 1);
    }
    const QList<int64_t> before = liveNoteIds();
    const QByteArray picture = readFile(AppPath::getAssetsDir() + QStringLiteral("image/a.png"));

    // The gate starts closed, so the job waits at the GateInterceptor until Apache has been
    // stopped.
    QSemaphore gate;
    BackupJobRunner::Stages stages;
    if (restore) {
        // In the restore chain the gate comes first, ahead of the download, the unpacking and the
        // restore.
        stages = {
            std::make_shared<GateInterceptor>(&gate), std::make_shared<WebdavDownloadInterceptor>(dav),
            std::make_shared<UnzipInterceptor>(),
            std::make_shared<RestoreInterceptor>(RestoreInterceptor::Source::UnpackedArchive, TestContext::tables())};
    } else {
        // In the backup chain the gate sits after the archive is zipped and just before the
        // upload, so only the transfer meets the stopped server.
        stages = {std::make_shared<BackupInterceptor>(TestContext::tables()), std::make_shared<CopyInterceptor>(),
                  std::make_shared<ZipInterceptor>(), std::make_shared<GateInterceptor>(&gate),
                  std::make_shared<WebdavUploadInterceptor>(dav)};
    }
    QFuture<InterceptorResp> job =
        TestContext::jobs().run(item, stages, restore ? LocalManager::fillRestorePaths : LocalManager::fillBackupPaths);
    // Stopping the server before opening the gate makes the transfer step meet a closed port and
    // end as Unreachable.
    m_apache.stop();
    gate.release();
    QCOMPARE(failureKind([&] { TestContext::await(job); }), WebDavError::Kind::Unreachable);
    QCOMPARE(liveNoteIds(), before);
    QCOMPARE(readFile(AppPath::getAssetsDir() + QStringLiteral("image/a.png")), picture);
    // Neither the zipped archive nor the downloaded file remains after the failure.
    QVERIFY(!QFileInfo::exists(item.backupInfo.backupZipPath));
    QVERIFY(!QFileInfo::exists(item.localPath));
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, which supplies the event loop that
// the network, the servers and the timers need.
QTEST_GUILESS_MAIN(TestWebDav)
#include "tst_webdav.moc"
