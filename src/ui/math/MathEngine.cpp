/*
 * Typesets TeX formulas into images by calling the `tex2svg` function of a script module loaded
 * into a QJSEngine, then rasterising the returned SVG with QSvgRenderer. `render` is the entry: it
 * turns away overlong or stopped requests, starts the engine through `start`, warms it with a
 * throwaway formula the first time, then runs the real call under a MathWatchdog whose own thread
 * interrupts the engine once the time limit passes. A late or stopped call throws the engine away
 * so the next formula starts afresh; a successful one goes to `draw`, which fits the picture into
 * the side and area caps. Other threads touch only `m_stopped` and, under `m_jsLock`, `m_js`
 * through `interrupt`.
 */
#include "math/MathEngine.h"

#include "math/MathSvg.h"

#include <QJSEngine>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <optional>
#include <thread>

namespace {
const QString bundlePath = QStringLiteral(":/orvalen/Orvalen/Math/tex-svg.mjs");
} // namespace

const QString MathEngine::tooComplex = QStringLiteral("公式过于复杂");

// Calls `fire` on a thread of its own when an armed deadline passes before it is disarmed.
class MathWatchdog
{
public:
    // `m_thread` is the last member, so the lock, condition and flags exist before `run` starts on
    // the new thread.
    explicit MathWatchdog(std::function<void()> fire) : m_fire(std::move(fire)), m_thread([this] { run(); }) {}
    ~MathWatchdog()
    {
        {
            std::lock_guard lock(m_lock);
            m_quit = true;
        }
        m_wake.notify_one();
        // Waits for `run` to leave its loop, including any `fire` call under way.
        m_thread.join();
    }
    MathWatchdog(const MathWatchdog &) = delete;
    MathWatchdog &operator=(const MathWatchdog &) = delete;

    void arm(std::chrono::milliseconds limit)
    {
        {
            std::lock_guard lock(m_lock);
            // Arming again replaces a pending deadline and clears the report of an earlier one.
            m_deadline = std::chrono::steady_clock::now() + limit;
            m_fired = false;
        }
        // Wakes `run` from its untimed wait so it starts waiting on the new deadline.
        m_wake.notify_one();
    }
    // True when the deadline passed (and `fire` was called) before this.
    bool disarm()
    {
        std::lock_guard lock(m_lock);
        // Once the deadline is cleared under the lock, `run` can no longer fire for this arming.
        m_deadline.reset();
        return m_fired;
    }

private:
    void run()
    {
        std::unique_lock lock(m_lock);
        while (!m_quit) {
            if (!m_deadline) {
                m_wake.wait(lock);
                continue;
            }
            // A timeout can race with `disarm` or a new `arm`, so the deadline is checked again:
            // it must still be set and have passed. Spurious wakeups just loop back into the wait.
            if (m_wake.wait_until(lock, *m_deadline) == std::cv_status::timeout && m_deadline &&
                std::chrono::steady_clock::now() >= *m_deadline) {
                m_deadline.reset();
                m_fired = true;
                // `fire` runs with `m_lock` held, so it must not call `arm` or `disarm`.
                m_fire();
            }
        }
    }

    std::function<void()> m_fire;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::optional<std::chrono::steady_clock::time_point> m_deadline;
    bool m_fired = false;
    bool m_quit = false;
    std::thread m_thread;
};

// The watchdog calls `interrupt` from its own thread.
MathEngine::MathEngine() : m_watchdog(std::make_unique<MathWatchdog>([this] { interrupt(); })) {}

MathEngine::~MathEngine()
{
    // The watchdog thread is joined first, so no interruption can reach the engine while it is
    // being dropped.
    m_watchdog.reset();
    dropScriptEngine();
}

void MathEngine::interrupt()
{
    // Holds the lock so `m_js` cannot be swapped or destroyed during `setInterrupted`.
    std::lock_guard lock(m_jsLock);
    if (m_js)
        m_js->setInterrupted(true);
}

void MathEngine::stop()
{
    // Set before interrupting, so code that checks it after the interrupted call returns sees it,
    // and `start` marks any engine made later.
    m_stopped = true;
    interrupt();
}

// After an interruption the typesetter's own state may be half changed: the next formula gets a
// fresh script engine.
void MathEngine::dropScriptEngine()
{
    // Cleared first, while the engine that owns the function still exists.
    m_tex2svg = QJSValue();
    std::unique_ptr<QJSEngine> old;
    {
        std::lock_guard lock(m_jsLock);
        // The old engine is destroyed when `old` leaves scope, after the lock is released, so
        // `interrupt` is not held up by its teardown.
        old = std::move(m_js);
    }
}

