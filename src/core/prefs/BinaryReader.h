#pragma once

#include "prefs/BoxKey.h"
#include "prefs/BoxValue.h"

#include <QByteArray>

#include <cstdint>

class TypeRegistry;

// Reads keys and values of the box format from a byte range; records go through the adapters of
// the registry. Malformed bytes throw BoxError.
class BinaryReader final
{
public:
    BinaryReader(const char *data, qsizetype size, const TypeRegistry *registry = nullptr)
        : m_data(data), m_size(size), m_registry(registry)
    {
    }

    qsizetype position() const { return m_pos; }
    qsizetype remaining() const { return m_size - m_pos; }

    uint8_t readByte();
    uint32_t readUint32();
    double readDouble();
    QByteArray readBytes(qsizetype count);

    // Throws BoxError "Unsupported key type. Frame might be corrupted." for a type byte other than 0 or 1.
    BoxKey readKey();
    // A type byte and its payload.
    BoxValue read();
    // A value that a record's adapter needs as a text / an integer. A value of another kind throws
    // TypeError naming `field` ("UserInfo.userId must be an integer, got …").
    QString readText(const char *field);
    int64_t readInteger(const char *field);

private:
    void need(qsizetype count) const;

    const char *m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
    const TypeRegistry *m_registry;
};
