/*
 * Parses a WebDAV multistatus listing into entries. It checks the root element, then for each DAV
 * response gathers the href and the properties of every propstat whose status is 200, merging
 * several such sets. It skips the listed folder itself and builds each entry's path as
 * `folderPath` plus the last segment of the href. Dates are read as ISO 8601 or HTTP dates. A
 * wrong root or malformed XML throws WebDavError BadAnswer.
 */
#include "webdav/MultiStatus.h"

#include "webdav/WebDavError.h"

#include <QLocale>
#include <QTimeZone>
#include <QUrl>
#include <QXmlStreamReader>

namespace {

// Elements are matched by namespace URI, so any prefix the server uses works.
const QString kDav = QStringLiteral("DAV:");

struct Props
{
    bool isDir = false;
    QString size;
    QString contentType;
    QString etag;
    QString created;
    QString modified;
};

QString trimSlashes(QString path)
{
    // "/a/b//" becomes "/a/b"; "/" becomes "".
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// The decoded path of an href, absolute ("http://host/a/b") or relative ("/a/b", "b").
QString hrefPath(const QString &href, const QString &folderUrlPath)
{
    // An absolute href contributes its encoded path. A relative one is taken as written, minus any
    // query. Both are percent-decoded once, and a path still without a leading "/" is joined to
    // the folder: "b" under "/dav/notes" gives "/dav/notes/b".
    const QUrl url(href.trimmed(), QUrl::TolerantMode);
    QString path = url.isRelative() ? href.trimmed() : url.path(QUrl::FullyEncoded);
    if (url.isRelative()) {
        const int query = path.indexOf(QLatin1Char('?'));
        if (query >= 0)
            path.truncate(query);
    }
    path = QUrl::fromPercentEncoding(path.toUtf8());
    if (!path.startsWith(QLatin1Char('/'))) {
        QString base = folderUrlPath;
        if (!base.endsWith(QLatin1Char('/')))
            base += QLatin1Char('/');
        path = base + path;
    }
    return path;
}

Props readProp(QXmlStreamReader &xml)
{
    Props p;
    // Reads the children of one prop element up to its end; properties outside the DAV namespace
    // are skipped.
    while (xml.readNextStartElement()) {
        if (xml.namespaceUri() != kDav) {
            xml.skipCurrentElement();
            continue;
        }
        const auto name = xml.name();
        if (name == QLatin1String("resourcetype")) {
            // A collection element anywhere among resourcetype's children marks a folder.
            while (xml.readNextStartElement()) {
                if (xml.namespaceUri() == kDav && xml.name() == QLatin1String("collection"))
                    p.isDir = true;
                xml.skipCurrentElement();
            }
        } else if (name == QLatin1String("getcontentlength")) {
            // SkipChildElements keeps only the element's own text.
            p.size = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
        } else if (name == QLatin1String("getcontenttype")) {
            p.contentType = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
        } else if (name == QLatin1String("getetag")) {
            p.etag = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
        } else if (name == QLatin1String("creationdate")) {
            p.created = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
        } else if (name == QLatin1String("getlastmodified")) {
            p.modified = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
        } else {
            xml.skipCurrentElement();
        }
    }
    return p;
}

bool isOkStatus(const QString &statusLine)
{
    // "HTTP/1.1 200 OK"
    const QStringList parts = statusLine.simplified().split(QLatin1Char(' '));
    // True only when the second token is "200": "HTTP/1.1 404 Not Found" is false, and an empty or
    // missing status gives one token and so is false.
    return parts.size() >= 2 && parts[1] == QLatin1String("200");
}

} // namespace

QDateTime MultiStatus::parseHttpDate(const QString &text)
{
    const QString s = text.simplified();
    const QLocale c = QLocale::c();
    // Tried in order; the first format that yields a valid date wins.
    static const char *const formats[] = {
        "ddd, dd MMM yyyy HH:mm:ss 'GMT'", // IMF-fixdate
        "dddd, dd-MMM-yy HH:mm:ss 'GMT'",  // RFC 850
        "ddd MMM d HH:mm:ss yyyy",         // asctime
    };
    for (const char *format : formats) {
        QDateTime dt = c.toDateTime(s, QString::fromLatin1(format));
        if (dt.isValid()) {
            // If the matched format contains "yy HH" and the year reads before 1970, a century is
            // added: a two-digit "06" read as 1906 becomes 2006.
            if (dt.date().year() < 1970 && QLatin1String(format).contains(QLatin1String("yy HH")))
                dt = dt.addYears(100);
            // Setting the zone keeps the parsed clock time and marks it as UTC.
            dt.setTimeZone(QTimeZone::utc());
            return dt;
        }
    }
    return QDateTime();
}

QList<WebDavEntry> MultiStatus::parse(const QByteArray &body, const QString &folderPath, const QString &folderUrlPath)
{
    QXmlStreamReader xml(body);
    QList<WebDavEntry> entries;
    // Anything but a DAV multistatus root is refused before any entry is read.
    if (!xml.readNextStartElement() || xml.namespaceUri() != kDav || xml.name() != QLatin1String("multistatus"))
        throw WebDavError(WebDavError::Kind::BadAnswer, QStringLiteral("the listing is not a DAV multistatus"));
    // Trimmed, so "/dav/notes/" and "/dav/notes" both match the folder's own response.
    const QString ownPath = trimSlashes(folderUrlPath);
    QString folder = folderPath;
    // Normalised to "/x/" so that an entry path is simply folder + name.
    if (!folder.startsWith(QLatin1Char('/')))
        folder.prepend(QLatin1Char('/'));
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');

    while (xml.readNextStartElement()) {
        if (xml.namespaceUri() != kDav || xml.name() != QLatin1String("response")) {
            xml.skipCurrentElement();
            continue;
        }
        QString href;
        std::optional<Props> props;
        while (xml.readNextStartElement()) {
            if (xml.namespaceUri() == kDav && xml.name() == QLatin1String("href")) {
                href = xml.readElementText(QXmlStreamReader::SkipChildElements);
            } else if (xml.namespaceUri() == kDav && xml.name() == QLatin1String("propstat")) {
                std::optional<Props> found;
                QString status;
                while (xml.readNextStartElement()) {
                    if (xml.namespaceUri() == kDav && xml.name() == QLatin1String("prop"))
                        found = readProp(xml);
                    else if (xml.namespaceUri() == kDav && xml.name() == QLatin1String("status"))
                        status = xml.readElementText(QXmlStreamReader::SkipChildElements);
                    else
                        xml.skipCurrentElement();
                }
                // Property sets with any other status, such as 404 for properties the server
                // lacks, are ignored.
                if (found && isOkStatus(status)) {
                    if (!props) {
                        props = found;
                    } else { // several 200 sets: merge what each gives
                        // It is a folder if any set says so; for each text field the first
                        // non-empty value wins.
                        props->isDir = props->isDir || found->isDir;
                        for (auto member :
                             {&Props::size, &Props::contentType, &Props::etag, &Props::created, &Props::modified}) {
                            if (((*props).*member).isEmpty())
                                (*props).*member = (*found).*member;
                        }
                    }
                }
            } else {
                xml.skipCurrentElement();
            }
        }
        // A response without an href or without any 200 property set gives no entry.
        if (href.trimmed().isEmpty() || !props)
            continue;
        const QString path = hrefPath(href, folderUrlPath);
        if (trimSlashes(path) == ownPath)
            continue; // the folder itself
        WebDavEntry entry;
        const QString trimmed = trimSlashes(path);
        // The name is the decoded last segment of the href.
        entry.name = trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
        // A folder is one whose resourcetype holds a collection or whose href ends in "/".
        entry.isDir = props->isDir || path.endsWith(QLatin1Char('/'));
        entry.path = folder + entry.name + (entry.isDir ? QStringLiteral("/") : QString());
        bool ok = false;
        const qint64 size = props->size.toLongLong(&ok);
        // -1 when the length is missing or not a number.
        entry.size = ok ? size : -1;
        entry.contentType = props->contentType;
        entry.etag = props->etag;
        if (!props->created.isEmpty())
            entry.created = QDateTime::fromString(props->created, Qt::ISODateWithMs);
        // A creationdate that is not ISO 8601 is tried as an HTTP date.
        if (!entry.created.isValid() && !props->created.isEmpty())
            entry.created = parseHttpDate(props->created);
        if (!props->modified.isEmpty())
            entry.modified = parseHttpDate(props->modified);
        entries.append(entry);
    }
    // readNextStartElement() stops at an error, so the error is checked here. The throw discards
    // the entries already gathered.
    if (xml.hasError())
        throw WebDavError(WebDavError::Kind::BadAnswer,
                          QStringLiteral("the listing is not well-formed: %1").arg(xml.errorString()));
    return entries;
}
