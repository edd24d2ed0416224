#pragma once

#include <QStringList>

// Which archives of the automatic backup stay: the newest archive of each of the last 7 days, of
// each of the last 4 ISO weeks and of each of the last 12 months that have an archive at all (days,
// weeks and months without one are not counted, so a long pause never empties the folder). The
// dates are the local minutes in the archive names (BackupName). Only ever given the archives the
// automatic backup made itself; a name it cannot read is never chosen for deletion.
class BackupRotation final
{
public:
    static constexpr int keepDays = 7;
    static constexpr int keepWeeks = 4;
    static constexpr int keepMonths = 12;

    // The names among `names` to delete, oldest first. Whatever a rotation keeps today was either
    // kept yesterday or is new: an archive once deleted is never one that a later day would keep.
    static QStringList toDelete(const QStringList &names);
};
