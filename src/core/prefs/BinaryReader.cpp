/*
 * Decodes the box format from a byte range with a cursor m_pos that only moves forward. Each
 * primitive read first calls need, so a short or bad count throws BoxError before any memory is
 * touched. read dispatches on a type byte: fixed kinds are decoded in place, while bytes at or
 * above kRecordBase name a record type whose registry adapter reads the payload back through this
 * same reader, using readText and readInteger. Multi-byte numbers are little-endian, and integers
 * arrive as float64.
 */
#include "prefs/BinaryReader.h"

#include "base/Errors.h"
#include "prefs/BoxFormat.h"
#include "prefs/TypeRegistry.h"

#include <QtEndian>

#include <cmath>
#include <cstring>

void BinaryReader::need(qsizetype count) const
{
    // Comparing against remaining() rather than adding count to m_pos avoids overflow, and the
    // sign check stops readBytes from building a negative-sized array.
    if (count < 0 || count > remaining())
        throw BoxError(QStringLiteral("Not enough bytes in frame. Frame might be corrupted."));
}

uint8_t BinaryReader::readByte()
{
    need(1);
    return static_cast<uint8_t>(m_data[m_pos++]);
}

uint32_t BinaryReader::readUint32()
{
    need(4);
    // qFromLittleEndian reads unaligned bytes, so frames need no alignment.
    const uint32_t v = qFromLittleEndian<uint32_t>(m_data + m_pos);
    m_pos += 4;
    return v;
}

double BinaryReader::readDouble()
{
    need(8);
    const uint64_t bits = qFromLittleEndian<uint64_t>(m_data + m_pos);
    m_pos += 8;
    double v;
    // memcpy moves the raw bits into the double without breaking aliasing rules.
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

QByteArray BinaryReader::readBytes(qsizetype count)
{
    need(count);
    QByteArray bytes(m_data + m_pos, count);
    m_pos += count;
    return bytes;
}

BoxKey BinaryReader::readKey()
{
    switch (readByte()) {
    case BoxFormat::kKeyIndex:
        return BoxKey::index(readUint32());
    case BoxFormat::kKeyText: {
        // The length is a single byte, so a text key holds at most 255 UTF-8 bytes.
        const int n = readByte();
        return BoxKey(QString::fromUtf8(readBytes(n)));
    }
    default:
        throw BoxError(QStringLiteral("Unsupported key type. Frame might be corrupted."));
    }
}

BoxValue BinaryReader::read()
{
    const uint8_t type = readByte();
    switch (type) {
    case BoxFormat::kNull:
        return BoxValue::null();
    case BoxFormat::kInt: {
        // Integers are stored as float64, matching BinaryWriter::write.
        const double d = readDouble();
        // The range check keeps the conversion defined; 2^63 itself is out of range.
        if (!std::isfinite(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
            throw BoxError(QStringLiteral("Integer value out of range. Frame might be corrupted."));
        // trunc drops any fraction, so 3.7 reads as 3 and -2.5 as -2.
        return BoxValue::integer(static_cast<int64_t>(std::trunc(d)));
    }
    case BoxFormat::kDouble:
        return BoxValue::number(readDouble());
    case BoxFormat::kBool:
        return BoxValue::boolean(readByte() != 0);
    case BoxFormat::kText: {
        const uint32_t n = readUint32();
        need(static_cast<qsizetype>(n));
        return BoxValue::text(QString::fromUtf8(readBytes(static_cast<qsizetype>(n))));
    }
    default:
        break;
    }
    // For example, a type byte of kRecordBase + 3 looks up adapter id 3.
    if (type >= BoxFormat::kRecordBase) {
        const int id = type - BoxFormat::kRecordBase;
        // Without a registry, every record type byte throws here.
        const TypeAdapter *adapter = m_registry ? m_registry->findById(id) : nullptr;
        if (!adapter)
            throw BoxError(QStringLiteral("Cannot read, unknown record type id %1. Frame might be corrupted.").arg(id));
        // The adapter consumes its payload from this reader, so m_pos ends after the record.
        return BoxValue::recordFromAny(adapter->readAny(*this));
    }
    throw BoxError(QStringLiteral("Unsupported value type %1. Frame might be corrupted.").arg(type));
}

// The field name only feeds the error message, and a null value also throws.
QString BinaryReader::readText(const char *field)
{
    const BoxValue v = read();
    if (v.kind() != BoxValue::Kind::Text)
        throw TypeError(QStringLiteral("%1 must be a text, got %2").arg(QLatin1String(field), v.describe()));
    return v.toText();
}

int64_t BinaryReader::readInteger(const char *field)
{
    const BoxValue v = read();
    if (v.kind() != BoxValue::Kind::Integer)
        throw TypeError(QStringLiteral("%1 must be an integer, got %2").arg(QLatin1String(field), v.describe()));
    return v.toInt();
}
