#include "math/MathRenderer.h"

#include "base/BusyTracker.h"
#include "math/MathEngine.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

namespace {
// Pictures kept; past this the cache starts afresh (a long session of edits to many formulas).
constexpr int cacheLimit = 2000;
} // namespace

MathRenderer &MathRenderer::instance()
{
    static QPointer<MathRenderer> renderer;
    if (!renderer)
        renderer = new MathRenderer(QCoreApplication::instance());
    return *renderer;
}

MathRenderer::MathRenderer(QObject *parent) : QObject(parent) {}

MathRenderer::~MathRenderer()
{
    if (!m_thread)
        return;
    MathEngine *engine = m_engine;
    QMetaObject::invokeMethod(
        engine, [engine] { delete engine; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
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
    // The renderer outlives every job: its destructor waits for the worker to run out of them, and
    // answers posted to it after that are dropped with it.
    MathEngine *engine = m_engine;
    QMetaObject::invokeMethod(
        engine,
        [this, engine, request] {
            const MathPicture picture = engine->render(request);
            QMetaObject::invokeMethod(
                this, [this, request, picture] { deliver(request, picture); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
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
