#include "BenchContext.h"
#include "BenchRegistry.h"

#include "app/AppContext.h"

#include "statistics/StatisticsWidget.h"
#include "stats/StatisticsDataUtil.h"
#include "stats/WordCloudUtil.h"
#include "store/AppDB.h"
#include "store/DbWorker.h"
#include "store/NoteRepositoryImpl.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPixmap>

#include <vector>

namespace {

struct PageTimes
{
    double loadedMs;
    double drawnMs;
};

// From opening the statistics page to the page drawn with every result: its snapshot (the cards, the
// chart, the streaks and the heat map), the word cloud (its read, segmentation and layout) and a full
// paint of the page. The wait sleeps in
// the event loop, so the benchmark does not take a core from the workers it is timing.
PageTimes openPage(const UiContext &ui)
{
    QElapsedTimer timer;
    timer.start();
    StatisticsWidget page(ui);
    page.resize(1280 - 72, 800);
    QEventLoop loop;
    QObject::connect(&page, &StatisticsWidget::loaded, &loop, &QEventLoop::quit);
    page.show();
    if (!page.isLoaded())
        loop.exec();
    const double loaded = timer.nsecsElapsed() / 1e6;
    page.grab();
    return {loaded, timer.nsecsElapsed() / 1e6};
}

void runStatistics(BenchContext &ctx)
{
    NoteDao &dao = ctx.app().notes();
    ctx.measure(QStringLiteral("statistics: five requests of the page"), 7, [&] {
        auto today = dao.getTodayWordCount();
        auto cur = dao.getCurWeekWordCount();
        auto pre = dao.getPreWeekWordCount();
        auto days = StatisticsDataUtil::get30Day(dao);
        auto moods = dao.getTop3Emoji(2592000000);
        today.waitForFinished();
        cur.waitForFinished();
        pre.waitForFinished();
        days.waitForFinished();
        moods.waitForFinished();
    });
    // What the page and `orvalen stats` read: every figure from one read of the live notes, each note's
    // text decoded and counted (WritingCount) on the worker, with the streaks and the heat map's days.
    int days = 0;
    ctx.measure(QStringLiteral("statistics: one snapshot, every figure"), 7,
                [&] { days = int(dao.getStatisticsSnapshot().result().writtenDays.size()); });
    ctx.note(QStringLiteral("statistics: %1 days written").arg(days));
    // The read alone, with and without each note's text decoded and counted.
    NoteRepositoryImpl *repo = dao.noteRepository();
    ctx.measure(QStringLiteral("statistics: live rows, lengths only"), 7,
                [&] { dao.worker()->run([repo] { return repo->liveStatRowsNow(false).size(); }).waitForFinished(); });
    ctx.measure(QStringLiteral("statistics: live rows, writing counted"), 7,
                [&] { dao.worker()->run([repo] { return repo->liveStatRowsNow(true).size(); }).waitForFinished(); });
    int words = 0;
    ctx.measure(QStringLiteral("statistics: word cloud of the last 30 days"), 7,
                [&] { words = int(WordCloudUtil::load(dao).result().size()); });
    ctx.note(QStringLiteral("statistics: the word cloud keeps %1 words").arg(words));

    openPage(ctx.ui()); // warms fonts, icons and the chart's first use
    std::vector<double> runs;
    std::vector<double> paints;
    for (int i = 0; i < 7; ++i) {
        const PageTimes t = openPage(ctx.ui());
        runs.push_back(t.drawnMs);
        paints.push_back(t.drawnMs - t.loadedMs);
    }
    const double median = BenchContext::median(runs);
    ctx.record(QStringLiteral("statistics page: full paint after the last result"), BenchContext::median(paints));
    ctx.record(QStringLiteral("statistics page fully drawn"), median, median / ctx.floorMs());
    ctx.note(QStringLiteral("statistics: page fully drawn in %1 ms (goal < 300 ms): %2")
                 .arg(median, 0, 'f', 1)
                 .arg(median < 300 ? QStringLiteral("met") : QStringLiteral("missed")));
}

static BenchRegistrar reg{"statistics", &runStatistics};

} // namespace
