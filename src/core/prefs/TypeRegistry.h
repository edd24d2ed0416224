#pragma once

#include "prefs/TypeAdapter.h"

#include <memory>
#include <typeindex>
#include <vector>

// The record adapters known to the boxes, found by type id when reading and by C++ type when writing.
class TypeRegistry final
{
public:
    TypeRegistry() = default;
    Q_DISABLE_COPY_MOVE(TypeRegistry)

    // Throws BoxError for an id outside 0..223 or an id or type that is already registered.
    void registerAdapter(std::unique_ptr<TypeAdapter> adapter);
    const TypeAdapter *findById(int typeId) const;
    const TypeAdapter *findByType(std::type_index type) const;
    void clear() { m_adapters.clear(); }

private:
    std::vector<std::unique_ptr<TypeAdapter>> m_adapters;
};
