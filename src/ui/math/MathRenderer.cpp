#include "math/MathRenderer.h"

#include "base/BusyTracker.h"
#include "math/MathEngine.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QThread>

namespace {
// Pictures kept; past this the cache starts afresh (a long session of edits to many formulas).
constexpr int cacheLimit = 2000;
// How long closing waits for the interrupted worker to end before letting it go.
constexpr int quitWaitMs = 1000;
} // namespace

MathRenderer::MathRenderer(QObject *parent) : QObject(parent) {}

MathRenderer::~MathRenderer()
{
    if (!m_thread)
        return;
    // The formula under way is interrupted and the ones still queued are answered at once, so the
    // worker ends within moments. Closing never waits for it longer than a moment: a worker still
    // busy then is let go, and it deletes its engine itself when it ends.
    m_engine->stop();
    MathEngine *engine = m_engine;
    connect(
        m_thread, &QThread::finished, m_thread, [engine] { delete engine; }, Qt::DirectConnection);
    m_thread->quit();
    if (m_thread->wait(QDeadlineTimer(quitWaitMs)))
        delete m_thread;
    for (int i = 0; i < m_running.size(); ++i)
        BusyTracker::end();
}

void MathRenderer::start()
{
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("math"));
    m_engine = new MathEngine;
    m_engine->moveToThread(m_thread);
    connect(m_engine, &MathEngine::finished, this, &MathRenderer::deliver, Qt::QueuedConnection);
    m_thread->start();
}

std::optional<MathPicture> MathRenderer::cached(const MathRequest &request) const
{
    const auto it = m_cache.constFind(request);
    if (it == m_cache.cend())
        return std::nullopt;
    return it.value();
}

void MathRenderer::request(const MathRequest &request)
{
    if (m_cache.contains(request) || m_running.contains(request))
        return;
    if (!m_thread)
        start();
    m_running.insert(request);
    BusyTracker::begin();
    // The answer comes back as a signal, which a renderer that is gone no longer receives.
    MathEngine *engine = m_engine;
    QMetaObject::invokeMethod(
        engine, [engine, request] { engine->renderAndReport(request); }, Qt::QueuedConnection);
}

void MathRenderer::deliver(const MathRequest &request, const MathPicture &picture)
{
    if (!m_running.remove(request))
        return;
    BusyTracker::end();
    if (m_cache.size() >= cacheLimit)
        m_cache.clear();
    m_cache.insert(request, picture);
    Q_EMIT finished(request);
}
