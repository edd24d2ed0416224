/*
 * A restore stage that does all its work synchronously in process(); for the job runner it reports
 * stopsHalfWay as true and a weight of 5.
 */
#pragma once

#include "backup/BaseInterceptor.h"

// Unpacks the archive file into the emptied unzip folder.
class UnzipInterceptor final : public BaseInterceptor
{
public:
    InterceptorResp process(const AssetItem &item, const Progress &progress) override;
    QString name() const override { return QStringLiteral("UnzipInterceptor"); }
    JobActivity activity() const override { return JobActivity::Restore; }
    bool stopsHalfWay() const override { return true; }
    int weight() const override { return 5; }
};
