#pragma once

#include "prefs/BoxFrame.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

class TypeRegistry;

// Builds and reads the frames of a box file:
//   length (4 bytes LE, the whole frame) | key | value (absent in a deletion) | CRC-32 (4 bytes LE)
// where the CRC-32 is zlib's (the ZIP one) over every byte before it.
class FrameCodec final
{
public:
    // A frame storing `value` under `key`, or a deletion frame when `value` is null.
    // Throws BoxError (key too long, record type without adapter).
    static QByteArray encode(const BoxKey &key, const BoxValue *value, const TypeRegistry &registry);

    struct ScanResult
    {
        std::vector<BoxFrame> frames;
        // End of the last frame taken; less than the data size when the tail is damaged.
        qint64 validEnd = 0;
    };
    // Takes frames from the start while at least 4 bytes remain, the length is at least 8 and fits,
    // and the checksum matches. A taken frame whose content cannot be read throws BoxError
    // (for a key type byte other than 0 or 1: "Unsupported key type. Frame might be corrupted.").
    static ScanResult scan(const QByteArray &data, const TypeRegistry &registry);

    // Reads the key and value of one whole frame whose length and checksum have been checked.
    static BoxFrame decode(const char *frame, qint64 length, const TypeRegistry &registry);

    static uint32_t crc32(const char *data, qint64 size);
};
