#include "backup/ConfirmInterceptor.h"

#include "backup/ArchiveSummary.h"
#include "backup/BackupError.h"

InterceptorResp ConfirmInterceptor::process(const AssetItem &item, const Progress &progress)
{
    const QString sentence =
        ArchiveSummary::sentence(ArchiveSummary::read(item.localPath), ArchiveSummary::current(item.assetPath));
    if (!m_ask(sentence))
        throw BackupError(BackupError::Kind::Cancelled, QStringLiteral("the restore was cancelled"));
    progress(1.0);
    return {};
}
