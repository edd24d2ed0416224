/*
 * Keeps each live key in m_entries together with its value and the offset and length of its latest
 * frame in an append-only file. m_end marks the end of the last valid frame, and m_deleted counts
 * frames made obsolete. Opening takes the lock, prepareFiles settles what an interrupted
 * compaction left, openFile opens or creates the file, and readFrames replays the frames and cuts
 * off a damaged tail. put and deleteKey append a frame before changing the map, then maybeCompact
 * may rewrite the file through the compaction file and a rename. Read-only mode replays the file
 * once into memory and keeps no file open.
 */
#include "prefs/Box.h"

#include "base/Errors.h"
#include "prefs/BoxLock.h"
#include "prefs/FrameCodec.h"
#include "prefs/TypeRegistry.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Callers pass errno right after the failing call, before other calls can change it.
QString errnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// Makes a rename or creation in `dir` survive a power loss.
void syncDir(const QString &dir)
{
    // If the folder cannot be opened, the sync is skipped without an error.
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool syncFile(QFile &file)
{
    // flush hands Qt's buffer to the descriptor first; only then does fsync cover all written
    // bytes.
    return file.flush() && ::fsync(file.handle()) == 0;
}

} // namespace

// For example, dir "a/../b" and name "Prefs" give the path "<absolute>/b/prefs.box".
Box::Box(const QString &dir, const QString &name, const TypeRegistry &registry, OpenMode mode)
    : m_dir(QDir::cleanPath(QDir(dir).absolutePath())), m_name(name.toLower()),
      m_path(QDir(m_dir).filePath(m_name + boxExtension())), m_registry(&registry), m_mode(mode)
{
    // A slash would place the box outside m_dir.
    if (m_name.isEmpty() || m_name.contains(QLatin1Char('/')))
        throw BoxError(QStringLiteral("\"%1\" is not a box name").arg(name));
    if (mode == OpenMode::ReadOnly) {
        openReadOnly();
        return;
    }
    if (!QDir().mkpath(m_dir))
        throw BoxError(QStringLiteral("Cannot create the box folder %1").arg(m_dir));
    // The lock comes first (before the box and compaction files are touched), so that a second running copy
    // never touches the files of a box that is open, not even a compaction file being written.
    m_lock = std::make_unique<BoxLock>(lockPath());
    // prepareFiles must run before openFile, because openFile would create an empty box file and
    // hide a complete compaction file.
    prepareFiles();
    openFile();
    try {
        // Because the constructor throws, the destructor never runs, but m_lock is still destroyed
        // along with the other members.
        readFrames();
    } catch (const OrvalenError &e) {
        m_file.close();
        throw BoxError(QStringLiteral("Cannot read the box file %1: %2").arg(m_path, e.message()));
    }
    // This is set last, so a box whose opening failed never reports itself open.
    m_open = true;
}

Box::~Box()
{
    close();
}

QString Box::compactionPath() const
{
    return QDir(m_dir).filePath(m_name + compactionExtension());
}

QString Box::lockPath() const
{
    return QDir(m_dir).filePath(m_name + lockExtension());
}

// The destructor also calls this. The file is closed before the lock is dropped.
void Box::close()
{
    m_file.close();
    m_entries.clear();
    m_lock.reset();
    m_open = false;
}

void Box::prepareFiles()
{
    const QString compaction = compactionPath();
    const bool boxExists = QFileInfo::exists(m_path);
    const bool compactionExists = QFileInfo::exists(compaction);
    // If neither file exists, nothing happens here and openFile creates an empty box.
    if (!boxExists && compactionExists) {
        // A crash took the box file away between compaction and rename: the compaction file is complete.
        qWarning().noquote() << "Restoring compacted file." << m_path;
        // rename replaces the target in one step, so either the whole old file or the whole
        // compacted one is seen.
        if (::rename(QFile::encodeName(compaction).constData(), QFile::encodeName(m_path).constData()) != 0)
            throw BoxError(
                QStringLiteral("Cannot restore the box file %1 from %2: %3").arg(m_path, compaction, errnoText(errno)));
        syncDir(m_dir);
    } else if (boxExists && compactionExists) {
        // An unfinished compaction: the box file is still the valid one.
        if (!QFile::remove(compaction))
            throw BoxError(QStringLiteral("Cannot delete the unfinished compaction file %1").arg(compaction));
    }
}

