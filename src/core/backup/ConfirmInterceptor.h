#pragma once

#include "backup/BaseInterceptor.h"
#include "store/DiaryTables.h"

#include <functional>

// Between the download and the unpacking of a remote archive: tells what the archive holds and
// what it replaces (ArchiveSummary, read on the file pool) and asks whether to go on; "no" ends the
// job with BackupError (Cancelled), the diary untouched.
class ConfirmInterceptor final : public BaseInterceptor
{
public:
    // Called on the runner's thread with the sentence; its future yields true to go on. It may wait
    // for the person (a dialog's answer), but must not block the thread.
    using Ask = std::function<QFuture<bool>(const QString &sentence)>;

    ConfirmInterceptor(Ask ask, DiaryTables tables) : m_ask(std::move(ask)), m_tables(tables) {}

    QFuture<InterceptorResp> start(const AssetItem &item, const Progress &progress, QObject *context) override;
    QString name() const override { return QStringLiteral("ConfirmInterceptor"); }

private:
    Ask m_ask;
    DiaryTables m_tables;
};
