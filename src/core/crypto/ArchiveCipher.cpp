/*
 * Encrypts and decrypts backup archives with a passphrase-derived key, either as files or in
 * memory. A sealed file holds a fixed header (magic, Argon2id limits, salt), then a secretstream
 * header, then length-prefixed messages. The first message is a key check bound to the fixed
 * header; the content follows in chunks, the last tagged final. All entries run through
 * encryptStream or decryptStream, which throw CipherError with a kind separating wrong passphrase,
 * damage, plain input and I/O.
 */
#include "crypto/ArchiveCipher.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>
#include <QUnhandledException>
#include <QtEndian>

#include <sodium.h>

#include <atomic>

namespace {

// "ORVENC" + format version 1 + a line feed, so a text viewer shows what the file is.
const QByteArray kMagic("ORVENC1\n");
constexpr int kFixedHeader = 8 + 8 + 8 + CipherKey::kSaltBytes; // magic, ops, mem, salt
constexpr int kStreamHeader = crypto_secretstream_xchacha20poly1305_HEADERBYTES;
constexpr int kABytes = crypto_secretstream_xchacha20poly1305_ABYTES;
// The first message of every stream: opening it proves the key before any content is written.
const QByteArray kCheck("orvalen key check");

// Limits given to new keys by create(); setLimitsForTesting replaces them.
std::atomic<quint64> g_opsLimit{crypto_pwhash_OPSLIMIT_MODERATE};
std::atomic<quint64> g_memLimit{crypto_pwhash_MEMLIMIT_MODERATE};

void ensureSodium()
{
    // Every entry point calls this first; sodium_init may be called repeatedly.
    if (sodium_init() < 0)
        throw CipherError(CipherError::Kind::FileIo, QStringLiteral("libsodium cannot be initialised"));
}

QByteArray fixedHeader(const CipherKey &key)
{
    // Layout: 8 magic bytes, then the ops limit and memory limit as 8-byte little-endian integers,
    // then the salt.
    QByteArray h = kMagic;
    char n[8];
    qToLittleEndian<quint64>(key.opsLimit, n);
    h.append(n, 8);
    qToLittleEndian<quint64>(key.memLimit, n);
    h.append(n, 8);
    h.append(key.salt);
    return h;
}

CipherKey parseFixedHeader(const QByteArray &h)
{
    // A short or unmarked buffer counts as not encrypted rather than damaged, so plain archives
    // can be told apart.
    if (h.size() < kFixedHeader || !h.startsWith(kMagic))
        throw CipherError(CipherError::Kind::NotEncrypted, QStringLiteral("not an encrypted file"));
    CipherKey k;
    k.opsLimit = qFromLittleEndian<quint64>(h.constData() + 8);
    k.memLimit = qFromLittleEndian<quint64>(h.constData() + 16);
    k.salt = h.mid(24, CipherKey::kSaltBytes);
    // A header asking for more work than we ever write is damage (or a file made to exhaust the
    // memory of whoever opens it), not a key to derive.
    if (k.opsLimit < crypto_pwhash_OPSLIMIT_MIN || k.opsLimit > crypto_pwhash_OPSLIMIT_SENSITIVE ||
        k.memLimit < crypto_pwhash_MEMLIMIT_MIN || k.memLimit > crypto_pwhash_MEMLIMIT_MODERATE)
        throw CipherError(CipherError::Kind::Damaged, QStringLiteral("the header's key limits are out of range"));
    return k;
}

void readExactly(QIODevice &in, char *to, qint64 n, const char *what)
{
    // A short read means the input was cut off, so it counts as damage, not an I/O error.
    if (in.read(to, n) != n)
        throw CipherError(CipherError::Kind::Damaged,
                          QStringLiteral("the file ends inside %1").arg(QLatin1String(what)));
}

void writeAll(QIODevice &out, const char *data, qint64 n)
{
    if (out.write(data, n) != n)
        throw CipherError(CipherError::Kind::FileIo, QStringLiteral("cannot write: %1").arg(out.errorString()));
}

void encryptStream(QIODevice &in, QIODevice &out, const CipherKey &key, qint64 total,
                   const ArchiveCipher::Progress &progress, const ArchiveCipher::Canceled &canceled)
{
    ensureSodium();
    if (!key.isUsable())
        throw CipherError(CipherError::Kind::WrongPassphrase, QStringLiteral("no key"));
    // Kept, because these bytes also serve as the key check's associated data.
    const QByteArray fixed = fixedHeader(key);
    crypto_secretstream_xchacha20poly1305_state st;
    unsigned char header[kStreamHeader];
    // init_push picks a fresh random stream header, so equal inputs under one key seal
    // differently.
    crypto_secretstream_xchacha20poly1305_init_push(
        &st, header, reinterpret_cast<const unsigned char *>(key.key.bytes().constData()));
    writeAll(out, fixed.constData(), fixed.size());
    writeAll(out, reinterpret_cast<const char *>(header), kStreamHeader);

    // Room for the 4-byte length prefix plus a full chunk's ciphertext (plaintext plus kABytes),
    // so push sends both in one write.
    QByteArray cipher(ArchiveCipher::kChunkBytes + kABytes + 4, Qt::Uninitialized);
    // One sealed message: its length (4 bytes, little endian), then the message.
    auto push = [&](const QByteArray &plain, unsigned char tag, const QByteArray &ad) {
        unsigned long long len = 0;
        crypto_secretstream_xchacha20poly1305_push(
            &st, reinterpret_cast<unsigned char *>(cipher.data() + 4), &len,
            reinterpret_cast<const unsigned char *>(plain.constData()), static_cast<unsigned long long>(plain.size()),
            reinterpret_cast<const unsigned char *>(ad.constData()), static_cast<unsigned long long>(ad.size()), tag);
        // The prefix counts ciphertext only and is filled in after the push, because len is known
        // only then.
        qToLittleEndian<quint32>(static_cast<quint32>(len), cipher.data());
        writeAll(out, cipher.constData(), static_cast<qint64>(len) + 4);
    };
    // The key check authenticates the header too, so changed limits or salt are found at once.
    push(kCheck, crypto_secretstream_xchacha20poly1305_TAG_MESSAGE, fixed);

    qint64 done = 0;
    // One chunk is read ahead, so the loop knows whether the current chunk is the last one to tag
    // final.
    QByteArray next = in.read(ArchiveCipher::kChunkBytes);
    for (;;) {
        if (canceled && canceled())
            throw CipherError(CipherError::Kind::FileIo, QStringLiteral("cancelled"));
        const QByteArray current = next;
        // A short chunk means end of input, so no further read is made. With exactly two full
        // chunks, a third read comes back empty and the second chunk carries the final tag. Empty
        // input seals one empty final message.
        next = current.size() < ArchiveCipher::kChunkBytes ? QByteArray() : in.read(ArchiveCipher::kChunkBytes);
        // Only file inputs are checked, since a QBuffer is no QFileDevice; unchecked, a read error
        // would pass as end of input.
        if (auto *file = qobject_cast<QFileDevice *>(&in); file && file->error() != QFileDevice::NoError)
            throw CipherError(CipherError::Kind::FileIo, QStringLiteral("cannot read: %1").arg(in.errorString()));
        const bool last = next.isEmpty();
        push(current,
             last ? crypto_secretstream_xchacha20poly1305_TAG_FINAL : crypto_secretstream_xchacha20poly1305_TAG_MESSAGE,
             {});
        // Progress counts plaintext bytes against the caller's total, the input size.
        done += current.size();
        if (progress)
            progress(done, total);
        if (last)
            break;
    }
    // The stream state holds key material, so it is wiped after a completed run.
    sodium_memzero(&st, sizeof st);
}

void decryptStream(QIODevice &in, QIODevice *out, const CipherKey &key, qint64 total,
                   const ArchiveCipher::Progress &progress, const ArchiveCipher::Canceled &canceled,
                   const std::function<void()> &keyChecked)
{
    ensureSodium();
    // The magic test comes first, so a short plain file reports not encrypted; only a marked file
    // that is too short counts as damaged.
    const QByteArray fixed = in.read(kFixedHeader);
    if (!fixed.startsWith(kMagic))
        throw CipherError(CipherError::Kind::NotEncrypted, QStringLiteral("not an encrypted file"));
    if (fixed.size() < kFixedHeader)
        throw CipherError(CipherError::Kind::Damaged, QStringLiteral("the file ends inside the header"));
    // Called for its range checks only; the caller's key is used. An altered salt or limits make
    // the key check fail, since these bytes are its associated data.
    parseFixedHeader(fixed);
    if (!key.isUsable())
        throw CipherError(CipherError::Kind::WrongPassphrase, QStringLiteral("no key"));
    unsigned char header[kStreamHeader];
    readExactly(in, reinterpret_cast<char *>(header), kStreamHeader, "the header");
    crypto_secretstream_xchacha20poly1305_state st;
    if (crypto_secretstream_xchacha20poly1305_init_pull(
            &st, header, reinterpret_cast<const unsigned char *>(key.key.bytes().constData())) != 0)
        throw CipherError(CipherError::Kind::Damaged, QStringLiteral("the stream header is damaged"));

    // The length check in pull caps a message at a chunk plus kABytes, so its plaintext always
    // fits this chunk-sized buffer.
    QByteArray cipher(ArchiveCipher::kChunkBytes + kABytes, Qt::Uninitialized);
    QByteArray plain(ArchiveCipher::kChunkBytes, Qt::Uninitialized);
    // Reads and opens one message; false when it does not open with this key.
    auto pull = [&](unsigned char *tag, unsigned long long *plainLen, const QByteArray &ad) {
        char lenBytes[4];
        readExactly(in, lenBytes, 4, "a chunk's length");
        const quint32 len = qFromLittleEndian<quint32>(lenBytes);
        // Below kABytes a message cannot hold its authentication bytes; above the buffer it cannot
        // come from encryptStream.
        if (len < static_cast<quint32>(kABytes) || len > static_cast<quint32>(cipher.size()))
            throw CipherError(CipherError::Kind::Damaged, QStringLiteral("a chunk's length is out of range"));
        readExactly(in, cipher.data(), len, "a chunk");
        return crypto_secretstream_xchacha20poly1305_pull(&st, reinterpret_cast<unsigned char *>(plain.data()),
                                                          plainLen, tag,
                                                          reinterpret_cast<const unsigned char *>(cipher.constData()),
                                                          len, reinterpret_cast<const unsigned char *>(ad.constData()),
                                                          static_cast<unsigned long long>(ad.size())) == 0;
    };
    unsigned char tag = 0;
    unsigned long long n = 0;
    // Failing to open and opening to other text both count as a wrong passphrase.
    if (!pull(&tag, &n, fixed) || QByteArray(plain.constData(), static_cast<qsizetype>(n)) != kCheck)
        throw CipherError(CipherError::Kind::WrongPassphrase, QStringLiteral("the key check does not open"));
    // The caller opens its output here, so a wrong passphrase leaves nothing created.
    if (keyChecked)
        keyChecked();
    // Progress here counts sealed bytes consumed against the input's size.
    qint64 done = in.pos();
    for (;;) {
        if (canceled && canceled())
            throw CipherError(CipherError::Kind::FileIo, QStringLiteral("cancelled"));
        // Input ending before a final tag throws from readExactly, so a truncated stream is
        // damage, never a short result.
        if (!pull(&tag, &n, {}))
            throw CipherError(CipherError::Kind::Damaged, QStringLiteral("a chunk fails its check"));
        if (out)
            writeAll(*out, plain.constData(), static_cast<qint64>(n));
        done = in.pos();
        if (progress)
            progress(done, total);
        if (tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL)
            break;
    }
    // Bytes after the final message are refused, so nothing can be appended unnoticed.
    if (!in.atEnd())
        throw CipherError(CipherError::Kind::Damaged, QStringLiteral("bytes follow the final chunk"));
    sodium_memzero(&st, sizeof st);
    // The plaintext scratch buffer is wiped as well; the output keeps its own copy.
    sodium_memzero(plain.data(), static_cast<size_t>(plain.size()));
}

} // namespace