void Box::openFile()
{
    // This is checked before open, because ReadWrite mode creates a missing file.
    const bool created = !QFileInfo::exists(m_path);
    m_file.setFileName(m_path);
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        throw BoxError(QStringLiteral("Cannot open the box file %1: %2").arg(m_path, m_file.errorString()));
    if (created) {
        // The boxes hold account data: readable by the user only.
        m_file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        syncDir(m_dir);
    }
}

void Box::openReadOnly()
{
    // The compaction file is complete when the box file is gone (see prepareFiles); otherwise the box file is
    // the valid one and a compaction file beside it may be half written.
    const QString compaction = compactionPath();
    // For example, with only "prefs.boxc" present it is read; with both files present, "prefs.box"
    // is read.
    const QString source = !QFileInfo::exists(m_path) && QFileInfo::exists(compaction) ? compaction : m_path;
    // If neither file exists, the box is open and empty, and no file is created.
    if (QFileInfo::exists(source)) {
        m_file.setFileName(source);
        if (!m_file.open(QIODevice::ReadOnly))
            throw BoxError(QStringLiteral("Cannot open the box file %1: %2").arg(source, m_file.errorString()));
        try {
            readFrames();
        } catch (const OrvalenError &e) {
            m_file.close();
            throw BoxError(QStringLiteral("Cannot read the box file %1: %2").arg(source, e.message()));
        }
        // After this, every read is served from m_entries alone.
        m_file.close();
    }
    m_open = true;
}

void Box::readFrames()
{
    const QByteArray data = m_file.readAll();
    if (m_file.error() != QFileDevice::NoError)
        throw BoxError(m_file.errorString());
    // scan yields the frames in file order, plus validEnd, the end of the last frame that decoded.
    const FrameCodec::ScanResult scan = FrameCodec::scan(data, *m_registry);
    m_entries.clear();
    m_deleted = 0;
    // Replay in file order, so the last frame for a key wins. For example, put a, put a, delete a
    // leaves a absent with m_deleted 2, while a deletion of an absent key counts nothing.
    for (const BoxFrame &f : scan.frames) {
        auto it = m_entries.find(f.key);
        if (f.isDeletion()) {
            if (it != m_entries.end()) {
                m_entries.erase(it);
                ++m_deleted;
            }
        } else if (it != m_entries.end()) {
            *it = Entry{*f.value, f.offset, f.length};
            ++m_deleted;
        } else {
            m_entries.insert(f.key, Entry{*f.value, f.offset, f.length});
        }
    }
    m_end = scan.validEnd;
    // A read-only box never truncates, since the tail may be a frame the writer is still
    // appending.
    if (m_end < data.size() && isReadOnly()) {
        qInfo().noquote() << "Skipping the unfinished tail of" << m_path;
    } else if (m_end < data.size()) {
        qWarning().noquote() << "Recovering corrupted box." << m_path;
        // The cut is synced so it persists, and later appends start at m_end.
        if (!m_file.resize(m_end) || !syncFile(m_file))
            throw BoxError(QStringLiteral("cannot cut off the damaged tail: %1").arg(m_file.errorString()));
    }
}

void Box::ensureOpen() const
{
    if (!m_open)
        throw BoxError(QStringLiteral("The box %1 is closed").arg(m_path));
}

void Box::ensureWritable() const
{
    ensureOpen();
    if (isReadOnly())
        throw BoxError(QStringLiteral("The box %1 is open read-only").arg(m_path));
}

