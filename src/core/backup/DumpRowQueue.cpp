/*
 * Carries dump events from the parsing thread to a worker in batches of 64, under one mutex and
 * one wait condition. The parser fills a private batch without locking and locks only to queue it,
 * waiting while four batches are queued. The worker pops batches and wakes the parser as room
 * appears. close(), fail() and cancel() set flags that end the wait on the other side.
 */
#include "backup/DumpRowQueue.h"

DataDump::Sink DumpRowQueue::sink()
{
    DataDump::Sink s;
    // Begin events travel in the same batches as rows, so the worker sees them in the order the
    // parser produced them.
    s.beginNotes = [this] { push({Row::Kind::BeginNotes, {}, 0}); };
    s.noteRow = [this](Json &&row, qsizetype index) { push({Row::Kind::Note, std::move(row), index}); };
    s.beginCategories = [this] { push({Row::Kind::BeginCategories, {}, 0}); };
    s.categoryRow = [this](Json &&row, qsizetype index) { push({Row::Kind::Category, std::move(row), index}); };
    return s;
}

void DumpRowQueue::push(Row row)
{
    m_filling.push_back(std::move(row));
    if (m_filling.size() < kBatchRows)
        return;
    QMutexLocker lock(&m_mutex);
    // The wait ends on room or on cancellation; in the second case flush throws Cancelled.
    while (m_batches.size() >= kMaxBatches && !m_cancelled)
        m_changed.wait(&m_mutex);
    flush(lock);
}

void DumpRowQueue::flush(QMutexLocker<QMutex> &lock)
{
    Q_UNUSED(lock);
    if (m_cancelled)
        throw Cancelled{};
    // An empty batch is not queued, but waiters are still woken; reserve spares the next batch
    // from growing.
    if (!m_filling.empty()) {
        m_batches.push_back(std::move(m_filling));
        m_filling = Batch();
        m_filling.reserve(kBatchRows);
    }
    m_changed.wakeAll();
}

void DumpRowQueue::close()
{
    QMutexLocker lock(&m_mutex);
    // If the worker cancelled, flush throws Cancelled here and the queue is never marked closed.
    flush(lock);
    m_closed = true;
    m_changed.wakeAll();
}

void DumpRowQueue::fail()
{
    QMutexLocker lock(&m_mutex);
    m_failed = true;
    m_changed.wakeAll();
}

bool DumpRowQueue::pop(Batch &batch)
{
    QMutexLocker lock(&m_mutex);
    for (;;) {
        // A parser failure wins over queued batches: rows still in the queue are not handed out.
        if (m_failed)
            throw ParserFailed{};
        if (!m_batches.empty()) {
            batch = std::move(m_batches.front());
            m_batches.pop_front();
            m_changed.wakeAll();
            return true;
        }
        if (m_closed)
            return false;
        m_changed.wait(&m_mutex);
    }
}

void DumpRowQueue::cancel()
{
    QMutexLocker lock(&m_mutex);
    m_cancelled = true;
    // Queued batches are dropped, and a parser waiting for room wakes and stops with Cancelled.
    m_batches.clear();
    m_changed.wakeAll();
}