QString CipherError::userText() const
{
    // Each kind maps to one fixed sentence; only FileIo falls through to the base wording with the
    // message.
    switch (m_kind) {
    case Kind::WrongPassphrase:
        return QStringLiteral("加密密码不正确");
    case Kind::NoPassphrase:
        return QStringLiteral("这个备份已加密，需要加密密码");
    case Kind::Damaged:
        return QStringLiteral("加密的文件已损坏或不完整");
    case Kind::NotEncrypted:
        return QStringLiteral("这个文件没有加密");
    case Kind::FileIo:
        break;
    }
    return QStringLiteral("加密文件读写失败：") + message();
}

// Finds a CipherError thrown directly or handed on inside a QUnhandledException; any other
// exception gives none.
std::optional<CipherError> CipherError::carriedBy(const std::exception &e)
{
    if (const auto *cipher = dynamic_cast<const CipherError *>(&e))
        return *cipher;
    const auto *wrapped = dynamic_cast<const QUnhandledException *>(&e);
    if (wrapped && wrapped->exception()) {
        try {
            std::rethrow_exception(wrapped->exception());
        } catch (const CipherError &cipher) {
            return cipher;
        } catch (...) {
        }
    }
    return std::nullopt;
}

CipherKey CipherKey::derive(const Secret &passphrase, const QByteArray &salt, quint64 opsLimit, quint64 memLimit)
{
    ensureSodium();
    if (salt.size() != kSaltBytes)
        throw CipherError(CipherError::Kind::Damaged, QStringLiteral("the salt has the wrong size"));
    CipherKey k;
    k.salt = salt;
    k.opsLimit = opsLimit;
    k.memLimit = memLimit;
    // Zero-filled, wiped on failure, and otherwise moved into a Secret, so no loose copy remains.
    QByteArray key(kKeyBytes, '\0');
    if (crypto_pwhash(reinterpret_cast<unsigned char *>(key.data()), kKeyBytes, passphrase.bytes().constData(),
                      static_cast<unsigned long long>(passphrase.bytes().size()),
                      reinterpret_cast<const unsigned char *>(salt.constData()), opsLimit,
                      static_cast<size_t>(memLimit), crypto_pwhash_ALG_ARGON2ID13) != 0) {
        Secret::wipe(key);
        throw CipherError(CipherError::Kind::FileIo, QStringLiteral("not enough memory to derive the key"));
    }
    k.key = Secret::fromBytes(std::move(key));
    return k;
}

