/*
 * Hashes and checks the app lock password with libsodium's password hashing, initialising the
 * library before each use.
 */
#include "crypto/AppLock.h"

#include "base/Errors.h"

#include <sodium.h>

QString AppLock::hashOf(const Secret &password)
{
    if (sodium_init() < 0)
        throw OrvalenError(QStringLiteral("libsodium cannot be initialised"));
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.bytes().constData(), static_cast<unsigned long long>(password.bytes().size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw OrvalenError(QStringLiteral("not enough memory to hash the app lock's password"));
    // The output is NUL-terminated ASCII holding the algorithm, limits, salt and hash, so Latin-1
    // carries it over unchanged.
    return QString::fromLatin1(out);
}

bool AppLock::matches(const QString &hash, const Secret &password)
{
    // A library that fails to start counts as a mismatch, not an error.
    if (hash.isEmpty() || sodium_init() < 0)
        return false;
    const QByteArray stored = hash.toLatin1();
    return crypto_pwhash_str_verify(stored.constData(), password.bytes().constData(),
                                    static_cast<unsigned long long>(password.bytes().size())) == 0;
}
