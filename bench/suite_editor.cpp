#include "BenchContext.h"
#include "BenchRegistry.h"

#include "app/AppContext.h"

#include "editor/MarkdownEditorWrapWidget.h"
#include "editor/MarkdownHighlighter.h"
#include "editor/MarkdownPreviewWidget.h"
#include "store/AppDB.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

// About 100,000 UTF-16 code units of diary text: short paragraphs of mixed Chinese and
// Latin text with a little Markdown, as people write them.
QString longContent(int units)
{
    const QStringList lines = {
        QStringLiteral("今天早上去公园散步，看到很多人在打太极拳，空气很好。"),
        QStringLiteral("Wrote some **notes** about the trip and a ~~few~~ plans for the weekend."),
        QStringLiteral("- [ ] 买菜 - [x] 洗衣服"),
        QStringLiteral("晚上和朋友一起吃火锅，聊到很晚才回家 :smile:"),
        QStringLiteral("The rain stopped around noon; the streets smelled of wet leaves and coffee."),
        QString(),
    };
    QString text;
    text.reserve(units + 100);
    for (int i = 0; text.size() < units; ++i)
        text += lines[i % lines.size()] + QLatin1Char('\n');
    text.truncate(units);
    return text;
}

void pressKey(QWidget *target, Qt::Key key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

// One keystroke as the UI thread lives it: the key, the edit with its store, and the repaint.
double keystrokeMs(QPlainTextEdit *field, Qt::Key key, const QString &text)
{
    QElapsedTimer timer;
    timer.start();
    pressKey(field, key, text);
    field->viewport()->repaint();
    return timer.nsecsElapsed() / 1e6;
}

// Counts the paint events a widget receives.
class PaintCounter final : public QObject
{
public:
    int painted = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++painted;
        return false;
    }
};

// One keystroke until the field has painted it: the key, the edit with its store and its
// highlighting, then the event loop until the viewport's next paint event has been handled.
double keystrokeToPaintMs(QPlainTextEdit *field, PaintCounter &paints, Qt::Key key, const QString &text)
{
    QElapsedTimer timer;
    timer.start();
    const int before = paints.painted;
    pressKey(field, key, text);
    for (int i = 0; i < 10000 && paints.painted == before; ++i)
        QApplication::processEvents();
    return timer.nsecsElapsed() / 1e6;
}

// Fifty letters typed at the end of the note and fifty in its middle, each timed to its paint.
std::vector<double> typeAtEndAndMiddle(QPlainTextEdit *field, PaintCounter &paints)
{
    std::vector<double> times;
    for (const bool atEnd : {true, false}) {
        QTextCursor at = field->textCursor();
        at.setPosition(atEnd ? field->document()->characterCount() - 1 : field->document()->characterCount() / 2);
        field->setTextCursor(at);
        field->ensureCursorVisible();
        QApplication::processEvents();
        for (int i = 0; i < 50; ++i) {
            const QChar c = QLatin1Char(i % 9 == 8 ? '*' : char('a' + i % 26));
            times.push_back(keystrokeToPaintMs(field, paints, Qt::Key(c.toUpper().unicode()), QString(c)));
        }
    }
    return times;
}