CipherKey CipherKey::create(const Secret &passphrase)
{
    ensureSodium();
    QByteArray salt(kSaltBytes, '\0');
    // Each created key gets a fresh random salt, so one passphrase yields different keys.
    randombytes_buf(salt.data(), kSaltBytes);
    return derive(passphrase, salt, g_opsLimit.load(), g_memLimit.load());
}

QByteArray CipherKey::toSealable() const
{
    // The fixed header followed by the raw key, kFixedHeader plus kKeyBytes bytes, as fromSealable
    // reads it back.
    QByteArray b = fixedHeader(*this);
    b.append(key.bytes());
    return b;
}

CipherKey CipherKey::fromSealable(const QByteArray &bytes)
{
    // Only the exact size is accepted; the header part passes the same range checks as a file's
    // header.
    if (bytes.size() != kFixedHeader + kKeyBytes)
        throw CipherError(CipherError::Kind::Damaged, QStringLiteral("the stored key has the wrong size"));
    CipherKey k = parseFixedHeader(bytes.left(kFixedHeader));
    k.key = Secret::fromBytes(bytes.mid(kFixedHeader));
    return k;
}

void CipherKey::setLimitsForTesting(quint64 opsLimit, quint64 memLimit)
{
    // Zero for either limit restores the moderate default.
    g_opsLimit = opsLimit ? opsLimit : crypto_pwhash_OPSLIMIT_MODERATE;
    g_memLimit = memLimit ? memLimit : crypto_pwhash_MEMLIMIT_MODERATE;
}

