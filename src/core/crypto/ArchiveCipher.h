#pragma once

#include "base/Errors.h"
#include "base/Secret.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// A passphrase that did not open an encrypted file, or an encrypted file that is damaged.
class CipherError : public OrvalenError
{
public:
    enum class Kind {
        WrongPassphrase, // the key check did not open: another passphrase (or a damaged header)
        NoPassphrase,    // the file is encrypted and no key or passphrase was given
        Damaged,         // the file is cut short or a chunk fails its check
        NotEncrypted,    // the file does not start with the encrypted header
        FileIo,          // reading or writing a file failed
    };
    CipherError(Kind kind, const QString &message) : OrvalenError(message), m_kind(kind) {}
    void raise() const override { throw *this; }
    CipherError *clone() const override { return new CipherError(*this); }
    QString userText() const override;
    Kind kind() const { return m_kind; }
    // The encryption failure `e` is, or carries as a future's continuation hands failures on.
    static std::optional<CipherError> carriedBy(const std::exception &e);

private:
    Kind m_kind;
};

// The key an encrypted archive or synced item is sealed with: derived from the passphrase with
// Argon2id and a salt, both kept with it so a file says how to derive its key again.
struct CipherKey
{
    QByteArray salt;      // kSaltBytes
    quint64 opsLimit = 0; // Argon2id passes
    quint64 memLimit = 0; // Argon2id memory in bytes
    Secret key;           // kKeyBytes, empty when not derived

    bool isUsable() const { return key.bytes().size() == kKeyBytes && salt.size() == kSaltBytes; }

    static constexpr int kSaltBytes = 16;
    static constexpr int kKeyBytes = 32;

    // A new key for `passphrase` with a fresh random salt and the current limits. Slow on purpose
    // (about a second and 256 MB with the default limits): never on the UI thread.
    static CipherKey create(const Secret &passphrase);
    // The key `passphrase` gives with the salt and limits of `like` (for example read from a file).
    static CipherKey derive(const Secret &passphrase, const QByteArray &salt, quint64 opsLimit, quint64 memLimit);
    // Serialises salt and limits and the key itself, for the sealed store; and back.
    QByteArray toSealable() const;
    static CipherKey fromSealable(const QByteArray &bytes);

    // The limits new keys are derived with (libsodium's "moderate" ones); tests set the smallest.
    static void setLimitsForTesting(quint64 opsLimit, quint64 memLimit);
};

// Files encrypted as a stream: a header naming the format, the Argon2id salt and limits, then
// XChaCha20-Poly1305 secretstream chunks of at most 64 KiB each, the last one marked final. Memory
// stays flat whatever the size; a file cut short or changed anywhere is refused. See
// docs/ENCRYPTION.md for the layout.
class ArchiveCipher final
{
public:
    using Progress = std::function<void(qint64 done, qint64 total)>;
    // Called between chunks; true stops the work (the output is removed).
    using Canceled = std::function<bool()>;

    // The salt and limits of an encrypted file's header (no key yet); throws CipherError.
    static CipherKey readHeader(const QString &path);
    // Whether the file starts with the encrypted header.
    static bool isEncrypted(const QString &path);
    static bool isEncrypted(const QByteArray &firstBytes);

    // Writes `in` encrypted with `key` to `out` (created for its owner only, replaced if there).
    static void encryptFile(const QString &in, const QString &out, const CipherKey &key, const Progress &progress = {},
                            const Canceled &canceled = {});
    // Writes the plain content of the encrypted `in` to `out`. A wrong key fails with
    // WrongPassphrase before `out` is created; any damage fails with Damaged and removes `out`.
    static void decryptFile(const QString &in, const QString &out, const CipherKey &key, const Progress &progress = {},
                            const Canceled &canceled = {});

    // The same for small items held in memory (a synced note, a picture).
    static QByteArray encrypt(const QByteArray &plain, const CipherKey &key);
    static QByteArray decrypt(const QByteArray &sealed, const CipherKey &key);

    static constexpr int kChunkBytes = 64 * 1024;
};
