#pragma once

#include <cstdint>

// Byte values of the box file format. Every multi-byte integer is little-endian.
namespace BoxFormat {

// Key type bytes.
constexpr uint8_t kKeyIndex = 0; // then a 4-byte unsigned integer
constexpr uint8_t kKeyText = 1;  // then one byte n and n bytes of UTF-8
constexpr int kMaxTextKeyBytes = 255;

// Value type bytes. 5 to 12 (lists, maps, box references) and 16 to 18 (dates, big numbers)
// belong to the format but are never written by this application.
constexpr uint8_t kNull = 0;
constexpr uint8_t kInt = 1;         // 8 bytes: the integer as a 64-bit IEEE number
constexpr uint8_t kDouble = 2;      // 8 bytes: a 64-bit IEEE number
constexpr uint8_t kBool = 3;        // 1 byte
constexpr uint8_t kText = 4;        // 4-byte byte count, then UTF-8
constexpr uint8_t kRecordBase = 32; // a record of registered type id t is written as t + 32
constexpr int kMaxTypeId = 223;

// A frame: length (4, counting the whole frame), key, value (absent in a deletion), CRC-32 (4).
constexpr int kLengthBytes = 4;
constexpr int kChecksumBytes = 4;
constexpr int kMinFrameLength = kLengthBytes + kChecksumBytes;

} // namespace BoxFormat
