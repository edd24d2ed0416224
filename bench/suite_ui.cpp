/*
 * Times the timeline page against the generated diary: a search entered in the window before and
 * after the search index is built, the first paint of the list after its query, the batched layout
 * of the whole list, and scrolling it end to end twice. Each timing builds a real TimelineWidget
 * 1280 minus 72 pixels wide and 800 high, and pumps the event loop until a PaintCounter on the
 * list's viewport sees a paint or the model's row count changes. runUi runs these in order and
 * records medians of five runs to the BenchContext.
 */
#include "BenchContext.h"
#include "BenchRegistry.h"

#include "DiaryGenerator.h"
#include "app/AppContext.h"

#include "model/NoteListWrap.h"
#include "model/SearchInfo.h"
#include "notes/NoteAction.h"
#include "notes/NoteListModel.h"
#include "notes/NoteListWidget.h"
#include "notes/TimelineWidget.h"
#include "store/AppDB.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QListView>
#include <QScrollBar>

#include <vector>

namespace {

// Counts the paints of one widget.
class PaintCounter final : public QObject
{
public:
    // Paint events seen so far; callers reset it to 0 before waiting for a fresh paint.
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false lets the paint reach the viewport; the filter only counts.
        return false;
    }
};

NoteListWrap timelineWrap(const QList<Note> &notes)
{
    NoteListWrap wrap;
    wrap.titleInfo.title = QStringLiteral("全部日记");
    wrap.noteList = notes;
    return wrap;
}

