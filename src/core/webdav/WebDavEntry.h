#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>

// One entry of a remote folder's listing.
struct WebDavEntry
{
    QString path; // the folder path with a leading "/", the name, and a "/" at the end for a folder
    QString name; // the last segment of the percent-decoded href
    bool isDir = false;
    int64_t size = -1; // getcontentlength; -1 when not given
    QString contentType;
    QString etag;
    QDateTime created;  // creationdate; invalid when not given
    QDateTime modified; // getlastmodified; invalid when not given or not an HTTP date
};
