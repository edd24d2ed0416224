#include "backup/AssetSwap.h"

#include "backup/BackupError.h"
#include "backup/CopyInterceptor.h"
#include "backup/RestoreProfile.h"
#include "model/Json.h"
#include "store/SqliteDb.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

std::atomic<AssetSwap::StepHook> g_hook{nullptr};
constexpr qsizetype kParallelCalls = 8;

bool exists(const QString &path)
{
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

// Calls `each` for every path, on a few threads at once. File system calls that each wait for a
// commit of the journal (a flush, or the unlink of a file just flushed) share one commit when they
// wait together.
void forEachInParallel(const QStringList &paths, const std::function<void(const QString &)> &each)
{
    std::atomic<qsizetype> next{0};
    const auto work = [&] {
        for (qsizetype i = next++; i < paths.size(); i = next++)
            each(paths[i]);
    };
    std::vector<std::thread> threads;
    for (qsizetype i = 1; i < kParallelCalls && i < paths.size(); ++i)
        threads.emplace_back(work);
    work();
    for (std::thread &t : threads)
        t.join();
}

// The files and the folders under `root` (symbolic links are not followed).
void listTree(const QString &root, QStringList &files, QStringList &folders)
{
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        (info.isDir() && !info.isSymLink() ? folders : files).append(path);
    }
}

void removeTree(const QString &path)
{
    if (!exists(path))
        return;
    QStringList files, folders;
    if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
        listTree(path, files, folders);
    else
        files.append(path);
    forEachInParallel(files, [](const QString &file) { QFile::remove(file); });
    // Deeper folders first; whatever could not go this way is left to the general removal.
    std::sort(folders.begin(), folders.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &folder : std::as_const(folders))
        QDir().rmdir(folder);
    if (exists(path) && !QDir(path).removeRecursively())
        throw BackupError(BackupError::Kind::FileIo, QStringLiteral("cannot remove %1").arg(path));
}

void rename(const QString &from, const QString &to)
{
    if (!QDir().rename(from, to))
        throw BackupError(BackupError::Kind::FileIo, QStringLiteral("cannot move %1 to %2").arg(from, to));
}

// Flushes a file or a folder entry to disk, so a rename or a write survives a power cut too.
void syncPath(const QString &path)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
#else
    Q_UNUSED(path);
#endif
}

// Flushes every file and folder under `root`, then `root` itself.
void syncTree(const QString &root)
{
    QStringList files, folders;
    listTree(root, files, folders);
    forEachInParallel(files + folders, syncPath);
    syncPath(root);
}

struct Journal
{
    QString restoreId;
    bool hasNew = false;
};

Journal readJournal(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw BackupError(BackupError::Kind::FileIo,
                          QStringLiteral("cannot read the restore journal %1: %2").arg(path, f.errorString()));
    const QByteArray bytes = f.readAll();
    try {
        const Json j = Json::parse(bytes.cbegin(), bytes.cend());
        return {JsonRead::requiredText(j, "restoreId"), JsonRead::requiredInt(j, "pictures") != 0};
    } catch (const std::exception &e) {
        throw BackupError(
            BackupError::Kind::FileIo,
            QStringLiteral("the restore journal %1 is damaged: %2").arg(path, QString::fromUtf8(e.what())));
    }
}

struct Paths
{
    QString assets, incoming, old, journal, parent;
};

Paths pathsOf(const QString &assetPath)
{
    Paths p;
    p.assets = QDir::cleanPath(QDir(assetPath).absolutePath());
    p.parent = QFileInfo(p.assets).absolutePath();
    const QString base = QFileInfo(p.assets).fileName();
    p.incoming = p.parent + QStringLiteral("/.") + base + QStringLiteral("-incoming");
    p.old = p.parent + QStringLiteral("/.") + base + QStringLiteral("-old");
    p.journal = p.parent + QStringLiteral("/.restore-journal");
    return p;
}

// The tables are the restored ones: make the pictures the restored ones too.
void rollForward(const Paths &p, bool hasNew)
{
    const bool swapPending = hasNew ? exists(p.incoming) : exists(p.assets);
    if (swapPending && exists(p.assets)) {
        removeTree(p.old); // only ever old pictures of this committed restore
        rename(p.assets, p.old);
        syncPath(p.parent);
        AssetSwap::step("old-aside");
    }
    if (hasNew && exists(p.incoming)) {
        rename(p.incoming, p.assets);
        syncPath(p.parent);
        AssetSwap::step("new-in");
    }
    RestoreProfile::mark("pictures swapped");
    removeTree(p.old);
    RestoreProfile::mark("old pictures removed");
    AssetSwap::step("old-removed");
    QFile::remove(p.journal);
    syncPath(p.parent);
}

