/*
 * Seals short secrets with libsodium's secretbox under a random key kept in its own file, readable
 * by the user only. protect loads the key, creating it on first use, and returns the marker
 * followed by base64 of nonce, MAC and ciphertext. reveal undoes this and returns text that
 * isProtected rejects as it is. It turns damage, a missing key or a failed check into a warning
 * and empty text instead of an exception. Each loaded copy of the key is zeroed right after use.
 */
#include "prefs/PasswordProtector.h"

#include "base/Errors.h"

#include <QDebug>
#include <QFile>

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString errnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// Reads the whole (small) file behind `fd` into `out`; false on a read error.
bool readAllFd(int fd, QByteArray *out)
{
    char buf[256];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        out->append(buf, n);
        if (out->size() > 4096)
            return true; // far longer than any key; the size check refuses it
    }
}

bool writeAllFd(int fd, const char *data, size_t size)
{
    // Loops because write may take only part of the buffer or be interrupted; a zero return counts
    // as failure so the loop cannot spin.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

PasswordProtector::PasswordProtector(QString keyFilePath) : m_keyPath(std::move(keyFilePath))
{
    // sodium_init returns 1 when already initialised, so several protectors can be made; only a
    // negative result is an error.
    if (sodium_init() < 0)
        throw BoxError(QStringLiteral("libsodium cannot be initialised"));
}

QByteArray PasswordProtector::loadKey(bool create, QString *reason) const
{
    const QByteArray native = QFile::encodeName(m_keyPath);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        // Only a missing file may lead to a new key; callers that must not create one, such as
        // reveal, get the errno text in reason and an empty result.
        if (err == ENOENT && create)
            return createKey(reason);
        *reason = errnoText(err);
        return {};
    }
    struct stat st;
    if (::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0) {
        // Someone widened the permissions: narrow them again.
        qWarning().noquote() << "Password key file permissions:" << m_keyPath << "made readable by the user only";
        ::fchmod(fd, 0600);
    }
    QByteArray key;
    const bool ok = readAllFd(fd, &key);
    ::close(fd);
    if (!ok) {
        *reason = QStringLiteral("the key file cannot be read");
        return {};
    }
    // A key must be exactly 32 bytes; a file that is cut short, or one over the 4096-byte read
    // cap, fails here.
    if (key.size() != static_cast<qsizetype>(crypto_secretbox_KEYBYTES)) {
        *reason =
            QStringLiteral("the key file has %1 bytes instead of %2").arg(key.size()).arg(crypto_secretbox_KEYBYTES);
        sodium_memzero(key.data(), static_cast<size_t>(key.size()));
        return {};
    }
    return key;
}

QByteArray PasswordProtector::createKey(QString *reason) const
{
    // Uninitialized is enough because keygen fills every byte.
    QByteArray key(static_cast<qsizetype>(crypto_secretbox_KEYBYTES), Qt::Uninitialized);
    crypto_secretbox_keygen(reinterpret_cast<unsigned char *>(key.data()));

    // Written completely under a temporary name and then linked in place, so the key file is never
    // seen half-written and an existing key is never replaced.
    const QByteArray finalName = QFile::encodeName(m_keyPath);
    // A leftover temporary from an interrupted attempt is removed first, so the exclusive create
    // below can succeed.
    const QByteArray tmpName = finalName + ".tmp";
    ::unlink(tmpName.constData());
    const int fd = ::open(tmpName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        *reason = errnoText(errno);
        return {};
    }
    // fsync makes the key durable before it becomes visible under the final name; errno is saved
    // before close can change it.
    const bool written = writeAllFd(fd, key.constData(), static_cast<size_t>(key.size())) && ::fsync(fd) == 0;
    const int writeErr = errno;
    ::close(fd);
    if (!written) {
        ::unlink(tmpName.constData());
        *reason = errnoText(writeErr);
        return {};
    }
    // link fails with EEXIST instead of overwriting, and the temporary name is removed whatever
    // the outcome.
    const int rc = ::link(tmpName.constData(), finalName.constData());
    const int linkErr = errno;
    ::unlink(tmpName.constData());
    if (rc != 0) {
        sodium_memzero(key.data(), static_cast<size_t>(key.size()));
        // Another process or call created the key between the open and the link; the fresh key is
        // dropped and that one is read, without creating again.
        if (linkErr == EEXIST)
            return loadKey(false, reason); // made meanwhile: use that one
        *reason = errnoText(linkErr);
        return {};
    }
    qInfo().noquote() << "Password key file created:" << m_keyPath;
    return key;
}

QString PasswordProtector::protect(const QString &password) const
{
    QString reason;
    QByteArray key = loadKey(true, &reason);
    if (key.isEmpty())
        throw BoxError(QStringLiteral("Cannot use the password key file %1: %2").arg(m_keyPath, reason));

    const QByteArray plain = password.toUtf8();
    // Layout: 24-byte nonce, 16-byte MAC, then ciphertext as long as the text; an 8-byte password
    // gives 48 bytes, which is 64 base64 characters.
    QByteArray sealed(static_cast<qsizetype>(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + plain.size(),
                      Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(sealed.data());
    // A random nonce per call, so sealing the same password twice gives different texts.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(
        nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char *>(plain.constData()),
        static_cast<unsigned long long>(plain.size()), nonce, reinterpret_cast<const unsigned char *>(key.constData()));
    sodium_memzero(key.data(), static_cast<size_t>(key.size()));
    return marker() + QString::fromLatin1(sealed.toBase64());
}

QString PasswordProtector::reveal(const QString &stored) const
{
    if (!isProtected(stored))
        return stored; // written as plain text
    const auto decoded =
        QByteArray::fromBase64Encoding(stored.mid(marker().size()).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const qsizetype overhead = static_cast<qsizetype>(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES);
    // Bad base64 aborts decoding; fewer than 40 bytes cannot hold nonce and MAC.
    if (!decoded || decoded.decoded.size() < overhead) {
        qWarning().noquote() << "WebDAV password unreadable:"
                             << "the stored text is damaged; read as empty";
        return QString();
    }
    QString reason;
    QByteArray key = loadKey(false, &reason);
    if (key.isEmpty()) {
        qWarning().noquote() << "WebDAV password unreadable:"
                             << QStringLiteral("key file %1: %2; read as empty").arg(m_keyPath, reason);
        return QString();
    }
    const QByteArray &sealed = decoded.decoded;
    const auto *nonce = reinterpret_cast<const unsigned char *>(sealed.constData());
    // The plaintext length is the sealed size minus the 40-byte overhead; for example, 48 gives 8.
    QByteArray plain(sealed.size() - overhead, Qt::Uninitialized);
    // The ciphertext passed starts after the nonce and still carries the MAC; a nonzero result
    // means the text was altered or sealed under another key.
    const int rc = crypto_secretbox_open_easy(
        reinterpret_cast<unsigned char *>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
        static_cast<unsigned long long>(sealed.size() - static_cast<qsizetype>(crypto_secretbox_NONCEBYTES)), nonce,
        reinterpret_cast<const unsigned char *>(key.constData()));
    sodium_memzero(key.data(), static_cast<size_t>(key.size()));
    if (rc != 0) {
        qWarning().noquote()
            << "WebDAV password unreadable:"
            << QStringLiteral("it does not open with the key in %1 (key file replaced?); read as empty").arg(m_keyPath);
        return QString();
    }
    const QString password = QString::fromUtf8(plain);
    // fromUtf8 made its own copy, so the decrypted bytes can be zeroed.
    sodium_memzero(plain.data(), static_cast<size_t>(plain.size()));
    return password;
}
