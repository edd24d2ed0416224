#pragma once

#include "math/MathRequest.h"

#include <QJSValue>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

class QJSEngine;
class MathWatchdog;

// The typesetter in a script engine of its own; lives on the renderer's worker thread. The script
// engine is started by the first formula. A formula that is too long, or that runs past its time,
// gives `tooComplex` instead of a picture; a picture too large is drawn scaled down to fit.
class MathEngine final : public QObject
{
    Q_OBJECT
public:
    MathEngine();
    ~MathEngine() override;

    static const QString tooComplex;
    // Formulas from this many UTF-16 code units on are not typeset.
    static constexpr int maxTexLength = 4000;
    // A formula is interrupted after this long. The first one, which also starts the typesetter,
    // gets the time of its start on top.
    static constexpr int timeLimitMs = 2000;
    // The largest picture, in device pixels: each side, and its area (16 MB at 4 bytes a pixel).
    static constexpr int maxPictureSide = 4096;
    static constexpr qint64 maxPicturePixels = qint64(4096) * 1024;

    MathPicture render(const MathRequest &request);
    // Typesets `request` and reports it with `finished`.
    void renderAndReport(const MathRequest &request);

    // Interrupts the formula under way; every later `render` answers at once. Safe on any thread.
    void stop();

Q_SIGNALS:
    void finished(const MathRequest &request, const MathPicture &picture);

private:
    bool start();
    MathPicture draw(const MathRequest &request, const QString &svgText);
    void interrupt();
    void dropScriptEngine();

    std::unique_ptr<QJSEngine> m_js;
    std::mutex m_jsLock; // guards m_js against interruption from other threads while it changes
    QJSValue m_tex2svg;
    QString m_startError;
    std::atomic<bool> m_stopped{false};
    std::unique_ptr<MathWatchdog> m_watchdog;
};
