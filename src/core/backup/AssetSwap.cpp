#include "backup/AssetSwap.h"

#include "backup/BackupError.h"
#include "backup/CopyInterceptor.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace {

bool exists(const QString &path) { return QFileInfo::exists(path); }

void removeTree(const QString &path)
{
    if (exists(path) && !QDir(path).removeRecursively())
        throw BackupError(BackupError::Kind::FileIo, QStringLiteral("cannot remove %1").arg(path));
}

bool rename(const QString &from, const QString &to) { return QDir().rename(from, to); }

} // namespace

AssetSwap::AssetSwap(const QString &assetPath)
{
    m_assets = QDir::cleanPath(QDir(assetPath).absolutePath());
    const QString parent = QFileInfo(m_assets).absolutePath();
    const QString base = QFileInfo(m_assets).fileName();
    m_incoming = parent + QStringLiteral("/.") + base + QStringLiteral("-incoming");
    m_old = parent + QStringLiteral("/.") + base + QStringLiteral("-old");
}

AssetSwap::~AssetSwap()
{
    if (!m_swapped && exists(m_incoming))
        QDir(m_incoming).removeRecursively();
}

void AssetSwap::stage(const QString &source)
{
    // A swap that stopped between its two renames left the only copy of the pictures aside.
    if (exists(m_old)) {
        if (!exists(m_assets))
            rename(m_old, m_assets);
        else
            removeTree(m_old);
    }
    removeTree(m_incoming);
    m_hasNew = QFileInfo(source).isDir();
    if (!m_hasNew)
        return;
    QDir().mkpath(QFileInfo(m_incoming).absolutePath());
    if (rename(source, m_incoming))
        return;
    // Another volume: copy, and drop the partial copy on failure.
    try {
        if (!QDir().mkpath(m_incoming))
            throw BackupError(BackupError::Kind::FileIo, QStringLiteral("cannot create %1").arg(m_incoming));
        CopyInterceptor::copyDirectory(source, m_incoming);
    } catch (...) {
        QDir(m_incoming).removeRecursively();
        throw;
    }
}

void AssetSwap::swapIn()
{
    const bool hadOld = exists(m_assets);
    if (hadOld && !rename(m_assets, m_old))
        throw BackupError(BackupError::Kind::FileIo, QStringLiteral("cannot move %1 aside").arg(m_assets));
    if (m_hasNew && !rename(m_incoming, m_assets)) {
        if (hadOld)
            rename(m_old, m_assets);
        throw BackupError(BackupError::Kind::FileIo, QStringLiteral("cannot move the restored pictures to %1").arg(m_assets));
    }
    m_swapped = true;
}

void AssetSwap::rollback()
{
    if (!m_swapped)
        return;
    if (m_hasNew && exists(m_assets))
        rename(m_assets, m_incoming);
    if (exists(m_old) && !rename(m_old, m_assets))
        qWarning().noquote() << "restore_rollback_failed = " + m_old;
    m_swapped = false;
}

void AssetSwap::finish()
{
    if (exists(m_old) && !QDir(m_old).removeRecursively())
        qWarning().noquote() << "restore_cleanup_failed = " + m_old;
}
