/*
 * Maps UserInfo to six values and back: write sends the fields in a fixed order and read takes
 * them in that same order.
 */
#include "prefs/UserAdapter.h"

#include "prefs/BinaryReader.h"
#include "prefs/BinaryWriter.h"

// Field order must match write exactly; reordering either side makes existing boxes read the wrong
// values or fail on a type mismatch.
UserInfo UserAdapter::read(BinaryReader &reader) const
{
    UserInfo u;
    u.avatarUrl = reader.readText("UserInfo.avatarUrl");
    u.userId = reader.readInteger("UserInfo.userId");
    u.unionId = reader.readText("UserInfo.unionId");
    u.registerTime = reader.readInteger("UserInfo.registerTime");
    u.nickname = reader.readText("UserInfo.nickname");
    u.wxOpenId = reader.readText("UserInfo.wxOpenId");
    return u;
}

void UserAdapter::write(BinaryWriter &writer, const UserInfo &user) const
{
    writer.write(BoxValue::text(user.avatarUrl));
    writer.write(BoxValue::integer(user.userId));
    writer.write(BoxValue::text(user.unionId));
    writer.write(BoxValue::integer(user.registerTime));
    writer.write(BoxValue::text(user.nickname));
    writer.write(BoxValue::text(user.wxOpenId));
}
