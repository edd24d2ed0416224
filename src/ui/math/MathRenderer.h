#pragma once

#include "math/MathRequest.h"

#include <QHash>
#include <QObject>
#include <QSet>

#include <optional>

class MathEngine;
class QThread;

// Typesets formulas off the UI thread and keeps the pictures. The worker thread and its script
// engine start with the first request, so a diary without formulas never pays for them. Each
// formula has a time limit (see MathEngine), and closing interrupts the worker instead of waiting.
class MathRenderer final : public QObject
{
    Q_OBJECT
public:
    // `main` makes the application's one renderer; tests make their own.
    explicit MathRenderer(QObject *parent = nullptr);
    ~MathRenderer() override;

    // The finished picture (or the parser's message) of a request made before.
    std::optional<MathPicture> cached(const MathRequest &request) const;
    // Starts typesetting `request` unless it is done or under way; `finished` tells when it is in.
    void request(const MathRequest &request);
    // Requests still under way.
    int pending() const { return int(m_running.size()); }
    // True once the worker thread exists.
    bool isStarted() const { return m_thread != nullptr; }

Q_SIGNALS:
    void finished(const MathRequest &request);

private:
    void start();
    void deliver(const MathRequest &request, const MathPicture &picture);

    QThread *m_thread = nullptr;
    MathEngine *m_engine = nullptr; // lives on m_thread
    QHash<MathRequest, MathPicture> m_cache;
    QSet<MathRequest> m_running;
};
