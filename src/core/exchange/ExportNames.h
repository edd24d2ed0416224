#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>

// File names that every common file system accepts, for the notes and pictures an export writes.
class ExportNames final
{
public:
    // The most UTF-8 bytes a name takes, extension and " (N)" included: well below the 255 bytes
    // of most file systems, with room for tools that add a suffix of their own.
    static constexpr int maxBytes = 180;

    // `name` made safe: the characters / \ : * ? " < > | and control characters become "_", a
    // trailing dot or blank is dropped, a name that a Windows device takes (CON, NUL, COM1, …, also
    // with an extension) gets a leading "_", and the stem is cut at a character boundary so that the
    // whole name fits maxBytes. `extension` (with its dot, or empty) is kept whole. Never empty.
    static QString safe(const QString &stem, const QString &extension);
    // "YYYY-MM-DD HHmm title" of a note's local time, made safe with `extension`; an empty title
    // leaves the date and time alone.
    static QString noteFileName(const QDateTime &local, const QString &title, const QString &extension);

    // Hands out names unique within one folder, compared without regard to case (as on the file
    // systems that ignore it): a name taken before gets " (2)", " (3)", … before its extension.
    class Folder final
    {
    public:
        // A free name for `safeName` (a result of `safe`), which is then taken.
        QString take(const QString &safeName);

    private:
        QSet<QString> m_taken; // case-folded
    };

private:
    // The stem cut to at most `bytes` UTF-8 bytes without splitting a character (or a cluster).
    static QString cutToBytes(const QString &stem, int bytes);
};
