/*
 * Writes one key and value as a self-checking frame and reads back the intact frames at the start
 * of a box file. encode lets BinaryWriter write the key and value after a placeholder length, then
 * patches in the length and appends the CRC. scan follows the length prefixes and checks each
 * checksum before decode reads the content, then reports where the intact part ends.
 */
#include "prefs/FrameCodec.h"

#include "base/Errors.h"
#include "prefs/BinaryReader.h"
#include "prefs/BinaryWriter.h"
#include "prefs/BoxFormat.h"

#include <QtEndian>

#include <zlib.h>

#include <limits>

uint32_t FrameCodec::crc32(const char *data, qint64 size)
{
    uLong crc = ::crc32(0L, Z_NULL, 0);
    const auto *bytes = reinterpret_cast<const Bytef *>(data);
    while (size > 0) {
        // zlib's crc32 takes a uInt count, so larger data is fed in chunks with the running value
        // carried over.
        const uInt chunk = static_cast<uInt>(std::min<qint64>(size, std::numeric_limits<uInt>::max()));
        crc = ::crc32(crc, bytes, chunk);
        bytes += chunk;
        size -= chunk;
    }
    return static_cast<uint32_t>(crc);
}

QByteArray FrameCodec::encode(const BoxKey &key, const BoxValue *value, const TypeRegistry &registry)
{
    BinaryWriter w(&registry);
    w.writeUint32(0); // the length, filled in below
    w.writeKey(key);
    if (value)
        w.write(*value);
    // Counts the length field, key and value already written plus the checksum still to come: a
    // 16-byte writer gives a length of 20.
    const qint64 length = w.size() + BoxFormat::kChecksumBytes;
    if (length > std::numeric_limits<uint32_t>::max())
        throw BoxError(QStringLiteral("the value under \"%1\" is too large for a frame").arg(key.toString()));
    w.putUint32At(0, static_cast<uint32_t>(length));
    w.writeUint32(crc32(w.bytes().constData(), w.size()));
    return w.bytes();
}

BoxFrame FrameCodec::decode(const char *frame, qint64 length, const TypeRegistry &registry)
{
    const qint64 contentEnd = length - BoxFormat::kChecksumBytes;
    BinaryReader r(frame, contentEnd, &registry);
    r.readUint32(); // the length, already checked
    BoxFrame f{r.readKey(), std::nullopt, 0, length};
    // Nothing between key and checksum means a deletion, which leaves value empty.
    if (r.remaining() > 0) {
        f.value = r.read();
        if (r.remaining() != 0)
            throw BoxError(
                QStringLiteral("Frame holds %1 bytes after its value. Frame might be corrupted.").arg(r.remaining()));
    }
    return f;
}

FrameCodec::ScanResult FrameCodec::scan(const QByteArray &data, const TypeRegistry &registry)
{
    ScanResult result;
    const qint64 size = data.size();
    qint64 pos = 0;
    while (size - pos >= BoxFormat::kLengthBytes) {
        const char *start = data.constData() + pos;
        const qint64 length = qFromLittleEndian<uint32_t>(start);
        // A length under 8 or past the end of the data marks a damaged or cut-off tail; stopping
        // here leaves validEnd at the end of the last good frame.
        if (length < BoxFormat::kMinFrameLength || length > size - pos)
            break;
        const uint32_t stored = qFromLittleEndian<uint32_t>(start + length - BoxFormat::kChecksumBytes);
        if (stored != crc32(start, length - BoxFormat::kChecksumBytes))
            break;
        BoxFrame f = decode(start, length, registry);
        f.offset = pos;
        result.frames.push_back(std::move(f));
        pos += length;
    }
    result.validEnd = pos;
    return result;
}
