#pragma once

#include <QString>

// Where a restore from a cloud account keeps its local files.
class PathApi
{
public:
    virtual ~PathApi() = default;
    virtual QString getLocalPath() const = 0; // the folder a downloaded archive is stored in
    virtual QString getAssetPath() const = 0; // the live assets folder
    virtual QString getUnzipPath() const = 0; // the folder an archive is unpacked into
};
