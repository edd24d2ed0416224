/*
 * Runs a throwaway Apache WebDAV server for tests out of the object's temporary folder. start
 * checks the binary and modules, then on each attempt picks a free port and has writeConfig lay
 * out folders, password files and apache.conf. It then launches apache2 in the foreground and
 * polls the port until a connection succeeds. Served paths made by writeConfig, plantFolder and
 * plantFile are handed to www-data when running as root, because the configuration then makes
 * Apache switch to that user. changePassword rewrites both password files in place, and stop or
 * the destructor ends the process.
 */
#include "ApacheWebDav.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace {

const QString kApache = QStringLiteral("/usr/sbin/apache2");
const QString kModules = QStringLiteral("/usr/lib/apache2/modules");
// isInstalled checks exactly these files, and writeConfig builds one LoadModule line from each
// pair: module name first, file name second.
const char *const kModuleFiles[][2] = {
    {"mpm_event_module", "mod_mpm_event.so"},     {"authn_core_module", "mod_authn_core.so"},
    {"authn_file_module", "mod_authn_file.so"},   {"authz_core_module", "mod_authz_core.so"},
    {"authz_user_module", "mod_authz_user.so"},   {"auth_basic_module", "mod_auth_basic.so"},
    {"auth_digest_module", "mod_auth_digest.so"}, {"dav_module", "mod_dav.so"},
    {"dav_fs_module", "mod_dav_fs.so"},
};
const QString kBasicRealm = QStringLiteral("orvalen basic");
const QString kDigestRealm = QStringLiteral("orvalen digest");

// Listening on port 0 lets the system pick an unused port, and the probe closes when this returns
// so Apache can bind it next. start retries with a new port when Apache does not come up.
int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // True only when the whole buffer was written; an empty buffer still leaves an existing empty
    // file.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Apache refuses to serve as root and switches to www-data: what it serves must be that user's.
bool runsAsRoot()
{
    return ::geteuid() == 0;
}

} // namespace

ApacheWebDav::ApacheWebDav()
{
    // Merged channels let start report both stdout and stderr of a failed launch with one readAll.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

ApacheWebDav::~ApacheWebDav()
{
    // The server is stopped in the body, before the members, the temporary folder among them, are
    // destroyed.
    stop();
}

bool ApacheWebDav::isInstalled()
{
    if (!QFile::exists(kApache))
        return false;
    for (const auto &module : kModuleFiles) {
        if (!QFile::exists(kModules + QLatin1Char('/') + QLatin1String(module[1])))
            return false;
    }
    return true;
}

QString ApacheWebDav::url(Auth auth) const
{
    return QStringLiteral("http://127.0.0.1:%1/%2/dav")
        .arg(m_port)
        .arg(auth == Auth::Basic ? QStringLiteral("basic") : QStringLiteral("digest"));
}

QString ApacheWebDav::storagePath(Auth auth) const
{
    return m_dir.filePath(auth == Auth::Basic ? QStringLiteral("www/basic/dav") : QStringLiteral("www/digest/dav"));
}

void ApacheWebDav::handOver(const QString &path) const
{
    if (!runsAsRoot())
        return;
    if (const passwd *pw = ::getpwnam("www-data")) {
        if (::chown(QFile::encodeName(path).constData(), pw->pw_uid, pw->pw_gid) != 0)
            qWarning("cannot hand %s to www-data", qPrintable(path));
    }
}

void ApacheWebDav::plantFolder(Auth auth, const QString &relativePath) const
{
    QString path = storagePath(auth);
    // Each level is made with mkdir rather than mkpath so that every created folder, not only the
    // last, is handed over; "a//b/" makes a, then a/b. A folder that already exists makes mkdir
    // fail quietly and is handed over again.
    for (const QString &segment : relativePath.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + segment;
        QDir().mkdir(path);
        handOver(path);
    }
}

void ApacheWebDav::plantFile(Auth auth, const QString &relativePath, const QByteArray &bytes,
                             const QDateTime &modified) const
{
    // Only a slash after the first character plants parents: "x/y/z.txt" gives slash 3 and plants
    // "x/y", while a name without a slash goes straight into the served folder.
    const int slash = relativePath.lastIndexOf(QLatin1Char('/'));
    if (slash > 0)
        plantFolder(auth, relativePath.left(slash));
    const QString path = storagePath(auth) + QLatin1Char('/') + relativePath;
    writeFile(path, bytes);
    handOver(path);
    // The time is set after writing, since writing the content moves the modification time to now.
    if (modified.isValid()) {
        QFile f(path);
        if (f.open(QIODevice::ReadWrite))
            f.setFileTime(modified, QFileDevice::FileModificationTime);
    }
}

void ApacheWebDav::writeConfig()
{
    const QString root = m_dir.path();
    for (const QString &folder : {QStringLiteral("www"), QStringLiteral("www/basic"), QStringLiteral("www/digest"),
                                  QStringLiteral("www/basic/dav"), QStringLiteral("www/digest/dav"),
                                  QStringLiteral("lock"), QStringLiteral("run")}) {
        QDir().mkpath(m_dir.filePath(folder));
        handOver(m_dir.filePath(folder));
    }
    // Opens the root to group and others as rwxr-xr-x so the www-data user can reach the served
    // folders below it.
    QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                    QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                    QFileDevice::ExeOther);

    // Every start resets both password files to the default password().
    changePassword(password());

    QString conf;
    for (const auto &module : kModuleFiles)
        conf +=
            QStringLiteral("LoadModule %1 %2/%3\n").arg(QLatin1String(module[0]), kModules, QLatin1String(module[1]));
    if (runsAsRoot())
        conf += QStringLiteral("User www-data\nGroup www-data\n");
    // arg replaces only numbered markers, so the LogFormat fields pass through untouched: %1
    // becomes the folder, %2 the port, %3 and %4 the two realms. The logged method, path and
    // status are the lines accessLog returns.
    conf += QStringLiteral(R"(ServerName 127.0.0.1
Listen 127.0.0.1:%2
DefaultRuntimeDir "%1/run"
PidFile "%1/run/apache.pid"
Mutex file:%1/run default
ErrorLog "%1/error.log"
LogLevel warn
LogFormat "%m %U %>s" requests
CustomLog "%1/access.log" requests
DocumentRoot "%1/www"
DavLockDB "%1/lock/DavLock"
StartServers 1
Timeout 30
<Directory "%1/www">
    Require all granted
    AllowOverride None
    Options None
</Directory>
<Location "/basic/dav">
    Dav On
    AuthType Basic
    AuthName "%3"
    AuthBasicProvider file
    AuthUserFile "%1/htpasswd"
    Require valid-user
</Location>
<Location "/digest/dav">
    Dav On
    AuthType Digest
    AuthName "%4"
    AuthDigestProvider file
    AuthUserFile "%1/htdigest"
    Require valid-user
</Location>
)")
                .arg(root)
                .arg(m_port)
                .arg(kBasicRealm, kDigestRealm);
    writeFile(m_dir.filePath(QStringLiteral("apache.conf")), conf.toUtf8());
}