CipherKey ArchiveCipher::readHeader(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw CipherError(CipherError::Kind::FileIo, QStringLiteral("cannot read %1: %2").arg(path, f.errorString()));
    // Only the fixed header is read; the returned key has salt and limits but no key bytes, which
    // the caller derives.
    return parseFixedHeader(f.read(kFixedHeader));
}

bool ArchiveCipher::isEncrypted(const QByteArray &firstBytes)
{
    return firstBytes.startsWith(kMagic);
}

bool ArchiveCipher::isEncrypted(const QString &path)
{
    if (path.isEmpty())
        return false;
    QFile f(path);
    // An unreadable file counts as not encrypted.
    return f.open(QIODevice::ReadOnly) && isEncrypted(f.read(kMagic.size()));
}

void ArchiveCipher::encryptFile(const QString &in, const QString &out, const CipherKey &key, const Progress &progress,
                                const Canceled &canceled)
{
    QFile src(in);
    if (!src.open(QIODevice::ReadOnly))
        throw CipherError(CipherError::Kind::FileIo, QStringLiteral("cannot read %1: %2").arg(in, src.errorString()));
    // QSaveFile replaces the target only on commit, so a failure or cancel leaves any existing
    // file untouched.
    QSaveFile dst(out);
    if (!dst.open(QIODevice::WriteOnly))
        throw CipherError(CipherError::Kind::FileIo, QStringLiteral("cannot write %1: %2").arg(out, dst.errorString()));
    dst.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    encryptStream(src, dst, key, src.size(), progress, canceled);
    if (!dst.commit())
        throw CipherError(CipherError::Kind::FileIo, QStringLiteral("cannot write %1: %2").arg(out, dst.errorString()));
}

