/*
 * Builds the AssetItem of one remote listing entry. Folders come from the PathImpl, cloudPath is
 * the server path, and the local target is the restore folder plus the entry name.
 */
#include "backup/WebDavConvert.h"

AssetItem WebDavConvert::convert(const WebDavEntry &entry) const
{
    AssetItem item;
    item.name = entry.name;
    item.unzipPath = m_path.getUnzipPath();
    item.assetPath = m_path.getAssetPath();
    item.cloudPath = entry.path;
    item.localPath = m_path.getLocalPath() + entry.name;
    // An invalid server time leaves the item's default of 0, which sortNewestFirst places last.
    if (entry.created.isValid())
        item.createTime = entry.created.toMSecsSinceEpoch();
    if (entry.modified.isValid())
        item.modifyTime = entry.modified.toMSecsSinceEpoch();
    return item;
}
