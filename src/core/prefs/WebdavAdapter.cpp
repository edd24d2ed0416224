/*
 * Reads and writes the WebDAV account, passing the password through the shared PasswordProtector
 * so the stored text is sealed.
 */
#include "prefs/WebdavAdapter.h"

#include "prefs/BinaryReader.h"
#include "prefs/BinaryWriter.h"
#include "prefs/PasswordProtector.h"

WebDavInfo WebdavAdapter::read(BinaryReader &reader) const
{
    WebDavInfo w;
    w.url = reader.readText("WebDavInfo.url");
    w.username = reader.readText("WebDavInfo.username");
    const QString stored = reader.readText("WebDavInfo.password");
    // Without a protector the stored text comes back as it is, which may still be a sealed text.
    w.password = m_protector ? m_protector->reveal(stored) : stored;
    // The login time is never written, so every read sets the -1 marker.
    w.lastLoginTime = -1;
    return w;
}

void WebdavAdapter::write(BinaryWriter &writer, const WebDavInfo &info) const
{
    // The check comes before any value is written, so a missing protector leaves the writer
    // untouched.
    if (!m_protector) // never write a password in plain text
        throw BoxError(QStringLiteral("WebdavAdapter has no password protector"));
    writer.write(BoxValue::text(info.url));
    writer.write(BoxValue::text(info.username));
    writer.write(BoxValue::text(m_protector->protect(info.password)));
}