// From the query's result to the first painted list, as the home page does it.
double firstPaintMs(BenchContext &ctx, const QList<Note> &notes)
{
    QElapsedTimer timer;
    timer.start();
    // Built inside the timed span, so constructing the page and filling its model count toward the
    // first paint.
    TimelineWidget page(ctx.ui(), timelineWrap(notes));
    page.resize(1280 - 72, 800);
    PaintCounter counter;
    // The viewport is where the cards are drawn, so its paints mark the list as shown.
    page.noteList()->view()->viewport()->installEventFilter(&counter);
    page.show();
    // Polls in slices of at most 5 ms until the first paint arrives.
    while (counter.paints == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return timer.nsecsElapsed() / 1e6;
}

struct ScrollResult
{
    double totalMs;
    int cards;
};

// Scrolls the whole list a viewport at a time, painting each step synchronously.
ScrollResult scrollOnce(QListView *view)
{
    QScrollBar *bar = view->verticalScrollBar();
    QWidget *viewport = view->viewport();
    bar->setValue(0);
    int cards = 0;
    QElapsedTimer timer;
    timer.start();
    // Steps one viewport height at a time, so each pass shows the next screen; the loop ends after
    // the step at or past the bar's maximum, which setValue clamps to.
    for (int value = 0;; value += viewport->height()) {
        bar->setValue(value);
        // repaint() paints at once, so each screen's paint falls inside the timer instead of being
        // queued.
        viewport->repaint();
        const QModelIndex top = view->indexAt(QPoint(10, 0));
        const QModelIndex bottom = view->indexAt(QPoint(10, viewport->height() - 1));
        // When the bottom edge lies below the last card, the model's last row is taken: top row 40
        // in a 45-row model gives 44 − 40 + 1 = 5 cards.
        const int last = bottom.isValid() ? bottom.row() : view->model()->rowCount() - 1;
        if (top.isValid())
            cards += last - top.row() + 1;
        if (value >= bar->maximum())
            break;
    }
    return {timer.nsecsElapsed() / 1e6, cards};
}

// From Enter in the search bar of the timeline to the painted list of hits, as the window does it.
double searchInWindowMs(BenchContext &ctx, const QList<Note> &cards)
{
    TimelineWidget page(ctx.ui(), timelineWrap(cards));
    page.resize(1280 - 72, 800);
    page.show();
    NoteListWidget *list = page.noteList();
    PaintCounter counter;
    list->view()->viewport()->installEventFilter(&counter);
    // Lets the page lay out and start its loads, then waits for the worker so leftover loading is
    // not timed.
    QCoreApplication::processEvents();
    ctx.app().db().worker().waitForDone();
    // The search bar is opened before the timer starts, so only the search itself is measured.
    list->actionCallback(SearchInfo{}, NoteActionId::OpenSearch);
    QCoreApplication::processEvents();
    // The search counts as done once the model's row count moves away from this value.
    const int before = list->model()->rowCount();
    QElapsedTimer timer;
    timer.start();
    list->actionCallback(SearchInfo{DiaryGenerator::rareKeyword(), std::nullopt, std::nullopt, {}},
                         NoteActionId::Search);
    while (list->model()->rowCount() == before)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Reset after the rows change, so only a paint of the hits ends the wait.
    counter.paints = 0;
    while (counter.paints == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return timer.nsecsElapsed() / 1e6;
}

void runUi(BenchContext &ctx)
{
    // The light card rows, as the timeline's query returns them, seed the page for the search
    // timings.
    const QList<Note> cards = ctx.app().notes().getCardsByTimeDesc().result();
    std::vector<double> searches;
    for (int i = 0; i < 5; ++i)
        searches.push_back(searchInWindowMs(ctx, cards));
    ctx.record(QStringLiteral("search in the window, rare word (Enter to list shown)"), BenchContext::median(searches));
    // The same once the search index is whole.
    SearchIndex &index = ctx.app().db().searchIndex();
    // Builds batches until one reports false, which the loop takes as the index being whole.
    while (index.buildBatch().result()) {
    }
    searches.clear();
    for (int i = 0; i < 5; ++i)
        searches.push_back(searchInWindowMs(ctx, cards));
    ctx.record(QStringLiteral("search in the window, rare word, through the index"), BenchContext::median(searches));

    // Full notes, not cards, for the paint, layout and scroll timings.
    const QList<Note> notes = ctx.app().notes().getByTimeDesc().result();
    ctx.note(QStringLiteral("ui: timeline of %1 live notes").arg(notes.size()));

    std::vector<double> firsts;
    for (int i = 0; i < 5; ++i)
        firsts.push_back(firstPaintMs(ctx, notes));
    const double first = BenchContext::median(firsts);
    ctx.record(QStringLiteral("ui timeline first paint after query"), first);
    ctx.note(QStringLiteral("ui: first paint %1 ms after the query returned (goal < 150 ms): %2")
                 .arg(first, 0, 'f', 1)
                 .arg(first < 150 ? QStringLiteral("met") : QStringLiteral("missed")));

    TimelineWidget page(ctx.ui(), timelineWrap(notes));
    page.resize(1280 - 72, 800);
    page.show();
    QListView *view = page.noteList()->view();
    // The last row's rect becomes valid only once layout reaches it, so this wait times the
    // batched layout, capped at 20 s.
    const QModelIndex lastIndex = view->model()->index(view->model()->rowCount() - 1, 0);
    QElapsedTimer layout;
    layout.start();
    while (!view->visualRect(lastIndex).isValid() && layout.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ctx.note(QStringLiteral("ui: whole list laid out in %1 ms (in batches, after the first paint)")
                 .arg(layout.nsecsElapsed() / 1e6, 0, 'f', 1));

    // The first pass paints each card for the first time; the second repaints the same cards and
    // is reported as cached.
    const ScrollResult cold = scrollOnce(view);
    const ScrollResult warm = scrollOnce(view);
    // Zero cards (an empty timeline) gives 0 instead of a division by zero; otherwise e.g. 600 ms
    // over 1,200 cards is 0.5 ms per card.
    const double coldPerCard = cold.cards ? cold.totalMs / cold.cards : 0;
    const double warmPerCard = warm.cards ? warm.totalMs / warm.cards : 0;
    ctx.record(QStringLiteral("ui timeline scroll whole list (first time)"), cold.totalMs);
    ctx.record(QStringLiteral("ui timeline scroll whole list (again)"), warm.totalMs);
    ctx.record(QStringLiteral("ui card paint, first time"), coldPerCard);
    ctx.record(QStringLiteral("ui card paint, cached"), warmPerCard);
    ctx.note(QStringLiteral("ui: %1 cards painted per scroll; %2 ms per card the first time, %3 ms cached "
                            "(goal < 1 ms): %4")
                 .arg(cold.cards)
                 .arg(coldPerCard, 0, 'f', 3)
                 .arg(warmPerCard, 0, 'f', 3)
                 .arg(coldPerCard < 1.0 ? QStringLiteral("met") : QStringLiteral("missed")));
}

static BenchRegistrar reg{"ui", &runUi};

} // namespace
