#pragma once

#include <QByteArray>

#include <cstdint>

// Box file frames built by hand, independently of FrameCodec: length, key, value, CRC-32,
// little-endian throughout.
namespace BoxFrameBytes {

QByteArray le32(uint32_t v);
QByteArray leDouble(double d);
// Key kind 1: a text key of at most 255 bytes.
QByteArray textKey(const QByteArray &k);
// Type byte 4: a text value.
QByteArray textValue(const QByteArray &t);
// Type byte 1: an integer, stored as a double.
QByteArray intValue(int64_t v);
// A whole frame around the key and value bytes.
QByteArray frame(const QByteArray &keyBytes, const QByteArray &valueBytes);

} // namespace BoxFrameBytes
