#pragma once

#include "math/MathRequest.h"

#include <QJSValue>
#include <QObject>

#include <memory>

class QJSEngine;

// The typesetter in a script engine of its own; lives on the renderer's worker thread. The script
// engine is started by the first formula.
class MathEngine final : public QObject
{
    Q_OBJECT
public:
    MathEngine();
    ~MathEngine() override;

    MathPicture render(const MathRequest &request);

private:
    bool start();

    std::unique_ptr<QJSEngine> m_js;
    QJSValue m_tex2svg;
    QString m_startError;
};
