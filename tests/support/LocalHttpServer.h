#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QTcpServer>
#include <QUrlQuery>

class QTcpSocket;

// A tiny HTTP/1.0 server on 127.0.0.1 for tests. It records every request (method, path, query,
// headers, body) and answers with what the test registered for the path (the query aside), or
// 404. One request per connection.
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

    explicit LocalHttpServer(QObject *parent = nullptr);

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

    QHash<QString, QList<Reply>> m_replies;
    QHash<QString, int> m_answered;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<Request> m_requests;
};
