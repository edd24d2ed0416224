#include "prefs/WebdavAdapter.h"

#include "prefs/BinaryReader.h"
#include "prefs/BinaryWriter.h"
#include "prefs/PasswordProtector.h"

namespace {

QString readText(BinaryReader &r, const char *field)
{
    const BoxValue v = r.read();
    if (v.kind() != BoxValue::Kind::Text)
        throw TypeError(QStringLiteral("WebDavInfo.%1 must be a text, got %2").arg(QLatin1String(field), v.describe()));
    return v.toText();
}

} // namespace

WebDavInfo WebdavAdapter::read(BinaryReader &reader) const
{
    WebDavInfo w;
    w.url = readText(reader, "url");
    w.username = readText(reader, "username");
    const QString stored = readText(reader, "password");
    w.password = m_protector ? m_protector->reveal(stored) : stored;
    w.lastLoginTime = -1;
    return w;
}

void WebdavAdapter::write(BinaryWriter &writer, const WebDavInfo &info) const
{
    if (!m_protector) // never write a password in plain text
        throw BoxError(QStringLiteral("WebdavAdapter has no password protector"));
    writer.write(BoxValue::text(info.url));
    writer.write(BoxValue::text(info.username));
    writer.write(BoxValue::text(m_protector->protect(info.password)));
}
