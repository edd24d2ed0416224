#pragma once

#include "backup/BaseInterceptor.h"

// Copies the assets folder into the backup folder's "files".
class CopyInterceptor final : public BaseInterceptor
{
public:
    InterceptorResp process(const AssetItem &item, const Progress &progress) override;
    QString name() const override { return QStringLiteral("CopyInterceptor"); }
    bool stopsHalfWay() const override { return true; }
    int weight() const override { return 2; }

    // Copies the content of `source` into `target` with its folder structure and each file's
    // modification time, replacing files of the same name. Files whose path ends in ".DS_Store"
    // and symbolic links are left out. With `linkFiles`, a file on the same volume is hard-linked
    // instead of copied where the system allows it. Folders made are owner-only (0700) and so are
    // copied files (0600); a hard link is the live picture itself and keeps its mode, reachable
    // only through the owner-only folders. Throws BackupError.
    static void copyDirectory(const QString &source, const QString &target, bool linkFiles = false);
};
