#pragma once

#include <QFuture>
#include <QList>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

class DbWorker;
class SqliteDb;

// A substring index of every note's text (title and content, each read by SearchText's rule), kept in
// "search.db" beside "note.db" and attached to the store's one connection as schema `search`:
// an FTS5 table over trigrams, without a copy of the texts, and one row of state.
//
// The index only narrows a search: its candidates are checked again on the notes' rows, so a stale or
// damaged index costs speed and never changes a result. It serves only when it is whole and its
// stamp (how many notes, the largest id) equals note.db's; otherwise searches scan.
//
// Kept current by temporary triggers on the connection, in the transaction of every note write (from
// any code path of this process): an insert, a change of title or content, a purge. Trash and
// untrash leave the texts alone; the index holds the notes in the trash too. A writer that does not
// know the index (an earlier version, a tool) changes note.db's count or largest id, or the index is
// found stale at its next build; a restore drops it in its own transaction.
//
// Built in the background on a thread and connection of its own (setBackgroundBuild): it reads note.db
// through the log beside the writer and writes a fresh file "search-build.db" in large transactions,
// never taking a lock the database worker waits for. Meanwhile every note written by a store that has
// the index attached is recorded; once the build has read every note the worker swaps the file in and
// indexes the recorded notes again. The progress is stored in the fresh file, so a build stopped part
// way (the window closed, the process killed) goes on where it stopped. Until then searches scan.
// buildBatch() builds in the index file itself, one batch per task on the worker (tests and measurements).
class SearchIndex final
{
public:
    static QString fileName() { return QStringLiteral("search.db"); }
    // A batch ends once it took this long, or after `batchNotes` notes.
    static constexpr int batchMs = 8;
    static constexpr int batchNotes = 500;
    // Queries shorter than this many characters (after folding) cannot be served by trigrams.
    static constexpr int shortestQuery = 3;

    enum class Path { Scan, Index };

    SearchIndex(DbWorker *worker, SqliteDb *db);
    ~SearchIndex();
    Q_DISABLE_COPY_MOVE(SearchIndex)

    // On the worker, once the connection is open: attaches the index file of the folder `databaseDir`,
    // making it (read-write) when missing and making it again when it cannot be read. Never fails: a
    // store whose index is unusable scans.
    void openNow(const QString &databaseDir, bool readOnly);
    // On the worker, before the connection closes.
    void closeNow();

    // Lets the index be built in the background on the worker (the window does; a command does not,
    // so it never stays for a build). Starts a build when the index is not whole.
    void setBackgroundBuild(bool on);
    // Stops the background build after the batch under way; the progress stays stored.
    void stopBuild();
    // How many notes the background build takes per transaction, and work it runs after each (on its
    // own thread, while no transaction is open); for tests and measurements.
    void setBuildChunk(int notes, std::function<void()> afterChunk = {})
    {
        m_chunkNotes.store(notes);
        m_afterChunk = std::move(afterChunk);
    }
    // Whether the background build runs now.
    bool building() const { return m_building.load(); }
    // Runs one batch on the worker; true while more remains. For tests and measurements.
    QFuture<bool> buildBatch();
    // How many notes one batch takes at most (up to batchNotes) and how long it may run; for tests.
    void setBatchLimit(int notes, int ms)
    {
        m_batchLimit.store(notes);
        m_batchMs.store(ms);
    }

    // On the worker: the ids of the notes whose folded text may hold `foldedKeywords`, ascending; nothing
    // when the index cannot serve the query (too short, not whole, stale, unreadable), and the caller scans.
    std::optional<QList<int64_t>> candidatesNow(const QByteArray &foldedKeywords);
    // On the worker, inside the transaction that replaces every note: empties the index, so the
    // triggers skip the rows written; it is built again afterwards.
    void dropNow();
    // After dropNow's transaction committed: starts the background build when it is on.
    void rebuildLater();

    // How the last search ran; whether the index is whole and current. For tests and measurements.
    Path lastPath() const { return m_lastPath.load(); }
    QFuture<bool> isCurrent();
    QString path() const { return m_path; }

    // The folded text the index holds for a note (title, a line break, content).
    static QByteArray indexedText(QByteArrayView title, QByteArrayView content);

private:
    bool attachNow(bool readOnly);
    void detachNow();
    void resetNow();
    bool currentNow();
    bool buildBatchNow();
    void scheduleBuild();
    void checkpointNow();
    QString buildPath() const;
    void startBuilderNow();
    void stopBuilder();
    void buildOnOwnConnection(const QString &notePath, const QString &path, int64_t generation, bool fresh);
    void swapNow();
    static void removeFiles(const QString &path);
    static void retireFiles(const QString &path);

    DbWorker *m_worker;
    SqliteDb *m_db;
    QString m_path;
    bool m_attached = false; // worker only
    bool m_readOnly = true;  // worker only
    int m_resets = 0;        // worker only
    std::atomic<bool> m_build{false};
    std::atomic<int> m_batchLimit{batchNotes};
    std::atomic<int> m_batchMs{batchMs};
    std::atomic<Path> m_lastPath{Path::Scan};
    std::mutex m_builderMutex; // guards m_builder
    std::thread m_builder;
    std::atomic<bool> m_stopBuilder{false};
    std::atomic<bool> m_building{false};
    std::atomic<int> m_chunkNotes{20000};
    std::function<void()> m_afterChunk;
};
