#pragma once

#include <QByteArray>
#include <QHash>
#include <QTcpServer>

// A tiny HTTP/1.0 server on 127.0.0.1 for tests: answers GET with the body registered for the
// path, or 404. One request per connection.
class LocalHttpServer final : public QTcpServer
{
    Q_OBJECT
public:
    explicit LocalHttpServer(QObject *parent = nullptr);

    // Serves `body` with `contentType` at `path` ("/cat.png").
    void serve(const QString &path, const QByteArray &body, const QByteArray &contentType);
    // "http://127.0.0.1:PORT" + path.
    QString url(const QString &path) const;
    int requestCount() const { return m_requests; }

private:
    struct Resource
    {
        QByteArray body;
        QByteArray type;
    };
    QHash<QString, Resource> m_resources;
    int m_requests = 0;
};
