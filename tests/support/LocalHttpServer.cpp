/*
 * Bytes from each connection collect in a per-socket buffer until the full head, and the body its
 * Content-Length declares, have arrived. read() then records the request and picks its answer: the
 * first matching Fault; otherwise forwarding to the upstream when one is set and no reply is
 * registered; otherwise the next registered reply, or 404. forward() relays through a
 * QNetworkAccessManager and reshapes the upstream answer per Misdeed, and answer() writes an
 * HTTP/1.0 response and closes. requestReceived is emitted once per complete request, before it is
 * answered.
 */
#include "LocalHttpServer.h"

#include <memory>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

LocalHttpServer::LocalHttpServer(QObject *parent) : QTcpServer(parent)
{
    // Port 0 lets the system choose a free port; url() reads it back with serverPort().
    listen(QHostAddress::LocalHost, 0);
    connect(this, &QTcpServer::newConnection, this, [this] {
        // One newConnection signal can stand for several sockets, so all pending ones are drained.
        while (QTcpSocket *socket = nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                // Dropping the buffer on disconnect keeps a later socket at the same address from
                // inheriting stale bytes.
                m_buffers.remove(socket);
                socket->deleteLater();
            });
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        }
    });
}

LocalHttpServer::~LocalHttpServer() = default;

void LocalHttpServer::forwardTo(const QString &upstream)
{
    m_upstream = upstream;
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
}

void LocalHttpServer::read(QTcpSocket *socket)
{
    // operator[] creates an empty buffer on a socket's first read.
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    // Until the blank line that ends the head arrives, wait for more readyRead.
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    Request request;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    // Example: with the head ending at 100 and a length of 10, this waits for 114 bytes.
    if (buffer.size() < headEnd + 4 + length)
        return; // the body is still on its way
    request.body = buffer.mid(headEnd + 4, length);
    // Any bytes past the body are discarded.
    buffer.clear();

    const QList<QByteArray> first = lines.first().trimmed().split(' ');
    request.method = first.value(0);
    const QString target = QString::fromUtf8(first.value(1));
    // A target "/a?b=1" gives path "/a" and query b=1.
    const QUrl url(target);
    request.path = url.path();
    request.query = QUrlQuery(url);
    m_requests.append(request);

    // Faults are tried in order. The first one with uses left, a matching method (empty matches
    // any) and a path the pattern finds wins; the pattern is not anchored unless it anchors
    // itself. A times of -1 never reaches 0, so that fault matches forever.
    for (Fault &fault : m_faults) {
        if (fault.times == 0 || (!fault.method.isEmpty() && fault.method != request.method) ||
            !fault.path.match(request.path).hasMatch())
            continue;
        if (fault.times > 0)
            --fault.times;
        Q_EMIT requestReceived();
        if (fault.misdeed == Misdeed::Drop) {
            socket->abort();
            return;
        }
        if (fault.misdeed == Misdeed::Answer) {
            // A silent reply leaves the socket open with no answer.
            if (!fault.reply.silent)
                answer(socket, fault.reply);
            return;
        }
        forward(socket, request, first.value(1), fault.misdeed, fault.reply);
        return;
    }
    // Forwarding happens only when neither the exact target nor the bare path has a registered
    // reply.
    if (!m_upstream.isEmpty() && !m_replies.contains(target) && !m_replies.contains(request.path)) {
        Q_EMIT requestReceived();
        forward(socket, request, first.value(1), Misdeed::AnswerAfter, Reply{0}); // status 0: the upstream answer
        return;
    }
    const Reply reply = nextReply(target, request.path);
    Q_EMIT requestReceived();
    if (reply.silent)
        return;
    answer(socket, reply);
}

