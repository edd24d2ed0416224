#include "BenchContext.h"
#include "BenchRegistry.h"

#include "image/AppImage.h"

#include "editor/MarkdownPreviewWidget.h"
#include "math/MathMarkdown.h"
#include "math/MathRenderer.h"
#include "math/PreviewMath.h"
#include "theme/Theme.h"

#include <QApplication>
#include <QElapsedTimer>

#include <vector>

namespace {

// A note of `units` UTF-16 code units; every `mathEvery`-th line holds an inline formula (0: none).
QString noteText(int units, int mathEvery)
{
    QString text;
    text.reserve(units + 200);
    for (int i = 0; text.size() < units; ++i) {
        text += QStringLiteral("今天写了一些笔记，关于 **周末** 的计划和 `code` 片段，还有 English words here.");
        if (mathEvery > 0 && i % mathEvery == 0)
            text += QStringLiteral(" 公式 $x_{%1}^2 + \\frac{a}{%1}$ 结束。").arg(i);
        text += QLatin1Char('\n');
    }
    text.truncate(units);
    return text;
}

double msSince(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

// Runs the event loop until `done` holds; false when `timeoutMs` passed first.
template <typename F> bool waitFor(F done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// Typesets `tex` and waits for it; returns the milliseconds it took.
double typesetMs(MathRenderer &renderer, const QString &tex)
{
    const MathRequest request{tex, false, Theme::palette().text, 14, 1.0};
    QElapsedTimer t;
    t.start();
    renderer.request(request);
    const bool done = waitFor([&] { return renderer.cached(request).has_value(); }, 60000);
    return done ? msSince(t) : -1;
}

void runMath(BenchContext &ctx)
{
    // The preview of a long note without formulas: the scan for dollars is all that is added.
    const QString plain = noteText(100000, 0);
    std::vector<double> scan;
    for (int i = 0; i < 9; ++i) {
        QElapsedTimer t;
        t.start();
        const MathMarkdown::Placed placed = MathMarkdown::place(plain, QStringLiteral("m:"));
        scan.push_back(msSince(t));
    }
    ctx.record(QStringLiteral("math scan of a 100k-unit note without formulas"), BenchContext::median(scan));

    // The switch to the preview of a long note without formulas is timed by the editor suite.
    MarkdownPreviewWidget preview(ctx.ui().images, ctx.ui().math);
    preview.resize(800, 600);
    preview.show();
    preview.setPreviewMarkdown(plain.left(2000));
    ctx.note(QStringLiteral("math: typesetter started by a note without formulas: %1")
                 .arg(ctx.ui().math.isStarted() ? QStringLiteral("yes") : QStringLiteral("no")));

    // The typesetter: engine start with the first formula, then new and known formulas.
    ctx.record(QStringLiteral("math first formula (starts the engine)"),
               typesetMs(ctx.ui().math, QStringLiteral("E=mc^2")));
    std::vector<double> fresh;
    for (int i = 0; i < 20; ++i)
        fresh.push_back(typesetMs(ctx.ui().math, QStringLiteral("\\sum_{k=1}^{%1} \\frac{k^2}{%1+k}").arg(i)));
    ctx.record(QStringLiteral("math new formula (median of 20)"), BenchContext::median(fresh));
    std::vector<double> known;
    for (int i = 0; i < 20; ++i)
        known.push_back(typesetMs(ctx.ui().math, QStringLiteral("\\sum_{k=1}^{%1} \\frac{k^2}{%1+k}").arg(i)));
    ctx.record(QStringLiteral("math known formula (median of 20)"), BenchContext::median(known));

    // A 20k-unit note with a formula on every tenth line: shown at once, formulas in as they come.
    // The same note without formulas is the yardstick.
    QElapsedTimer bare;
    bare.start();
    preview.setPreviewMarkdown(noteText(20000, 0));
    preview.viewport()->repaint();
    ctx.record(QStringLiteral("preview of a 20k-unit note without formulas"), msSince(bare));
    const QString withMath = noteText(20000, 10);
    QElapsedTimer t;
    t.start();
    preview.setPreviewMarkdown(withMath);
    preview.viewport()->repaint();
    const double shown = msSince(t);
    const bool settled = waitFor([&] { return preview.math()->pending() == 0; }, 600000);
    const double all = msSince(t);
    ctx.record(QStringLiteral("preview of a 20k-unit note with formulas, first paint"), shown);
    ctx.record(QStringLiteral("preview of a 20k-unit note with formulas, all typeset"), settled ? all : -1);
    ctx.note(QStringLiteral("math: %1 formulas in the 20k-unit note").arg(preview.math()->formulas().size()));
    QElapsedTimer again;
    again.start();
    preview.setPreviewMarkdown(withMath + QLatin1Char(' '));
    preview.viewport()->repaint();
    ctx.record(QStringLiteral("preview of the same note again, formulas cached"), msSince(again));
}

} // namespace

static BenchRegistrar reg{"math", &runMath};