bool MathEngine::start()
{
    if (m_tex2svg.isCallable())
        return true;
    // A failed start is remembered: every later request gets the same message without importing
    // again.
    if (!m_startError.isEmpty())
        return false;
    {
        auto js = std::make_unique<QJSEngine>();
        std::lock_guard lock(m_jsLock);
        m_js = std::move(js);
        // `stop` may have come after the check in `render`; marking the new engine makes the
        // import return at once.
        if (m_stopped)
            m_js->setInterrupted(true);
    }
    const QJSValue module = m_js->importModule(bundlePath);
    // A stop is not recorded as a start error, so it does not become the message later requests
    // get.
    if (m_stopped)
        return false;
    if (module.isError() || !module.property(QStringLiteral("tex2svg")).isCallable()) {
        m_startError = QStringLiteral("公式渲染器无法启动：%1").arg(module.toString());
        qWarning("math: %s", qPrintable(m_startError));
        return false;
    }
    m_tex2svg = module.property(QStringLiteral("tex2svg"));
    return true;
}

void MathEngine::renderAndReport(const MathRequest &request)
{
    Q_EMIT finished(request, render(request));
}

MathPicture MathEngine::render(const MathRequest &request)
{
    MathPicture picture;
    // The bound is inclusive: 4000 code units are turned away, 3999 go on.
    if (request.tex.size() >= maxTexLength) {
        picture.error = tooComplex;
        return picture;
    }
    if (m_stopped) {
        picture.error = tooComplex;
        return picture;
    }
    // The typesetter's start is not held to the limit: on a busy machine it alone may take longer.
    const bool first = !m_tex2svg.isCallable();
    if (!start()) {
        picture.error = m_stopped ? tooComplex : m_startError;
        return picture;
    }
    if (first) {
        // Warm-up call whose result is ignored; it takes the first call's cost before the watchdog
        // is armed.
        m_tex2svg.call({QJSValue(QStringLiteral("x")), QJSValue(false)});
        if (m_stopped) {
            picture.error = tooComplex;
            return picture;
        }
    }
    m_watchdog->arm(std::chrono::milliseconds(timeLimitMs));
    const QJSValue result = m_tex2svg.call({QJSValue(request.tex), QJSValue(request.display)});
    // True when the watchdog already interrupted this call; the engine may be half changed, so it
    // is dropped below.
    const bool late = m_watchdog->disarm();
    if (late || m_stopped) {
        dropScriptEngine();
        picture.error = tooComplex;
        return picture;
    }
    if (result.isError()) {
        picture.error = result.toString();
        return picture;
    }
    // The script reports parse errors in an `error` property; empty means `svg` holds the picture.
    picture.error = result.property(QStringLiteral("error")).toString();
    if (!picture.error.isEmpty())
        return picture;
    return draw(request, result.property(QStringLiteral("svg")).toString());
}

// The picture at the request's size and pixel ratio, or scaled down to the largest allowed.
MathPicture MathEngine::draw(const MathRequest &request, const QString &svgText)
{
    MathPicture picture;
    const MathSvg::Box box = MathSvg::prepare(svgText, request.colour.name(QColor::HexRgb));
    QSvgRenderer svg(box.svg);
    // A zero or negative ratio is taken as 1.
    const qreal ratio = request.pixelRatio > 0 ? request.pixelRatio : 1.0;
    // Box sizes are in ems: e.g. 2 em wide at 16 px and ratio 2 gives 64 device pixels.
    const double width = box.width * request.emPixels * ratio;
    const double height = box.height * request.emPixels * ratio;
    if (!box.isValid() || !svg.isValid() || !std::isfinite(width) || !std::isfinite(height)) {
        picture.error = QStringLiteral("公式无法绘制");
        return picture;
    }
    // The strictest cap wins: 8192 × 1024 device pixels gives min(1, 0.5, 4, √0.5 ≈ 0.71) = 0.5,
    // drawn at 4096 × 512.
    const double scale = std::min(
        {1.0, maxPictureSide / width, maxPictureSide / height, std::sqrt(double(maxPicturePixels) / (width * height))});
    // Clamped to at least one pixel so a tiny formula still makes a valid image.
    const QSize pixels(std::clamp(int(std::ceil(width * scale)), 1, maxPictureSide),
                       std::clamp(int(std::ceil(height * scale)), 1, maxPictureSide));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        picture.error = tooComplex;
        return picture;
    }
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter, QRectF(0, 0, width * scale, height * scale));
    }
    // The ratio is set only after painting, so the SVG was drawn in device pixels.
    image.setDevicePixelRatio(ratio);
    picture.image = image;
    // Multiplied by scale but not by ratio, so the depth stays in logical pixels.
    picture.depth = box.depth * request.emPixels * scale;
    return picture;
}