// The pointer stays valid only until the next change to m_entries.
const BoxValue *Box::find(const BoxKey &key) const
{
    ensureOpen();
    auto it = m_entries.constFind(key);
    return it == m_entries.cend() ? nullptr : &it->value;
}

void Box::throwWrongKind(const BoxKey &key, const QString &expected, const BoxValue &found) const
{
    throw TypeError(QStringLiteral("\"%1\" of the box \"%2\" holds %3, not %4")
                        .arg(key.toString(), m_name, found.describe(), expected));
}

bool Box::containsKey(const BoxKey &key) const
{
    return find(key) != nullptr;
}

int Box::length() const
{
    ensureOpen();
    return static_cast<int>(m_entries.size());
}

// QHash has no order, so sorting by frame offset restores file order. A replaced key takes its new
// frame's offset and moves to the end.
QList<BoxKey> Box::keys() const
{
    ensureOpen();
    QList<std::pair<qint64, BoxKey>> byOffset;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        byOffset.append({it->offset, it.key()});
    std::sort(byOffset.begin(), byOffset.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<BoxKey> keys;
    for (const auto &p : byOffset)
        keys.append(p.second);
    return keys;
}

std::optional<BoxValue> Box::get(const BoxKey &key) const
{
    const BoxValue *v = find(key);
    return v ? std::optional<BoxValue>(*v) : std::nullopt;
}

// A stored null is not Integer, so it throws rather than returning fallback.
int64_t Box::getInt(const BoxKey &key, int64_t fallback) const
{
    const BoxValue *v = find(key);
    if (!v)
        return fallback;
    if (v->kind() != BoxValue::Kind::Integer)
        throwWrongKind(key, QStringLiteral("an integer"), *v);
    return v->toInt();
}

// The kinds must match exactly: a stored Integer 3 throws here.
double Box::getDouble(const BoxKey &key, double fallback) const
{
    const BoxValue *v = find(key);
    if (!v)
        return fallback;
    if (v->kind() != BoxValue::Kind::Double)
        throwWrongKind(key, QStringLiteral("a floating-point number"), *v);
    return v->toDouble();
}

bool Box::getBool(const BoxKey &key, bool fallback) const
{
    const BoxValue *v = find(key);
    if (!v)
        return fallback;
    if (v->kind() != BoxValue::Kind::Bool)
        throwWrongKind(key, QStringLiteral("a boolean"), *v);
    return v->toBool();
}

QString Box::getText(const BoxKey &key, const QString &fallback) const
{
    const BoxValue *v = find(key);
    if (!v)
        return fallback;
    if (v->kind() != BoxValue::Kind::Text)
        throwWrongKind(key, QStringLiteral("a text"), *v);
    return v->toText();
}

qint64 Box::append(const QByteArray &frame)
{
    // Writing at m_end, not at the file's end, overwrites anything past the last valid frame.
    const qint64 offset = m_end;
    if (!m_file.seek(offset))
        throw BoxError(QStringLiteral("Cannot write to the box file %1: %2").arg(m_path, m_file.errorString()));
    const qint64 written = m_file.write(frame);
    if (written != frame.size()) {
        const QString reason = m_file.errorString();
        // m_end stays unchanged, so the map and file still agree after the failure.
        m_file.resize(offset); // no half frame stays behind
        throw BoxError(QStringLiteral("Cannot write to the box file %1: %2").arg(m_path, reason));
    }
    m_end = offset + written;
    return offset;
}

void Box::put(const BoxKey &key, const BoxValue &value)
{
    ensureWritable();
    // encode can throw before any byte is written.
    const QByteArray frame = FrameCodec::encode(key, &value, *m_registry);
    const qint64 offset = append(frame);
    // The map changes only after append succeeded, so a failed write leaves the box unchanged.
    auto it = m_entries.find(key);
    if (it != m_entries.end()) {
        *it = Entry{value, offset, frame.size()};
        // The replaced frame is now dead weight in the file and counts toward compaction.
        ++m_deleted;
    } else {
        m_entries.insert(key, Entry{value, offset, frame.size()});
    }
    maybeCompact();
}

void Box::deleteKey(const BoxKey &key)
{
    ensureWritable();
    // An absent key writes no frame, so repeated deletions do not grow the file.
    if (!m_entries.contains(key))
        return;
    const QByteArray frame = FrameCodec::encode(key, nullptr, *m_registry);
    append(frame);
    m_entries.remove(key);
    ++m_deleted;
    maybeCompact();
}

void Box::maybeCompact()
{
    // For example, 100 entries with 61 deleted compacts, since 61 > 60 and 61 > 15; 1000 entries
    // with 100 deleted does not, since 100 ≤ 150.
    if (!shouldCompact(static_cast<int>(m_entries.size()), m_deleted))
        return;
    try {
        // Errors are swallowed so put and deleteKey do not report failure after their frame is
        // already stored.
        compact();
    } catch (const OrvalenError &e) {
        // The write itself is in the file; compaction is tried again after the next write.
        qWarning().noquote() << "Box compaction failed:" << e.message();
    }
}

void Box::compact()
{
    ensureWritable();
    if (!m_file.seek(0))
        throw BoxError(QStringLiteral("Cannot read the box file %1: %2").arg(m_path, m_file.errorString()));
    // Only bytes up to m_end are read, so anything past the last valid frame is dropped.
    const QByteArray current = m_file.read(m_end);
    if (current.size() != m_end)
        throw BoxError(QStringLiteral("Cannot read the box file %1: %2").arg(m_path, m_file.errorString()));

    QList<std::pair<qint64, BoxKey>> order;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        order.append({it->offset, it.key()});
    // Keeping file order leaves keys() unchanged by compaction.
    std::sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first < b.first; });

    QByteArray out;
    QHash<BoxKey, qint64> newOffsets;
    for (const auto &[offset, key] : order) {
        const Entry &e = m_entries[key];
        newOffsets.insert(key, out.size());
        // Frames are copied byte for byte from the old file's contents.
        out.append(current.constData() + e.offset, e.length);
    }

    const QString compaction = compactionPath();
    QFile c(compaction);
    // This removes the partial compaction file, so no incomplete copy stays beside the box file.
    auto fail = [&](const QString &what) {
        const QString reason = c.errorString();
        c.close();
        QFile::remove(compaction);
        throw BoxError(QStringLiteral("Cannot compact the box file %1: %2 %3").arg(m_path, what, reason));
    };
    if (!c.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail(QStringLiteral("cannot create %1:").arg(compaction));
    // The mode is set before any data goes in.
    c.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (c.write(out) != out.size() || !syncFile(c))
        fail(QStringLiteral("cannot write %1:").arg(compaction));
    c.close();

    // The compaction file is complete on the disk; now it takes the place of the box file.
    if (::rename(QFile::encodeName(compaction).constData(), QFile::encodeName(m_path).constData()) != 0) {
        // The rename failed, so the box file is still the old, complete one.
        const QString reason = errnoText(errno);
        QFile::remove(compaction);
        throw BoxError(QStringLiteral("Cannot compact the box file %1: %2").arg(m_path, reason));
    }
    // Syncing the folder makes the rename survive a power loss.
    syncDir(m_dir);

    // The open handle still refers to the replaced file, so reopening by name picks up the
    // compacted one.
    m_file.close();
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        const QString reason = m_file.errorString();
        // The old handle is already closed, so the whole box is closed and later calls throw.
        close();
        throw BoxError(QStringLiteral("Cannot reopen the box file %1 after compaction: %2").arg(m_path, reason));
    }
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
        it->offset = newOffsets.value(it.key());
    m_end = out.size();
    m_deleted = 0;
}