void runEditor(BenchContext &ctx)
{
    constexpr int kUnits = 100000;
    Note note;
    note.id = 9'000'000'000'000LL;
    note.title = QStringLiteral("A long day");
    note.content = longContent(kUnits);
    ctx.app().notes().insert(note).waitForFinished();

    MarkdownEditorWrapWidget page(ctx.ui(), note);
    page.resize(1000, 760);
    page.show();
    QApplication::processEvents();
    QPlainTextEdit *field = page.contentField();
    field->setFocus();
    QTextCursor middle = field->textCursor();
    middle.setPosition(kUnits / 2);
    field->setTextCursor(middle);
    field->ensureCursorVisible();
    QApplication::processEvents();

    // Typing: letters, a few deletions, and cursor moves (which store the note too).
    std::vector<double> typing;
    const QString letters = QStringLiteral("the quick brown fox jumps over the lazy dog ");
    for (int i = 0; i < 400; ++i) {
        const QChar c = letters[i % letters.size()];
        if (i % 25 == 24)
            typing.push_back(keystrokeMs(field, Qt::Key_Backspace, QString()));
        else
            typing.push_back(keystrokeMs(field, Qt::Key(c.toUpper().unicode()), QString(c)));
    }
    std::vector<double> moves;
    for (int i = 0; i < 100; ++i)
        moves.push_back(keystrokeMs(field, i % 2 ? Qt::Key_Left : Qt::Key_Right, QString()));

    const double typingMedian = BenchContext::median(typing);
    const double typingP95 = BenchContext::percentile(typing, 95);
    ctx.record(QStringLiteral("editor keystroke, 100k-unit note, preview off (median)"), typingMedian);
    ctx.record(QStringLiteral("editor keystroke, 100k-unit note, preview off (p95)"), typingP95);
    ctx.record(QStringLiteral("editor cursor move, 100k-unit note (median)"), BenchContext::median(moves));

    // Key to painted field with the Markdown drawn, and the same with the highlighter taken off.
    PaintCounter paints;
    field->viewport()->installEventFilter(&paints);
    const std::vector<double> painted = typeAtEndAndMiddle(field, paints);
    page.highlighter()->setDocument(nullptr);
    const std::vector<double> plain = typeAtEndAndMiddle(field, paints);
    page.highlighter()->setDocument(field->document());
    QApplication::processEvents();
    field->viewport()->removeEventFilter(&paints);
    const double paintedMedian = BenchContext::median(painted);
    const double paintedMax = *std::max_element(painted.begin(), painted.end());
    ctx.record(QStringLiteral("editor key to paint, 100k-unit note, Markdown drawn (median)"), paintedMedian);
    ctx.record(QStringLiteral("editor key to paint, 100k-unit note, Markdown drawn (max of 100)"), paintedMax);
    ctx.record(QStringLiteral("editor key to paint, 100k-unit note, no highlighter (median)"),
               BenchContext::median(plain));
    ctx.note(QStringLiteral("editor: key to paint %1 ms median, %2 ms worst of 100 (goal <= 16 ms); "
                            "%3 ms median without the highlighter")
                 .arg(paintedMedian, 0, 'f', 3)
                 .arg(paintedMax, 0, 'f', 3)
                 .arg(BenchContext::median(plain), 0, 'f', 3));

    // The writes the keystrokes issued, drained on the database worker.
    QElapsedTimer drain;
    drain.start();
    ctx.app().db().worker().waitForDone();
    ctx.note(QStringLiteral("editor: %1 ms per keystroke (p95 %2 ms, goal < 8 ms); the worker finished the "
                            "queued writes %3 ms after the last key")
                 .arg(typingMedian, 0, 'f', 3)
                 .arg(typingP95, 0, 'f', 3)
                 .arg(drain.nsecsElapsed() / 1e6, 0, 'f', 1));

    // No keystroke waits for a write: with the worker held busy, typing goes on at the same pace.
    constexpr int kHoldMs = 400;
    ctx.app().db().worker().run([] { QThread::msleep(kHoldMs); });
    std::vector<double> busy;
    for (int i = 0; i < 50; ++i)
        busy.push_back(keystrokeMs(field, Qt::Key_A, QStringLiteral("a")));
    const double busyMax = *std::max_element(busy.begin(), busy.end());
    ctx.record(QStringLiteral("editor keystroke while the database worker is busy (max of 50)"), busyMax);
    ctx.note(QStringLiteral("editor: with the worker held for %1 ms, the slowest of 50 keystrokes took %2 ms")
                 .arg(kHoldMs)
                 .arg(busyMax, 0, 'f', 3));
    ctx.app().db().worker().waitForDone();

    // Switching to the rendered preview and back, each painted once. A long note is prepared off the UI
    // thread: the switch counts until its document is shown and painted, and a timer ticking on the UI
    // thread meanwhile (and for the layout steps that follow) measures the longest stretch it was blocked.
    std::vector<double> toPreview, back, blocked;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        double longest = 0;
        qint64 lastTick = 0;
        QTimer ticker;
        ticker.setInterval(0);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = t.nsecsElapsed();
            longest = std::max(longest, (now - lastTick) / 1e6);
            lastTick = now;
        });
        ticker.start();
        page.switchMode();
        MarkdownPreviewWidget *preview = page.preview();
        lastTick = t.nsecsElapsed();
        while (preview->isRendering())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        preview->viewport()->repaint();
        toPreview.push_back(t.nsecsElapsed() / 1e6);
        longest = std::max(longest, (t.nsecsElapsed() - lastTick) / 1e6);
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 400)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        ticker.stop();
        blocked.push_back(longest);
        t.restart();
        page.switchMode();
        page.contentField()->viewport()->repaint();
        back.push_back(t.nsecsElapsed() / 1e6);
    }
    ctx.record(QStringLiteral("editor switch to preview, 100k-unit note"), BenchContext::median(toPreview));
    ctx.record(QStringLiteral("editor switch to preview: longest UI-thread block (median of 5)"),
               BenchContext::median(blocked));
    ctx.record(QStringLiteral("editor switch back to writing, 100k-unit note"), BenchContext::median(back));

    ctx.app().notes().remove(note.id).waitForFinished();
}

} // namespace

static BenchRegistrar reg{"editor", &runEditor};
