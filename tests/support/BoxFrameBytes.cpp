/*
 * Builds box frames byte by byte for tests: helpers encode little-endian integers and doubles and
 * kind-tagged keys and values, and frame() wraps a key and value in a length prefix and a trailing
 * CRC-32.
 */
#include "BoxFrameBytes.h"

#include <QtEndian>

#include <cstring>
#include <zlib.h>

namespace BoxFrameBytes {

QByteArray le32(uint32_t v)
{
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}

QByteArray leDouble(double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    char b[8];
    qToLittleEndian(bits, b);
    return QByteArray(b, 8);
}

QByteArray textKey(const QByteArray &k)
{
    // A single length byte follows the kind byte, which is why a key can be at most 255 bytes.
    return QByteArray(1, '\x01') + char(k.size()) + k;
}

QByteArray textValue(const QByteArray &t)
{
    return QByteArray(1, '\x04') + le32(t.size()) + t;
}

QByteArray intValue(int64_t v)
{
    return QByteArray(1, '\x01') + leDouble(double(v));
}

QByteArray frame(const QByteArray &keyBytes, const QByteArray &valueBytes)
{
    // The length counts itself, the key, the value and the CRC: a 3-byte key with a 9-byte value
    // gives 4 + 3 + 9 + 4 = 20.
    QByteArray f = le32(4 + keyBytes.size() + valueBytes.size() + 4) + keyBytes + valueBytes;
    // The CRC covers the length, key and value bytes, but not itself.
    const uint32_t crc = ::crc32(0, reinterpret_cast<const Bytef *>(f.constData()), f.size());
    return f + le32(crc);
}

} // namespace BoxFrameBytes