QStringList ApacheWebDav::accessLog() const
{
    QFile log(m_dir.filePath(QStringLiteral("access.log")));
    // A log that is absent or unreadable, as before the first request, yields an empty list.
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void ApacheWebDav::changePassword(const QString &newPassword) const
{
    const QByteArray userName = user().toUtf8();
    const QByteArray pass = newPassword.toUtf8();
    // The password files that htpasswd (SHA-1) and htdigest would write.
    writeFile(m_dir.filePath(QStringLiteral("htpasswd")),
              userName + ":{SHA}" + QCryptographicHash::hash(pass, QCryptographicHash::Sha1).toBase64() + "\n");
    // The digest realm must equal the AuthName of the Digest location, since it is part of both
    // the stored line and the MD5 input user:realm:password.
    const QByteArray realm = kDigestRealm.toUtf8();
    writeFile(m_dir.filePath(QStringLiteral("htdigest")),
              userName + ':' + realm + ':' +
                  QCryptographicHash::hash(userName + ':' + realm + ':' + pass, QCryptographicHash::Md5).toHex() +
                  "\n");
}

bool ApacheWebDav::start()
{
    if (!isInstalled()) {
        m_error = QStringLiteral("apache2 or its dav/auth modules are not installed");
        return false;
    }
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    // Up to three tries, each with a fresh port and a rewritten config; a process that fails to
    // launch at all returns at once without another try.
    for (int attempt = 0; attempt < 3; ++attempt) {
        m_port = freePort();
        writeConfig();
        m_process.start(kApache, {QStringLiteral("-f"), m_dir.filePath(QStringLiteral("apache.conf")),
                                  QStringLiteral("-DFOREGROUND")});
        if (!m_process.waitForStarted()) {
            m_error = m_process.errorString();
            return false;
        }
        QDeadlineTimer deadline(20000);
        // Polls until a connection succeeds, the 20-second deadline passes or Apache exits,
        // waiting up to 500 ms per connect and 50 ms between rounds.
        while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, quint16(m_port));
            if (probe.waitForConnected(500))
                return true;
            QThread::msleep(50);
        }
        m_process.kill();
        m_process.waitForFinished();
        // m_error keeps the merged output and error.log of the last failed attempt; if the log
        // cannot be opened, its part is empty.
        QFile log(m_dir.filePath(QStringLiteral("error.log")));
        log.open(QIODevice::ReadOnly);
        m_error = QStringLiteral("apache2 did not start: %1 %2")
                      .arg(QString::fromLocal8Bit(m_process.readAll()), QString::fromLocal8Bit(log.readAll()));
    }
    return false;
}

bool ApacheWebDav::isRunning() const
{
    return m_process.state() == QProcess::Running;
}

void ApacheWebDav::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // terminate comes first, and a server still alive after ten seconds is killed.
    m_process.terminate();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished();
    }
}
