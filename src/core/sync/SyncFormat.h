#pragma once

#include "crypto/ArchiveCipher.h"
#include "sync/SyncError.h"

#include <QString>

#include <cstdint>

// Where sync keeps its files in the account and which format it writes (see docs/SYNC.md).
namespace SyncFormat {

inline constexpr int64_t version = 1;

// Items a batch holds at most: the first sync of a large diary goes up as many batches.
inline constexpr int batchItems = 500;
// Batches read are settled against the diary in groups of about this many bytes.
inline constexpr qsizetype groupBytes = 4 * 1024 * 1024;

inline QString root()
{
    return QStringLiteral("orvalen/sync/");
}
inline QString formatFile()
{
    return root() + QStringLiteral("format.json");
}
inline QString batchFolder()
{
    return root() + QStringLiteral("batches/");
}
// Present once the account is encrypted: a short text encrypted with the account's key, whose header
// names the salt and limits every device derives that key with. It lies among the batches, so the
// listing every sync makes shows whether the account is encrypted.
inline QString keyCheckName()
{
    return QStringLiteral("key.check");
}
inline QString keyCheckFile()
{
    return batchFolder() + keyCheckName();
}
inline QByteArray keyCheckText()
{
    return QByteArrayLiteral("orvalen sync key");
}
// Compacted snapshots: every item as agreed, in parts, for computers that join later.
inline QString snapshotFolder()
{
    return root() + QStringLiteral("snapshots/");
}
// A computer that has just sent everything writes a snapshot once this many batches came since the last.
inline constexpr int64_t snapshotEvery = 50;
// "COVERED-DEVICE-PART-PARTS.json": COVERED, the sum of the batch numbers it covers (larger is newer),
// padded so that names sort in order.
inline QString snapshotName(int64_t covered, const QString &device, int part, int parts)
{
    return QStringLiteral("%1-%2-%3-%4.json")
        .arg(covered, 12, 10, QLatin1Char('0'))
        .arg(device)
        .arg(part, 4, 10, QLatin1Char('0'))
        .arg(parts, 4, 10, QLatin1Char('0'));
}

inline QString pictureFolder()
{
    return root() + QStringLiteral("pictures/");
}
// "DEVICE-SEQ.json", the number padded so that names sort in order.
inline QString batchName(const QString &device, int64_t seq)
{
    return QStringLiteral("%1-%2.json").arg(device).arg(seq, 10, 10, QLatin1Char('0'));
}

inline SyncError newerFormat(int64_t found)
{
    return SyncError(QStringLiteral("云端的同步数据由更新版本的 Orvalen 写入（格式 %1，本版本只认识格式 %2）。"
                                    "为了不损坏它，本次没有同步任何内容，请先升级 Orvalen。")
                         .arg(found)
                         .arg(version));
}

// The account's items are encrypted and no key or passphrase was given.
inline CipherError encrypted()
{
    return CipherError(CipherError::Kind::NoPassphrase,
                       QStringLiteral("云端的同步数据已加密，需要加密密码：输入后再同步。本次没有同步任何内容。"));
}

} // namespace SyncFormat
