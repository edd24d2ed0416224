#pragma once

#include "prefs/BoxKey.h"
#include "prefs/BoxValue.h"

#include <QByteArray>

#include <cstdint>

class TypeRegistry;

// Builds the bytes of keys and values in the box format; records go through the adapters of the
// registry. Errors (a key too long, a record type without adapter) throw BoxError.
class BinaryWriter final
{
public:
    explicit BinaryWriter(const TypeRegistry *registry = nullptr) : m_registry(registry) {}

    void writeByte(uint8_t b) { m_bytes.append(static_cast<char>(b)); }
    void writeUint32(uint32_t v);
    void writeDouble(double v);
    void writeBytes(const QByteArray &bytes) { m_bytes.append(bytes); }
    void putUint32At(qsizetype position, uint32_t v);

    void writeKey(const BoxKey &key);
    // The value's type byte and payload.
    void write(const BoxValue &value);

    qsizetype size() const { return m_bytes.size(); }
    const QByteArray &bytes() const { return m_bytes; }

private:
    const TypeRegistry *m_registry;
    QByteArray m_bytes;
};
