#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A real WebDAV server for tests: Apache (`apache2 -f CONF -DFOREGROUND`, modules dav, dav_fs,
// auth_basic, auth_digest) on a free 127.0.0.1 port, with one location behind Basic and one
// behind Digest authentication. Its configuration, lock, pid, password files and the served
// folders live in a temporary folder that goes away with the object.
class ApacheWebDav final
{
public:
    enum class Auth { Basic, Digest };

    ApacheWebDav();
    ~ApacheWebDav();
    Q_DISABLE_COPY_MOVE(ApacheWebDav)

    // Whether the Apache binary and its modules are installed.
    static bool isInstalled();
    // Starts the server and waits until it accepts connections; false with errorText() otherwise.
    bool start();
    // Stops the server (the port refuses connections afterwards).
    void stop();
    bool isRunning() const;
    QString errorText() const { return m_error; }

    static QString user() { return QStringLiteral("diarist"); }
    static QString password() { return QStringLiteral("s3cret 密码"); }
    int port() const { return m_port; }
    // Gives the user `newPassword` on both locations; the running server reads it with the next
    // request (the password changed on the server after a login).
    void changePassword(const QString &newPassword) const;
    // "http://127.0.0.1:PORT/basic/dav" (or ".../digest/dav"), without a trailing "/".
    QString url(Auth auth) const;
    // The folder on disk that url(auth) serves.
    QString storagePath(Auth auth) const;

    // Puts a file (its folders created) below the served folder of `auth`, owned so the server can
    // change it, with `modified` as its time when valid.
    void plantFile(Auth auth, const QString &relativePath, const QByteArray &bytes,
                   const QDateTime &modified = QDateTime()) const;
    void plantFolder(Auth auth, const QString &relativePath) const;
    // Every request the server has answered, in order: "METHOD PATH STATUS" (the path decoded, without
    // the query). Written as each request ends, so it can be counted between two steps of a test.
    QStringList accessLog() const;

private:
    void writeConfig();
    void handOver(const QString &path) const;

    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
    QString m_error;
};
