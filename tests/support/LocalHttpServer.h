#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QTcpServer>
#include <QUrlQuery>

class QNetworkAccessManager;
class QTcpSocket;

// A tiny HTTP/1.0 server on 127.0.0.1 for tests. It records every request (method, path, query,
// headers, body) and answers with what the test registered for the path (the query aside), or
// 404. One request per connection. Given an upstream server, it forwards what it has no reply for and
// hands the answer back, and then misbehaves on the requests a test names: a quirky server in front
// of a real one.
class LocalHttpServer final : public QTcpServer
{
    Q_OBJECT
public:
    struct Reply
    {
        int status = 200;
        QByteArray reason = "OK";
        QByteArray body = {};
        QByteArray contentType = "application/json";
        // Keeps the connection open and never answers.
        bool silent = false;
        // More header lines, each ending in "\r\n" ("Location: …\r\n", "WWW-Authenticate: …\r\n").
        QByteArray headers = {};
        // When above 0, the body goes out one byte every `trickleMs` milliseconds.
        int trickleMs = 0;
    };

    struct Request
    {
        QByteArray method;
        QString path; // without the query
        QUrlQuery query;
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body = {};

        QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    };

    // How to misbehave on a request that a Fault matches.
    enum class Misdeed {
        Answer,      // answer `reply` without forwarding
        AnswerAfter, // forward (the upstream server does the work), then answer `reply` instead
        Drop,        // close the connection without an answer
        Truncate,    // forward, then send the upstream answer with half of its body and close
        FreshEtag,   // forward, and give the answer an ETag never sent before
    };
    struct Fault
    {
        QByteArray method; // empty: any method
        QRegularExpression path;
        Misdeed misdeed = Misdeed::Answer;
        Reply reply = {};
        int times = -1; // how many matching requests it takes; -1: all of them
    };

    explicit LocalHttpServer(QObject *parent = nullptr);
    ~LocalHttpServer() override;

    // Forwards every request without a registered reply to `upstream` ("http://127.0.0.1:PORT"): the
    // same method, path, query, headers (but Host) and body.
    void forwardTo(const QString &upstream);
    void addFault(const Fault &fault) { m_faults.append(fault); }
    void clearFaults() { m_faults.clear(); }

    // Serves `body` with `contentType` at `path` ("/cat.png").
    void serve(const QString &path, const QByteArray &body, const QByteArray &contentType);
    // Answers the requests to `path` with `replies` in turn; the last one answers every later request.
    void reply(const QString &path, const QList<Reply> &replies);
    // A JSON reply: HTTP 200 with `body`.
    static Reply json(const QByteArray &body) { return Reply{200, "OK", body, "application/json", false}; }
    // "http://127.0.0.1:PORT" + path.
    QString url(const QString &path) const;
    int requestCount() const { return int(m_requests.size()); }
    const QList<Request> &requests() const { return m_requests; }
    // The requests to `path`, in the order they came.
    QList<Request> requestsTo(const QString &path) const;

Q_SIGNALS:
    void requestReceived();

private:
    void read(QTcpSocket *socket);
    void trickle(QTcpSocket *socket, const QByteArray &body, int intervalMs);
    Reply nextReply(const QString &target, const QString &path);
    // The answer of the upstream server to `request`, sent to `socket` through `misdeed` (`instead`
    // for AnswerAfter; with status 0 the upstream answer itself).
    void forward(QTcpSocket *socket, const Request &request, const QByteArray &target, Misdeed misdeed,
                 const Reply &instead);
    // Sends `reply` and closes; with `sendBytes` at 0 or more, only that much of the body it declares.
    void answer(QTcpSocket *socket, const Reply &reply, qsizetype sendBytes = -1);

    QHash<QString, QList<Reply>> m_replies;
    QHash<QString, int> m_answered;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<Request> m_requests;
    QString m_upstream;
    QNetworkAccessManager *m_network = nullptr;
    QList<Fault> m_faults;
    int m_etags = 0;
};
