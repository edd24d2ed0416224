#include "crypto/Sha256.h"

#include <openssl/evp.h>

#include <stdexcept>

QByteArray Sha256::hash(QByteArrayView bytes)
{
    // OpenSSL's digest uses the processor's SHA instructions where there are some: several times
    // faster than a portable one on the diary's texts, which every sync and import hashes.
    QByteArray out(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), size_t(bytes.size()), reinterpret_cast<unsigned char *>(out.data()), &size,
                   EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    out.truncate(int(size));
    return out;
}

QByteArray Sha256::hex(QByteArrayView bytes)
{
    return hash(bytes).toHex();
}
