#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

// The names of backup archives: "yyyy-MM-dd-HH-mm-backup.zip" for the first archive of a minute,
// and "yyyy-MM-dd-HH-mm-N-backup.zip" (N = 2, 3, …) for the later ones of the same minute, so
// that an archive never takes the place of another. Both keep the date in front and the suffix
// "-backup.zip" that readers of the first form look for.
class BackupName final
{
public:
    struct Parsed
    {
        QDateTime minute; // local time, to the minute
        int sequence = 1; // 1 for the plain name, N for "-N-backup.zip"
    };

    // The name of the `sequence`-th archive of the minute of `localTime`.
    static QString make(const QDateTime &localTime, int sequence = 1);
    // The minute and place of a name of either form; nothing for any other name.
    static std::optional<Parsed> parse(const QString &name);
    // Whether `name` is the name of an archive a restore can read (a ".zip" file).
    static bool isArchive(const QString &name);
    // The first name of the minute of `localTime` for which `taken` says no, trying at most
    // `tries` names; throws BackupError (FileIo) when every one is taken.
    static QString firstFree(const QDateTime &localTime, const std::function<bool(const QString &)> &taken,
                             int tries = 1000);
    // Orders two names by their minute, then their place in it; names that parse() does not
    // know come before those it knows. True when `a` is older than `b`.
    static bool isOlder(const QString &a, const QString &b);
};
