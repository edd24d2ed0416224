#pragma once

#include "model/UserInfo.h"
#include "prefs/TypeAdapter.h"

// Type id 1: avatarUrl (text), userId (integer), unionId (text), registerTime (integer),
// nickname (text), wxOpenId (text), each a value with its own type byte.
class UserAdapter final : public TypeAdapterFor<UserInfo>
{
public:
    static constexpr int kTypeId = 1;

    int typeId() const override { return kTypeId; }
    UserInfo read(BinaryReader &reader) const override;
    void write(BinaryWriter &writer, const UserInfo &user) const override;
};
