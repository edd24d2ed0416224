/*
 * Stores, in place of a key, what lets a typed passphrase be tested: the key's salt and Argon2id
 * limits, plus a fixed probe text encrypted with that key. keyFor derives a key from the stored
 * salt and limits and accepts it only when the sealed probe decrypts back to the same text.
 * toBytes and fromBytes carry the fields behind a format number.
 */
#include "crypto/PassphraseCheck.h"

#include <QDataStream>
#include <QIODevice>

namespace {

// Compared byte for byte after decryption, so changing it makes every check already stored refuse
// all passphrases.
const QByteArray kProbe = QByteArrayLiteral("orvalen passphrase check 1");
constexpr quint32 kFormat = 1;

} // namespace

PassphraseCheck PassphraseCheck::of(const CipherKey &key)
{
    return PassphraseCheck{key.salt, key.opsLimit, key.memLimit, ArchiveCipher::encrypt(kProbe, key)};
}

std::optional<CipherKey> PassphraseCheck::keyFor(const Secret &passphrase) const
{
    CipherKey key = CipherKey::derive(passphrase, salt, opsLimit, memLimit);
    // Any CipherError from decrypt counts as a passphrase that does not match; other exceptions
    // pass on to the caller.
    try {
        if (ArchiveCipher::decrypt(sealed, key) == kProbe)
            return key;
    } catch (const CipherError &) {
    }
    return std::nullopt;
}

QByteArray PassphraseCheck::toBytes() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << kFormat << salt << opsLimit << memLimit << sealed;
    return bytes;
}

std::optional<PassphraseCheck> PassphraseCheck::fromBytes(const QByteArray &bytes)
{
    QDataStream in(bytes);
    quint32 format = 0;
    PassphraseCheck check;
    in >> format >> check.salt >> check.opsLimit >> check.memLimit >> check.sealed;
    // A stream that runs short, another format number, a salt that is not kSaltBytes long or an
    // empty sealed probe all give nothing; the limits are taken as read.
    if (in.status() != QDataStream::Ok || format != kFormat || check.salt.size() != CipherKey::kSaltBytes ||
        check.sealed.isEmpty())
        return std::nullopt;
    return check;
}
