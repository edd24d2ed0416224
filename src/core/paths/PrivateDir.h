#pragma once

#include <QString>

// Folders only this user may enter, for work that holds copies of the diary. Every operation
// refuses a symbolic link where a folder is expected, so it never acts on the link's target.
// Failures throw FileError.
class PrivateDir final
{
public:
    // Creates `path` (and missing parents, with the default mode) unless it exists, then checks
    // that it is a real folder owned by this user and makes it mode 0700.
    static QString ensure(const QString &path);
    // Creates every missing folder from `root` (which must exist) down to `path` with mode 0700,
    // refusing links on the way.
    static void makePath(const QString &root, const QString &path);
    // Deletes `path` with everything inside it. Links inside are removed, not followed; a link at
    // `path` itself is refused. A missing path is no failure.
    static void removeTree(const QString &path);
    // Makes an existing file readable and writable by its owner only.
    static void ownerOnly(const QString &file);
    // Throws FileError when `path` is a symbolic link.
    static void refuseLink(const QString &path);
    // Narrows what a diary made before files were created private still holds: below `path` (and
    // `path` itself) every folder owned by this user becomes 0700 and every regular file 0600.
    // Links are neither followed nor changed; what cannot be changed is left as it is. Returns how
    // many entries were narrowed; a missing path narrows nothing.
    static int narrowTree(const QString &path);
};
