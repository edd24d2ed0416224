/*
 * Formats every field of an AssetItem as one line of text for logging.
 */
#include "backup/AssetItem.h"

QString AssetItem::toString() const
{
    // The backupInfo part comes from its own toString().
    return QStringLiteral("AssetItem{name: ") + name + QStringLiteral(", modifyTime: ") + QString::number(modifyTime) +
           QStringLiteral(", createTime: ") + QString::number(createTime) + QStringLiteral(", localPath: ") +
           localPath + QStringLiteral(", cloudPath: ") + cloudPath + QStringLiteral(", assetPath: ") + assetPath +
           QStringLiteral(", unzipPath: ") + unzipPath + QStringLiteral(", backupInfo: ") + backupInfo.toString() +
           QStringLiteral("}");
}
