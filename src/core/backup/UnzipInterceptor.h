#pragma once

#include "backup/BaseInterceptor.h"

// Unpacks the archive file into the emptied unzip folder.
class UnzipInterceptor final : public BaseInterceptor
{
public:
    InterceptorResp process(const AssetItem &item, const Progress &progress) override;
    QString name() const override { return QStringLiteral("UnzipInterceptor"); }
    int weight() const override { return 5; }
};
