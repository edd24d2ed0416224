#pragma once

#include "backup/BaseInterceptor.h"

// Zips the backup folder into the archive file (AppArchive::zip); the chain's result tells under
// archiveKey() the path the archive got.
class ZipInterceptor final : public BaseInterceptor
{
public:
    InterceptorResp process(const AssetItem &item, const Progress &progress) override;
    QString name() const override { return QStringLiteral("ZipInterceptor"); }
    bool stopsHalfWay() const override { return true; }
    int weight() const override { return 6; }

    static QString archiveKey() { return QStringLiteral("archive"); }
};
