#pragma once

#include "backup/DataDump.h"

#include <QMutex>
#include <QWaitCondition>

#include <deque>
#include <vector>

// Hands the rows of a dump from the thread that parses it to the database worker that inserts
// them, a batch at a time, so that parsing and inserting overlap. At most a few batches wait at
// once: the parser blocks while they do, so memory stays small whatever the size of the dump.
class DumpRowQueue final
{
public:
    // One event of the dump, in the order the sink saw it. Rows come as parsed JSON with their
    // place in the table: the worker checks and converts them (DataDump::checkedRow), which takes
    // that share of the work off the parsing thread.
    struct Row
    {
        enum class Kind { BeginNotes, Note, BeginCategories, Category };
        Kind kind;
        Json json;
        qsizetype index = 0;
    };
    using Batch = std::vector<Row>;

    // Thrown on the parsing side once the worker has given up.
    struct Cancelled
    {
    };
    // Thrown on the worker side when the parser failed.
    struct ParserFailed
    {
    };

    DumpRowQueue() = default;
    Q_DISABLE_COPY_MOVE(DumpRowQueue)

    // Parsing side: a sink that queues every row; it throws Cancelled once the worker has given up.
    DataDump::Sink sink();
    // Parsing side: the dump has ended (queues the rows still held) or the parser failed.
    void close();
    void fail();

    // Worker side: waits for the next batch. False once the dump has ended and every batch was
    // taken; throws ParserFailed when the parser failed.
    bool pop(Batch &batch);
    // Worker side: no more rows will be taken; a parser waiting for room stops with Cancelled.
    void cancel();

private:
    void push(Row row);
    void flush(QMutexLocker<QMutex> &lock);

    static constexpr std::size_t kBatchRows = 64;
    static constexpr std::size_t kMaxBatches = 4;

    QMutex m_mutex;
    QWaitCondition m_changed;
    std::deque<Batch> m_batches;
    Batch m_filling; // touched by the parsing side only
    bool m_closed = false;
    bool m_failed = false;
    bool m_cancelled = false;
};
