/*
 * Renders the four paths of a BackupInfo as one line of text, each labelled by its field name.
 */
#include "backup/BackupInfo.h"

QString BackupInfo::toString() const
{
    return QStringLiteral("BackupInfo{backupZipPath: ") + backupZipPath + QStringLiteral(", backupPath: ") +
           backupPath + QStringLiteral(", backupAssetsPath: ") + backupAssetsPath +
           QStringLiteral(", backupJsonPath: ") + backupJsonPath + QStringLiteral("}");
}
