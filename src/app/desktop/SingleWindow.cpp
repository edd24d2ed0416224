/*
 * Keeps one window per user and diary. A second start computes the same local socket path from the
 * user id and the documents folder, sends one raise line and waits for one answer line. The
 * running window's Listener answers and brings the window to the front. The socket lives in the
 * user's private runtime folder when there is one, else in the temporary folder, and the asking
 * side refuses a socket file the user does not own. A raise that arrives before setWindow is kept
 * pending and carried out once the window is given.
 */
#include "desktop/SingleWindow.h"

#include "desktop/DesktopLog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QWidget>

#include <unistd.h>

namespace SingleWindow {

namespace {

const QByteArray kRaise = "raise\n";
const QByteArray kDone = "ok\n";
// A request or an answer is one short line; anything longer is not ours.
constexpr qint64 kMaxLine = 64;

bool isOwnedByUser(const QFileInfo &info)
{
    return info.exists() && info.ownerId() == ::getuid();
}

// The user's runtime folder when it is theirs alone, else the temporary folder.
QString socketFolder()
{
    const QFileInfo runtime(qEnvironmentVariable("XDG_RUNTIME_DIR"));
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // The runtime folder counts only when it is a directory owned by this user with no group or
    // other permission bits. An unset XDG_RUNTIME_DIR gives an empty path and the temporary
    // folder.
    if (!runtime.filePath().isEmpty() && runtime.isDir() && isOwnedByUser(runtime) && !(runtime.permissions() & others))
        return runtime.absoluteFilePath();
    return QDir::tempPath();
}

} // namespace

QString socketPath(const QString &documentsDir)
{
    const QFileInfo docs(documentsDir);
    // The canonical path is used when it resolves, so links to one folder share a socket. A folder
    // that does not exist yet falls back to its absolute path.
    const QString canonical = docs.canonicalFilePath().isEmpty() ? docs.absoluteFilePath() : docs.canonicalFilePath();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArray::number(qulonglong(::getuid())));
    // A zero byte separates the user id from the path, so the two fields cannot run together.
    hash.addData(QByteArrayView("\0", 1));
    hash.addData(canonical.toUtf8());
    // The name keeps 32 hex digits, the first 128 bits of the SHA-256.
    return QDir(socketFolder())
        .filePath(QStringLiteral("orvalen-%1.sock").arg(QString::fromLatin1(hash.result().toHex().left(32))));
}

bool askToRaise(const QString &path)
{
    // The window takes the diary's locks just before it starts to listen: give it a moment.
    for (int attempt = 0; attempt < 20 && !QFileInfo::exists(path); ++attempt)
        QThread::msleep(100);
    // After at most 20 waits of 100 ms, about two seconds, a socket that is still absent fails
    // this check and nothing is sent.
    if (!isOwnedByUser(QFileInfo(path)))
        return false;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(3000))
        return false;
    socket.write(kRaise);
    if (!socket.waitForBytesWritten(3000))
        return false;
    // The window answers from its event loop, which may still be loading its first screen.
    while (!socket.canReadLine() && socket.bytesAvailable() < kMaxLine) {
        if (!socket.waitForReadyRead(10000))
            return false;
    }
    // readLine takes at most 64 bytes here, and only an exact "ok\n" counts as success.
    return socket.readLine(kMaxLine + 1) == kDone;
}

Listener::Listener(const QString &path, QObject *parent) : QObject(parent), m_server(new QLocalServer(this))
{
    // UserAccessOption restricts the socket to this user.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &Listener::serve);
    // A leftover socket file is removed first, otherwise listen would fail on the path. A failure
    // is only logged, and the window runs anyway.
    QLocalServer::removeServer(path);
    if (!m_server->listen(path))
        qCWarning(lcDesktop).noquote() << "a second start cannot reach this window:" << m_server->errorString();
}

Listener::~Listener()
{
    m_server->close(); // removes the socket file
}

void Listener::setWindow(QWidget *window)
{
    m_window = window;
    if (m_pending)
        bringToFront();
}

void Listener::serve()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // A partial line waits for more data, but 64 bytes without a newline aborts the
            // connection.
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() >= kMaxLine)
                    socket->abort();
                return;
            }
            // Any other line gets no answer before the disconnect, so the asker's readLine never
            // matches.
            if (socket->readLine(kMaxLine + 1) == kRaise) {
                qCInfo(lcDesktop) << "raise received";
                // m_pending is set before the window is checked, so a raise that arrives during
                // startup is replayed by setWindow.
                m_pending = true;
                if (m_window)
                    bringToFront();
                socket->write(kDone);
            }
            socket->disconnectFromServer();
        });
    }
}

void Listener::bringToFront()
{
    m_pending = false;
    // Clearing the minimized bit and adding the active bit restores a minimized window before it
    // is shown, raised and activated.
    m_window->setWindowState((m_window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

} // namespace SingleWindow