// The tables are the old ones, and the live assets folder was never touched.
void rollBack(const Paths &p)
{
    removeTree(p.incoming);
    QFile::remove(p.journal);
    syncPath(p.parent);
}

} // namespace

AssetSwap::AssetSwap(const QString &assetPath)
{
    const Paths p = pathsOf(assetPath);
    m_assets = p.assets;
    m_incoming = p.incoming;
    m_old = p.old;
    m_journal = p.journal;
}

AssetSwap::~AssetSwap()
{
    if (!m_journaled && exists(m_incoming))
        QDir(m_incoming).removeRecursively();
}

void AssetSwap::setStepHook(StepHook hook)
{
    g_hook.store(hook);
}

void AssetSwap::step(const char *name)
{
    if (const StepHook hook = g_hook.load())
        hook(name);
}

void AssetSwap::stage(const QString &source)
{
    removeTree(m_incoming);
    m_hasNew = QFileInfo(source).isDir();
    if (m_hasNew) {
        QDir().mkpath(QFileInfo(m_incoming).absolutePath());
        if (!QDir().rename(source, m_incoming)) {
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
        RestoreProfile::mark("pictures moved");
    }
    step("staged");
}

void AssetSwap::syncStaged() const
{
    if (!m_hasNew)
        return;
    syncTree(m_incoming);
    RestoreProfile::mark("pictures synced");
}

QString AssetSwap::writeJournal()
{
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    Json j = Json::object();
    j["restoreId"] = toStd(id);
    j["pictures"] = m_hasNew ? 1 : 0;
    QSaveFile f(m_journal);
    const std::string text = j.dump();
    if (!f.open(QIODevice::WriteOnly) || f.write(text.data(), qint64(text.size())) != qint64(text.size()) ||
        !f.commit())
        throw BackupError(BackupError::Kind::FileIo,
                          QStringLiteral("cannot write the restore journal %1: %2").arg(m_journal, f.errorString()));
    syncPath(m_journal);
    syncPath(QFileInfo(m_journal).absolutePath());
    m_journaled = true;
    step("journal");
    return id;
}

void AssetSwap::markCommitted(SqliteDb &db, const QString &restoreId)
{
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS `restore_state` (`restoreId` TEXT NOT NULL)"));
    db.exec(QStringLiteral("DELETE FROM `restore_state`"));
    db.prepare(QStringLiteral("INSERT INTO `restore_state` (`restoreId`) VALUES (?)")).bind(1, restoreId).exec();
}

QString AssetSwap::committedId(SqliteDb &db)
{
    Statement has = db.prepare(
        QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'restore_state'"));
    if (!has.step() || has.intAt(0) == 0)
        return QString();
    Statement st = db.prepare(QStringLiteral("SELECT `restoreId` FROM `restore_state`"));
    return st.step() ? st.textAt(0) : QString();
}

void AssetSwap::complete()
{
    rollForward(pathsOf(m_assets), m_hasNew);
    m_journaled = false;
}

void AssetSwap::abandon()
{
    rollBack(pathsOf(m_assets));
    m_journaled = false;
}

AssetSwap::Outcome AssetSwap::recover(const QString &assetPath, const std::function<QString()> &committedId)
{
    const Paths p = pathsOf(assetPath);
    if (!QFileInfo::exists(p.journal)) {
        // Staged pictures of a restore that stopped before its journal: the diary never changed.
        removeTree(p.incoming);
        if (exists(p.old)) {
            // Left by a restore without a journal, whose outcome cannot be known: never delete
            // pictures that may be the only copy.
            if (!exists(p.assets))
                rename(p.old, p.assets);
            else
                rename(p.old, p.old + QStringLiteral("-kept-") + QString::number(QDateTime::currentMSecsSinceEpoch()));
            qWarning().noquote() << "restore_recovered_unjournaled = " + p.old;
        }
        return Outcome::Nothing;
    }
    const Journal journal = readJournal(p.journal);
    if (committedId() == journal.restoreId) {
        rollForward(p, journal.hasNew);
        qInfo().noquote() << "restore_recovery = rolled forward " + journal.restoreId;
        return Outcome::RolledForward;
    }
    rollBack(p);
    qInfo().noquote() << "restore_recovery = rolled back " + journal.restoreId;
    return Outcome::RolledBack;
}
