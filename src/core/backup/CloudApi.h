#pragma once

#include "backup/AssetItem.h"

#include <QFuture>
#include <QList>

#include <functional>

// Access to a remote store of backup archives. The futures finish in the event loop of the
// thread that called; failures travel as exceptions (WebDavError and the file errors).
class CloudApi
{
public:
    // Bytes done and the total (-1 when unknown).
    using Progress = std::function<void(qint64 done, qint64 total)>;

    virtual ~CloudApi() = default;
    // Checks the account without contacting the server; true when it can be used.
    virtual bool login() = 0;
    // Stores the archive at item.backupInfo.backupZipPath as item.cloudPath, or when that name is
    // taken, as the next free archive name; never replaces a remote file. Yields the path it got.
    virtual QFuture<QString> upload(const AssetItem &item, Progress progress = {}) = 0;
    // The entries of the remote backup folder, newest first.
    virtual QFuture<QList<AssetItem>> list() = 0;
    // Stores the remote file item.cloudPath in the local file item.localPath.
    virtual QFuture<void> download(const AssetItem &item, Progress progress = {}) = 0;
};
