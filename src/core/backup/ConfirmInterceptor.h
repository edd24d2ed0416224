#pragma once

#include "backup/BaseInterceptor.h"

#include <functional>

// Between the download and the unpacking of a remote archive: tells what the archive holds and
// what it replaces (ArchiveSummary) and asks whether to go on; "no" ends the chain with
// BackupError (Cancelled), the diary untouched.
class ConfirmInterceptor final : public BaseInterceptor
{
public:
    // Called on the job's thread with the sentence; true goes on. It may wait for the user.
    using Ask = std::function<bool(const QString &sentence)>;

    explicit ConfirmInterceptor(Ask ask) : m_ask(std::move(ask)) {}

    InterceptorResp process(const AssetItem &item, const Progress &progress) override;
    QString name() const override { return QStringLiteral("ConfirmInterceptor"); }

private:
    Ask m_ask;
};
