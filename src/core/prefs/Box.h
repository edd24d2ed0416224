#pragma once

#include "base/OpenMode.h"
#include "prefs/BoxKey.h"
#include "prefs/BoxValue.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class BoxLock;
class TypeRegistry;

// One open box: a map from keys to values, held in memory and written through to the box file
// "<name>.box" in the box folder (frames appended). While the box is open the lock file
// "<name>.lock" is held locked; the compaction file "<name>.boxc" exists only while the box is
// rewritten. Opening recovers from a crash: a damaged tail is cut off, and a box file lost during
// compaction is restored from the compaction file.
// A box opened with OpenMode::ReadOnly takes no lock and never touches its files: a missing box reads
// as empty, a damaged tail (a frame still being written by the running copy) is skipped, a box file
// lost during compaction is read from the compaction file, and every write throws BoxError.
class Box final
{
public:
    // The file extensions: the box file and the compaction file.
    static QString boxExtension() { return QStringLiteral(".box"); }
    static QString compactionExtension() { return QStringLiteral(".boxc"); }
    static QString lockExtension() { return QStringLiteral(".lock"); }

    // Opens the box `name` (turned to lower case) in `dir`, creating the folder and an empty box file
    // when missing. `registry` holds the record adapters and must outlive the box.
    // Throws BoxError naming the file and the reason (lock held by another running copy, file that
    // cannot be opened, frame that cannot be read).
    Box(const QString &dir, const QString &name, const TypeRegistry &registry, OpenMode mode = OpenMode::ReadWrite);
    ~Box();
    Q_DISABLE_COPY_MOVE(Box)

    QString name() const { return m_name; }
    QString path() const { return m_path; }
    QString compactionPath() const;
    QString lockPath() const;

    bool isOpen() const { return m_open; }
    bool isReadOnly() const { return m_mode == OpenMode::ReadOnly; }
    // Releases the file and the lock; later operations throw BoxError.
    void close();

    bool containsKey(const BoxKey &key) const;
    int length() const;
    // The keys in the order of their frames in the file.
    QList<BoxKey> keys() const;
    // The stored value, or nothing when the key is absent.
    std::optional<BoxValue> get(const BoxKey &key) const;

    // Typed readers: `fallback` when the key is absent; a TypeError when the stored value (null
    // included) is of another kind.
    int64_t getInt(const BoxKey &key, int64_t fallback) const;
    double getDouble(const BoxKey &key, double fallback) const;
    bool getBool(const BoxKey &key, bool fallback) const;
    QString getText(const BoxKey &key, const QString &fallback) const;
    // Nothing when the key is absent or holds null; a TypeError when it holds anything but a T.
    template <class T> std::optional<T> getRecord(const BoxKey &key) const
    {
        const BoxValue *v = find(key);
        if (!v || v->isNull())
            return std::nullopt;
        if (const T *r = v->recordIf<T>())
            return *r;
        throwWrongKind(key, QStringLiteral("a record of type %1").arg(BoxValue::typeName(typeid(T))), *v);
    }

    // Appends a frame with the value, then updates the map; may compact afterwards.
    // Throws BoxError when the frame cannot be built or written (the box is then unchanged).
    void put(const BoxKey &key, const BoxValue &value);
    // Appends a deletion frame and removes the key; nothing happens for an absent key.
    void deleteKey(const BoxKey &key);

    // Rewrites the box file with one frame per live entry, in file order, through the compaction file
    // (written completely and flushed to the disk before it replaces the box file).
    void compact();
    // Frames that replaced or deleted an entry since the last compaction.
    int deletedEntries() const { return m_deleted; }
    // Compaction runs after a write once more than 60 frames were replaced or deleted and those are
    // more than 15 % of the entries.
    static bool shouldCompact(int entries, int deleted) { return deleted > 60 && deleted > 0.15 * entries; }

private:
    struct Entry
    {
        BoxValue value;
        qint64 offset = 0;
        qint64 length = 0;
    };

    void prepareFiles();
    void openFile();
    void openReadOnly();
    void readFrames();
    void ensureWritable() const;
    qint64 append(const QByteArray &frame);
    void maybeCompact();
    const BoxValue *find(const BoxKey &key) const;
    void ensureOpen() const;
    [[noreturn]] void throwWrongKind(const BoxKey &key, const QString &expected, const BoxValue &found) const;

    QString m_dir;
    QString m_name;
    QString m_path;
    const TypeRegistry *m_registry;
    OpenMode m_mode;
    std::unique_ptr<BoxLock> m_lock;
    QFile m_file;
    QHash<BoxKey, Entry> m_entries;
    qint64 m_end = 0;
    int m_deleted = 0;
    bool m_open = false;
};