void LocalHttpServer::forward(QTcpSocket *socket, const Request &request, const QByteArray &target, Misdeed misdeed,
                              const Reply &instead)
{
    // The raw target, query included, is appended to the upstream base.
    QNetworkRequest out(QUrl(m_upstream + QString::fromUtf8(target)));
    // Redirects come back unfollowed, and no cache or cookie jar alters the exchange.
    out.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    out.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    out.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    out.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // Host and Content-Length follow the new URL and body; connection and encoding headers are
    // left to the network manager.
    for (auto it = request.headers.cbegin(); it != request.headers.cend(); ++it) {
        if (it.key() != "host" && it.key() != "content-length" && it.key() != "connection" &&
            it.key() != "accept-encoding")
            out.setRawHeader(it.key(), it.value());
    }
    QNetworkReply *reply = m_network->sendCustomRequest(out, request.method, request.body);
    // The client may disconnect, and its socket be deleted, before the upstream answers; the
    // QPointer then reads null.
    QPointer<QTcpSocket> to(socket);
    connect(reply, &QNetworkReply::finished, this, [reply, to, misdeed, instead, this] {
        reply->deleteLater();
        if (!to)
            return;
        Reply back{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                   reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray(),
                   reply->readAll(),
                   {}};
        // Status 0 means no HTTP answer arrived at all, which becomes a 502.
        if (back.status == 0)
            back = Reply{502, "Bad Gateway", {}, {}};
        // The length, connection and transfer headers are dropped because answer() writes its own
        // Content-Length and Connection and sends the whole body. Under FreshEtag the upstream
        // ETag is dropped so that only the new one goes out.
        for (const auto &[name, value] : reply->rawHeaderPairs()) {
            const QByteArray lower = name.toLower();
            if (lower == "content-length" || lower == "connection" || lower == "keep-alive" ||
                lower == "transfer-encoding" || (misdeed == Misdeed::FreshEtag && lower == "etag"))
                continue;
            // Content-Type goes into its own field so answer() writes it exactly once.
            if (lower == "content-type")
                back.contentType = value;
            else
                back.headers += name + ": " + value + "\r\n";
        }
        switch (misdeed) {
        case Misdeed::AnswerAfter:
            // A nonzero status in `instead` replaces the upstream answer.
            answer(to, instead.status ? instead : back);
            return;
        case Misdeed::FreshEtag:
            // The counter spans the server's life, giving "fresh-1", then "fresh-2", and so on.
            back.headers += "ETag: \"fresh-" + QByteArray::number(++m_etags) + "\"\r\n";
            answer(to, back);
            return;
        case Misdeed::Truncate:
            // Content-Length still declares the full body: a 10-byte body sends 5 bytes, then
            // closes.
            answer(to, back, back.body.size() / 2);
            return;
        default:
            answer(to, back);
        }
    });
}

void LocalHttpServer::answer(QTcpSocket *socket, const Reply &reply, qsizetype sendBytes)
{
    QByteArray answer = "HTTP/1.0 " + QByteArray::number(reply.status) + ' ' + reply.reason + "\r\n";
    if (!reply.contentType.isEmpty())
        answer += "Content-Type: " + reply.contentType + "\r\n";
    answer += reply.headers;
    answer += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
    // The head goes out now and the body later, by timer, which also closes the socket.
    if (reply.trickleMs > 0) {
        socket->write(answer);
        trickle(socket, reply.body, reply.trickleMs);
        return;
    }
    socket->write(answer + (sendBytes < 0 ? reply.body : reply.body.left(sendBytes)));
    socket->disconnectFromHost();
}

void LocalHttpServer::trickle(QTcpSocket *socket, const QByteArray &body, int intervalMs)
{
    // The timer is a child of the socket, and the socket is the context object, so both stop when
    // the socket is deleted. A shared counter lets the copied, non-mutable lambda advance.
    auto *timer = new QTimer(socket);
    auto sent = std::make_shared<qsizetype>(0);
    connect(timer, &QTimer::timeout, socket, [socket, body, sent, timer] {
        // The tick after the last byte closes the socket: a 3-byte body at 50 ms closes about 200
        // ms after start.
        if (*sent >= body.size()) {
            timer->stop();
            socket->disconnectFromHost();
            return;
        }
        socket->write(body.mid((*sent)++, 1));
    });
    timer->start(intervalMs);
}

LocalHttpServer::Reply LocalHttpServer::nextReply(const QString &target, const QString &path)
{
    // An exact target, query included, wins over the bare path.
    const QString key = m_replies.contains(target) ? target : path;
    const auto it = m_replies.constFind(key);
    // An empty reply list also gives 404, with no Content-Type header.
    if (it == m_replies.constEnd() || it->isEmpty())
        return Reply{404, "Not Found", {}, {}, false};
    // Per-key counting clamps to the last reply: replies [A, B] answer A, B, B, B.
    const int index = m_answered[key]++;
    return it->at(qMin(index, int(it->size()) - 1));
}

void LocalHttpServer::serve(const QString &path, const QByteArray &body, const QByteArray &contentType)
{
    reply(path, {Reply{200, "OK", body, contentType, false}});
}

void LocalHttpServer::reply(const QString &path, const QList<Reply> &replies)
{
    m_replies.insert(path, replies);
    // Registering again restarts the sequence at the first reply.
    m_answered.remove(path);
}

QString LocalHttpServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path);
}

QList<LocalHttpServer::Request> LocalHttpServer::requestsTo(const QString &path) const
{
    QList<Request> found;
    // Paths compare without their query.
    for (const Request &r : m_requests) {
        if (r.path == path)
            found.append(r);
    }
    return found;
}