void ArchiveCipher::decryptFile(const QString &in, const QString &out, const CipherKey &key, const Progress &progress,
                                const Canceled &canceled)
{
    QFile src(in);
    if (!src.open(QIODevice::ReadOnly))
        throw CipherError(CipherError::Kind::FileIo, QStringLiteral("cannot read %1: %2").arg(in, src.errorString()));
    // Nothing is created before the key check opens.
    QSaveFile dst(out);
    decryptStream(src, &dst, key, src.size(), progress, canceled, [&] {
        if (!dst.open(QIODevice::WriteOnly))
            throw CipherError(CipherError::Kind::FileIo,
                              QStringLiteral("cannot write %1: %2").arg(out, dst.errorString()));
        dst.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    });
    // Commit comes only after the whole stream has verified, so a damaged tail never replaces the
    // target.
    if (!dst.commit())
        throw CipherError(CipherError::Kind::FileIo, QStringLiteral("cannot write %1: %2").arg(out, dst.errorString()));
}

QByteArray ArchiveCipher::encrypt(const QByteArray &plain, const CipherKey &key)
{
    // QBuffer needs a non-const QByteArray, so the input is copied first.
    QByteArray source = plain;
    QBuffer in(&source);
    in.open(QIODevice::ReadOnly);
    QByteArray sealed;
    QBuffer out(&sealed);
    out.open(QIODevice::WriteOnly);
    encryptStream(in, out, key, plain.size(), {}, {});
    return sealed;
}

QByteArray ArchiveCipher::decrypt(const QByteArray &sealed, const CipherKey &key)
{
    QByteArray source = sealed;
    QBuffer in(&source);
    in.open(QIODevice::ReadOnly);
    QByteArray plain;
    QBuffer out(&plain);
    // The output buffer opens only after the key check, as in decryptFile.
    decryptStream(in, &out, key, sealed.size(), {}, {}, [&] { out.open(QIODevice::WriteOnly); });
    return plain;
}
