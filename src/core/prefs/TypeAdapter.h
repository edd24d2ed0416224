#pragma once

#include <QString>

#include <any>
#include <typeindex>

class BinaryReader;
class BinaryWriter;

// Stores records of one C++ type under a fixed type id (0 to 223; written as id + 32): writes the
// record's values one after another in a fixed order and reads them back in the same order.
class TypeAdapter
{
public:
    virtual ~TypeAdapter() = default;

    virtual int typeId() const = 0;
    virtual std::type_index valueType() const = 0;
    virtual std::any readAny(BinaryReader &reader) const = 0;
    virtual void writeAny(BinaryWriter &writer, const std::any &value) const = 0;
};

// The typed side of an adapter: subclasses implement read() and write() for T.
template <class T> class TypeAdapterFor : public TypeAdapter
{
public:
    std::type_index valueType() const final { return typeid(T); }
    std::any readAny(BinaryReader &reader) const final { return std::any(read(reader)); }
    void writeAny(BinaryWriter &writer, const std::any &value) const final
    {
        write(writer, std::any_cast<const T &>(value));
    }

    virtual T read(BinaryReader &reader) const = 0;
    virtual void write(BinaryWriter &writer, const T &value) const = 0;
};
