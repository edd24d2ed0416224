/*
 * Keeps the record adapters in one list that owns them. registerAdapter lets an adapter in only
 * when its id is in range and neither its id nor its C++ type is taken yet, so each lookup finds
 * at most one adapter.
 */
#include "prefs/TypeRegistry.h"

#include "base/Errors.h"
#include "prefs/BoxFormat.h"
#include "prefs/BoxValue.h"

// The adapter is checked before it is moved into the list; when a check throws, the unique_ptr
// parameter goes out of scope and the adapter is destroyed.
void TypeRegistry::registerAdapter(std::unique_ptr<TypeAdapter> adapter)
{
    const int id = adapter->typeId();
    if (id < 0 || id > BoxFormat::kMaxTypeId)
        throw BoxError(QStringLiteral("record type id %1 is outside 0..%2").arg(id).arg(BoxFormat::kMaxTypeId));
    if (findById(id))
        throw BoxError(QStringLiteral("record type id %1 is already registered").arg(id));
    if (findByType(adapter->valueType()))
        throw BoxError(
            QStringLiteral("an adapter for %1 is already registered").arg(BoxValue::typeName(adapter->valueType())));
    m_adapters.push_back(std::move(adapter));
}

// Linear search.
const TypeAdapter *TypeRegistry::findById(int typeId) const
{
    for (const auto &a : m_adapters)
        if (a->typeId() == typeId)
            return a.get();
    return nullptr;
}

const TypeAdapter *TypeRegistry::findByType(std::type_index type) const
{
    for (const auto &a : m_adapters)
        if (a->valueType() == type)
            return a.get();
    return nullptr;
}
