#include "LocalHttpServer.h"

#include <QTcpSocket>

LocalHttpServer::LocalHttpServer(QObject *parent) : QTcpServer(parent)
{
    listen(QHostAddress::LocalHost, 0);
    connect(this, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                const QByteArray request = socket->peek(8192);
                if (!request.contains("\r\n\r\n"))
                    return;
                socket->readAll();
                ++m_requests;
                const QList<QByteArray> parts = request.split(' ');
                const QString path = parts.size() > 1 ? QString::fromUtf8(parts.at(1)) : QString();
                const auto it = m_resources.constFind(path);
                QByteArray answer;
                if (it == m_resources.constEnd()) {
                    answer = "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
                } else {
                    answer = "HTTP/1.0 200 OK\r\nContent-Type: " + it->type +
                             "\r\nContent-Length: " + QByteArray::number(it->body.size()) +
                             "\r\nConnection: close\r\n\r\n" + it->body;
                }
                socket->write(answer);
                socket->disconnectFromHost();
            });
        }
    });
}

void LocalHttpServer::serve(const QString &path, const QByteArray &body, const QByteArray &contentType)
{
    m_resources.insert(path, {body, contentType});
}

QString LocalHttpServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path);
}
