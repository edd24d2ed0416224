#pragma once

#include "backup/AssetItem.h"
#include "backup/PathImpl.h"
#include "webdav/WebDavEntry.h"

// Turns one entry of the remote backup folder into the AssetItem a restore of it needs.
class WebDavConvert final
{
public:
    explicit WebDavConvert(PathImpl path = {}) : m_path(path) {}

    // name, unzipPath, assetPath, cloudPath (the entry's path), localPath (restore folder + name),
    // createTime and modifyTime in ms since the epoch (0 when the server gave none).
    AssetItem convert(const WebDavEntry &entry) const;

private:
    PathImpl m_path;
};
