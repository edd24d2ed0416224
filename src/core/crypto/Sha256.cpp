#include "crypto/Sha256.h"

#include <sodium.h>

QByteArray Sha256::hash(QByteArrayView bytes)
{
    QByteArray out(crypto_hash_sha256_BYTES, Qt::Uninitialized);
    // Hashing needs none of what sodium_init() prepares (random numbers, CPU features for the ciphers).
    crypto_hash_sha256(reinterpret_cast<unsigned char *>(out.data()),
                       reinterpret_cast<const unsigned char *>(bytes.data()),
                       static_cast<unsigned long long>(bytes.size()));
    return out;
}

QByteArray Sha256::hex(QByteArrayView bytes)
{
    return hash(bytes).toHex();
}
