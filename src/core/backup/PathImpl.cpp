/*
 * Answers each PathApi folder straight from AppPath: restore, assets and unzip directories.
 */
#include "backup/PathImpl.h"

#include "paths/AppPath.h"

QString PathImpl::getLocalPath() const
{
    return AppPath::getRestoreDir();
}

QString PathImpl::getAssetPath() const
{
    return AppPath::getAssetsDir();
}

QString PathImpl::getUnzipPath() const
{
    return AppPath::getUnzipDir();
}
