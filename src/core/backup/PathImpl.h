#pragma once

#include "backup/PathApi.h"

// The folders of AppPath: the restore, assets and unzip folders (the first and last are created).
class PathImpl final : public PathApi
{
public:
    QString getLocalPath() const override;
    QString getAssetPath() const override;
    QString getUnzipPath() const override;
};
