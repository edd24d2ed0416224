/*
 * Times the note store against the generated diary: every timeline, search and statistics query is
 * waited for on its own, then the statistics page's five requests together, then a single long
 * note is saved one write at a time and in a burst of 1,000, and at last every live note is
 * restored. runStore fixes the order. measureUpdates inserts its own note with id 1, checks that
 * the burst's final content is what the table holds, and removes it again, so the restore uses the
 * list read before that note existed.
 */
#include "BenchContext.h"
#include "BenchRegistry.h"

#include "DiaryGenerator.h"
#include "app/AppContext.h"

#include "store/AppDB.h"

#include <QElapsedTimer>
#include <QFutureSynchronizer>

#include <atomic>
#include <memory>

namespace {

// Thirty days in milliseconds, 30 × 86,400,000 = 2,592,000,000, the span passed to getEmoji and
// getTop3Emoji.
constexpr int64_t kThirtyDaysMs = 2592000000;

// Lets a measured lambda block on a future of any result type, discarding the result.
template <typename T> void wait(QFuture<T> f)
{
    f.waitForFinished();
}

// 1,000 updates of one long note issued back to back, as an editor saving on every keystroke would;
// each completion is timed on the worker as it happens.
void measureUpdates(BenchContext &ctx, NoteDao &dao)
{
    constexpr int kUpdates = 1000;
    // A fixed starting state, so each run asks the generator for the same content.
    uint64_t state = 7;
    Note note;
    note.id = 1;
    note.time = note.id;
    note.content = DiaryGenerator::markdown(state, 20000, 10, false);
    note.title = QStringLiteral("长日记 long note");
    dao.insert(note).waitForFinished();

    // One at a time: the cost of a single write.
    ctx.measure(QStringLiteral("update (one 20,000-unit note, waited for)"), 51, [&] {
        // Flips one character between 'x' and 'y', so every timed update carries content that
        // differs from the stored row; this needs content longer than 100 units, which the
        // 20,000-unit note has.
        note.content[100] = note.content[100] == QLatin1Char('x') ? QLatin1Char('y') : QLatin1Char('x');
        dao.update(note).waitForFinished();
    });

    // Completion stamps are written by continuations that may run on the worker thread; the
    // shared_ptr keeps the vector alive in every captured copy, and each continuation writes only
    // its own slot i.
    auto done = std::make_shared<std::vector<qint64>>(kUpdates, 0);
    std::vector<qint64> issued(kUpdates, 0);
    QElapsedTimer clock;
    QList<QFuture<void>> futures;
    futures.reserve(kUpdates);
    clock.start();
    for (int i = 0; i < kUpdates; ++i) {
        // One more character per update, so every issued note differs and the last one is the
        // longest.
        note.content.append(QChar(u'字'));
        issued[size_t(i)] = clock.nsecsElapsed();
        // Launch::Sync runs the continuation in the thread that completes the update, so the stamp
        // is taken when the write finishes, not when this thread next polls.
        futures.append(dao.update(note).then(QtFuture::Launch::Sync,
                                             [done, i, &clock] { (*done)[size_t(i)] = clock.nsecsElapsed(); }));
    }
    for (auto &f : futures)
        f.waitForFinished();
    // The total covers issuing all 1,000 calls and waiting for the last; throughput is 1,000
    // divided by it in seconds, e.g. 500 ms gives 2,000 calls/s.
    const double totalMs = double(clock.nsecsElapsed()) / 1e6;
    std::vector<double> latency;
    for (int i = 0; i < kUpdates; ++i)
        latency.push_back(double((*done)[size_t(i)] - issued[size_t(i)]) / 1e6);
    ctx.record(QStringLiteral("update x1000 burst: p99 issue to completion"), BenchContext::percentile(latency, 99));
    ctx.record(QStringLiteral("update x1000 burst: median issue to completion"), BenchContext::median(latency));
    ctx.record(QStringLiteral("update x1000 burst: total"), totalMs);
    ctx.note(QStringLiteral("update throughput: %1 calls/s").arg(kUpdates / (totalMs / 1000.0), 0, 'f', 0));

    const QList<Note> stored = dao.noteRepository()->all().result();
    const auto it = std::find_if(stored.begin(), stored.end(), [](const Note &n) { return n.id == 1; });
    // If an earlier update had finished after the last one, the stored content would be shorter
    // than note.content and the run stops here.
    if (it == stored.end() || it->content != note.content)
        qFatal("the last update did not reach the table");
    dao.remove(1).waitForFinished();
}

void runStore(BenchContext &ctx)
{
    NoteDao &dao = ctx.app().notes();
    // Diaries over 50,000 notes get 3 repeats instead of 7.
    const int repeats = ctx.notes() > 50000 ? 3 : 7;
    // QList::value(0) yields a default-constructed category when there is none, and the query then
    // runs with that default's id.
    const int64_t category = ctx.app().categories().getByTimeDesc().result().value(0).id;

    ctx.measure(QStringLiteral("getByTimeDesc"), repeats, [&] { wait(dao.getByTimeDesc()); });
    ctx.measure(QStringLiteral("getCardsByTimeDesc (the timeline's light rows)"), repeats,
                [&] { wait(dao.getCardsByTimeDesc()); });
    ctx.measure(QStringLiteral("getByCategory"), repeats, [&] { wait(dao.getByCategory(category)); });
    ctx.measure(QStringLiteral("getTrash"), repeats, [&] { wait(dao.getTrash()); });
    ctx.measure(QStringLiteral("search (1 % hit)"), repeats,
                [&] { wait(dao.search(DiaryGenerator::rareKeyword(), std::nullopt, std::nullopt)); });
    ctx.measure(QStringLiteral("search (no hit)"), repeats,
                [&] { wait(dao.search(DiaryGenerator::missingKeyword(), std::nullopt, std::nullopt)); });
    // No keywords with year 2025 and month 3, so only the month filter is timed.
    ctx.measure(QStringLiteral("search (empty keywords, one month)"), repeats,
                [&] { wait(dao.search(QString(), 2025, 3)); });

    ctx.measure(QStringLiteral("getTodayWordCount"), repeats, [&] { wait(dao.getTodayWordCount()); });
    ctx.measure(QStringLiteral("getCurWeekWordCount"), repeats, [&] { wait(dao.getCurWeekWordCount()); });
    ctx.measure(QStringLiteral("getPreWeekWordCount"), repeats, [&] { wait(dao.getPreWeekWordCount()); });
    ctx.measure(QStringLiteral("getLast30WordCount"), repeats, [&] { wait(dao.getLast30WordCount()); });
    ctx.measure(QStringLiteral("get10Week"), repeats, [&] { wait(dao.get10Week()); });
    ctx.measure(QStringLiteral("get12Month"), repeats, [&] { wait(dao.get12Month()); });
    ctx.measure(QStringLiteral("get10Year"), repeats, [&] { wait(dao.get10Year()); });
    ctx.measure(QStringLiteral("getEmoji"), repeats, [&] { wait(dao.getEmoji(kThirtyDaysMs)); });
    ctx.measure(QStringLiteral("getTop3Emoji"), repeats, [&] { wait(dao.getTop3Emoji(kThirtyDaysMs)); });
    // All five are issued before any is waited for, so they may overlap; compare with the single
    // timings above.
    ctx.measure(QStringLiteral("statistics page: five requests together"), repeats, [&] {
        auto a = dao.getTodayWordCount();
        auto b = dao.getCurWeekWordCount();
        auto c = dao.getPreWeekWordCount();
        auto d = dao.getLast30WordCount();
        auto e = dao.getTop3Emoji(kThirtyDaysMs);
        a.waitForFinished();
        b.waitForFinished();
        c.waitForFinished();
        d.waitForFinished();
        e.waitForFinished();
    });

    ctx.measure(QStringLiteral("statistics snapshot: every figure of the page and the command"), repeats,
                [&] { wait(dao.getStatisticsSnapshot()); });

    // Read before measureUpdates, so the list holds the live notes without note 1.
    const QList<Note> all = dao.noteRepository()->all().result();
    measureUpdates(ctx, dao);
    ctx.measure(
        QStringLiteral("restore (all notes)"), 3, [&] { dao.restore(all).waitForFinished(); }, false);
}

static BenchRegistrar reg{"store", &runStore};

} // namespace
