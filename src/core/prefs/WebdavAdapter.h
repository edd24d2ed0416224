#pragma once

#include "model/WebDavInfo.h"
#include "prefs/TypeAdapter.h"

#include <memory>

class PasswordProtector;

// Type id 2: url, username, password, three text values. The password text is sealed by the
// PasswordProtector (a plain-text password written by an older store is still read);
// lastLoginTime is not written and reads back as -1.
class WebdavAdapter final : public TypeAdapterFor<WebDavInfo>
{
public:
    static constexpr int kTypeId = 2;

    explicit WebdavAdapter(std::shared_ptr<const PasswordProtector> protector) : m_protector(std::move(protector)) {}

    int typeId() const override { return kTypeId; }
    WebDavInfo read(BinaryReader &reader) const override;
    void write(BinaryWriter &writer, const WebDavInfo &info) const override;

private:
    std::shared_ptr<const PasswordProtector> m_protector;
};
