/*
 * Turns any exception from a backup chain into one Chinese sentence for the message bar: wrapped
 * exceptions are unwrapped first, a BackupError is named by its kind, and any other exception
 * counts as a file read or write failure followed by its own message.
 */
#include "backup/BackupError.h"

#include "base/ErrorUnwrap.h"

namespace {

QString causeText(BackupError::Kind kind)
{
    switch (kind) {
    case BackupError::Kind::Busy:
        return QStringLiteral("已有备份或恢复正在进行，请稍后再试");
    case BackupError::Kind::NotWritable:
        return QStringLiteral("所选文件夹不可写");
    case BackupError::Kind::DiskFull:
        return QStringLiteral("磁盘空间不足");
    case BackupError::Kind::NotArchive:
        return QStringLiteral("所选文件不是zip压缩包");
    case BackupError::Kind::NoDump:
        return QStringLiteral("压缩包中没有backup/data.json");
    case BackupError::Kind::BadDump:
        return QStringLiteral("备份数据有误");
    case BackupError::Kind::UnsafeArchive:
        return QStringLiteral("压缩包含有不安全的条目");
    case BackupError::Kind::TooLarge:
        return QStringLiteral("压缩包解压后过大");
    case BackupError::Kind::FileIo:
        return QStringLiteral("文件读写失败");
    case BackupError::Kind::Canceled:
        return QStringLiteral("已取消");
    }
    // A value outside the enum gives an empty text.
    return QString();
}

} // namespace

QString BackupError::describe(const std::exception &e)
{
    // Passes itself as the describer, so nested wrappers are unwrapped recursively down to the
    // innermost exception.
    if (auto inner = describeWrapped(e, [](const std::exception &x) { return describe(x); }))
        return *inner;
    if (auto *own = dynamic_cast<const BackupError *>(&e)) {
        // Busy and Canceled stand alone; every other kind is followed by the error's own message.
        if (own->kind() == Kind::Busy || own->kind() == Kind::Canceled)
            return causeText(own->kind());
        return causeText(own->kind()) + QStringLiteral("：") + own->message();
    }
    return causeText(Kind::FileIo) + QStringLiteral("：") + errorMessage(e);
}
