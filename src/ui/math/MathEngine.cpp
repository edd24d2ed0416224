#include "math/MathEngine.h"

#include "math/MathSvg.h"

#include <QJSEngine>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace {
const QString bundlePath = QStringLiteral(":/orvalen/Orvalen/Math/tex-svg.mjs");
}

MathEngine::MathEngine() = default;
MathEngine::~MathEngine() = default;

bool MathEngine::start()
{
    if (m_tex2svg.isCallable())
        return true;
    if (!m_startError.isEmpty())
        return false;
    m_js = std::make_unique<QJSEngine>();
    const QJSValue module = m_js->importModule(bundlePath);
    if (module.isError() || !module.property(QStringLiteral("tex2svg")).isCallable()) {
        m_startError = QStringLiteral("公式渲染器无法启动：%1").arg(module.toString());
        qWarning("math: %s", qPrintable(m_startError));
        return false;
    }
    m_tex2svg = module.property(QStringLiteral("tex2svg"));
    return true;
}

MathPicture MathEngine::render(const MathRequest &request)
{
    MathPicture picture;
    if (!start()) {
        picture.error = m_startError;
        return picture;
    }
    const QJSValue result = m_tex2svg.call({QJSValue(request.tex), QJSValue(request.display)});
    if (result.isError()) {
        picture.error = result.toString();
        return picture;
    }
    picture.error = result.property(QStringLiteral("error")).toString();
    if (!picture.error.isEmpty())
        return picture;

    const MathSvg::Box box =
        MathSvg::prepare(result.property(QStringLiteral("svg")).toString(), request.colour.name(QColor::HexRgb));
    QSvgRenderer svg(box.svg);
    if (!box.isValid() || !svg.isValid()) {
        picture.error = QStringLiteral("公式无法绘制");
        return picture;
    }
    const qreal ratio = request.pixelRatio > 0 ? request.pixelRatio : 1.0;
    const QSize pixels(std::max(1, int(std::ceil(box.width * request.emPixels * ratio))),
                       std::max(1, int(std::ceil(box.height * request.emPixels * ratio))));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter, QRectF(0, 0, box.width * request.emPixels * ratio, box.height * request.emPixels * ratio));
    }
    image.setDevicePixelRatio(ratio);
    picture.image = image;
    picture.depth = box.depth * request.emPixels;
    return picture;
}
