#include "prefs/UserAdapter.h"

#include "prefs/BinaryReader.h"
#include "prefs/BinaryWriter.h"

namespace {

// A field of the wrong kind fails with a TypeError that names the field.
QString readText(BinaryReader &r, const char *field)
{
    const BoxValue v = r.read();
    if (v.kind() != BoxValue::Kind::Text)
        throw TypeError(QStringLiteral("UserInfo.%1 must be a text, got %2").arg(QLatin1String(field), v.describe()));
    return v.toText();
}

int64_t readInt(BinaryReader &r, const char *field)
{
    const BoxValue v = r.read();
    if (v.kind() != BoxValue::Kind::Integer)
        throw TypeError(
            QStringLiteral("UserInfo.%1 must be an integer, got %2").arg(QLatin1String(field), v.describe()));
    return v.toInt();
}

} // namespace

UserInfo UserAdapter::read(BinaryReader &reader) const
{
    UserInfo u;
    u.avatarUrl = readText(reader, "avatarUrl");
    u.userId = readInt(reader, "userId");
    u.unionId = readText(reader, "unionId");
    u.registerTime = readInt(reader, "registerTime");
    u.nickname = readText(reader, "nickname");
    u.wxOpenId = readText(reader, "wxOpenId");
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
