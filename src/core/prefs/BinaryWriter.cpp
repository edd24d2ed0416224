/*
 * Appends the box format to m_bytes, mirroring BinaryReader. Numbers are little-endian and
 * integers are kept as float64. A text key has one length byte, a text value a 32-bit length, and
 * a record is the byte kRecordBase plus its adapter's typeId followed by the adapter's own
 * payload. putUint32At overwrites four bytes that were already written, for a value known only
 * later.
 */
#include "prefs/BinaryWriter.h"

#include "base/Errors.h"
#include "prefs/BoxFormat.h"
#include "prefs/TypeRegistry.h"

#include <QtEndian>

#include <cstring>

void BinaryWriter::writeUint32(uint32_t v)
{
    char b[4];
    qToLittleEndian<uint32_t>(v, b);
    m_bytes.append(b, 4);
}

void BinaryWriter::putUint32At(qsizetype position, uint32_t v)
{
    // The slot must lie wholly inside bytes already written, and this is asserted only in debug
    // builds.
    Q_ASSERT(position >= 0 && position + 4 <= m_bytes.size());
    qToLittleEndian<uint32_t>(v, m_bytes.data() + position);
}

void BinaryWriter::writeDouble(double v)
{
    uint64_t bits;
    static_assert(sizeof bits == sizeof v);
    std::memcpy(&bits, &v, sizeof bits);
    char b[8];
    qToLittleEndian<uint64_t>(bits, b);
    m_bytes.append(b, 8);
}

void BinaryWriter::writeKey(const BoxKey &key)
{
    if (key.isIndex()) {
        writeByte(BoxFormat::kKeyIndex);
        writeUint32(key.index());
        return;
    }
    const QByteArray utf8 = key.text().toUtf8();
    // The limit counts UTF-8 bytes, not characters, and the message shows only the first 40
    // characters of the key.
    if (utf8.size() > BoxFormat::kMaxTextKeyBytes)
        throw BoxError(QStringLiteral("the key \"%1\" is longer than %2 bytes")
                           .arg(key.text().left(40))
                           .arg(BoxFormat::kMaxTextKeyBytes));
    writeByte(BoxFormat::kKeyText);
    // This is the length byte that readKey reads back before the key's bytes.
    writeByte(static_cast<uint8_t>(utf8.size()));
    m_bytes.append(utf8);
}

void BinaryWriter::write(const BoxValue &value)
{
    switch (value.kind()) {
    case BoxValue::Kind::Null:
        writeByte(BoxFormat::kNull);
        return;
    case BoxValue::Kind::Integer:
        writeByte(BoxFormat::kInt);
        // A double holds integers exactly only up to 2^53, so a larger value such as 2^53 + 1 is
        // written as 2^53.
        writeDouble(static_cast<double>(value.toInt())); // the format keeps integers as float64
        return;
    case BoxValue::Kind::Double:
        writeByte(BoxFormat::kDouble);
        writeDouble(value.toDouble());
        return;
    case BoxValue::Kind::Bool:
        writeByte(BoxFormat::kBool);
        writeByte(value.toBool() ? 1 : 0);
        return;
    case BoxValue::Kind::Text: {
        const QByteArray utf8 = value.toText().toUtf8();
        writeByte(BoxFormat::kText);
        // The length counts UTF-8 bytes; BinaryReader::read checks it against the bytes left.
        writeUint32(static_cast<uint32_t>(utf8.size()));
        m_bytes.append(utf8);
        return;
    }
    case BoxValue::Kind::Record: {
        const std::any &record = *value.recordAny();
        // Records are matched by their std::any type, and without a registry every record throws.
        const TypeAdapter *adapter = m_registry ? m_registry->findByType(record.type()) : nullptr;
        if (!adapter)
            throw BoxError(QStringLiteral("no adapter is registered for records of type %1")
                               .arg(BoxValue::typeName(record.type())));
        // The reader subtracts kRecordBase again to find the adapter by id.
        writeByte(static_cast<uint8_t>(adapter->typeId() + BoxFormat::kRecordBase));
        adapter->writeAny(*this, record);
        return;
    }
    }
}
