#pragma once

#include "webdav/WebDavEntry.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Reads the 207 answer of a PROPFIND by namespace URI ("DAV:", whatever the prefix).
class MultiStatus final
{
public:
    // The entries of the folder at `folderPath` (decoded, with a leading "/", e.g. "/orvalen/"),
    // whose URL path on the server is `folderUrlPath` (decoded, e.g. "/dav/orvalen/"): only
    // property sets with status 200, hrefs absolute or relative and percent-decoded, the folder's
    // own entry dropped. Throws WebDavError (BadAnswer) on a body that is not a well-formed
    // multistatus.
    static QList<WebDavEntry> parse(const QByteArray &body, const QString &folderPath, const QString &folderUrlPath);

    // An HTTP date (IMF-fixdate "Sun, 06 Nov 1994 08:49:37 GMT", RFC 850 or asctime) in UTC, or an
    // invalid QDateTime.
    static QDateTime parseHttpDate(const QString &text);
};
