/*
 * Chains three steps on the runner's thread: the archive summary, then the ask callback's future
 * (unwrapped into its bool), then a check that throws Cancelled on "no" and otherwise reports full
 * progress.
 */
#include "backup/ConfirmInterceptor.h"
#include "backup/SealedArchive.h"

#include "backup/ArchiveSummary.h"
#include "backup/BackupError.h"

QFuture<InterceptorResp> ConfirmInterceptor::start(const AssetItem &item, const Progress &progress, QObject *context)
{
    return ArchiveSummary::describe(m_tables, SealedArchive::readablePath(item), item.assetPath)
        .then(context, [ask = m_ask](const QString &sentence) { return ask(sentence); })
        .unwrap()
        .then(context, [progress](bool goOn) {
            if (!goOn)
                throw BackupError(BackupError::Kind::Cancelled, QStringLiteral("the restore was cancelled"));
            progress(1.0);
            return InterceptorResp{};
        });
}
