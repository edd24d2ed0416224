#pragma once

#include <QString>

// The paths of one backup in progress.
struct BackupInfo
{
    QString backupZipPath;    // the archive file to write
    QString backupPath;       // the tree that becomes the archive
    QString backupAssetsPath; // the "files" folder inside it
    QString backupJsonPath;   // the "data.json" file inside it

    QString toString() const;
};
