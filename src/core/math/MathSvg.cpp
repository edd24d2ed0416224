/*
 * Prepares SVG text from a formula typesetter for a renderer without style sheets. It checks the
 * root element's viewBox and strips the root's width, height and style attributes. It writes
 * explicit stroke attributes onto rule lines and frames, then swaps "currentColor" for the given
 * colour. Sizes come from the viewBox divided by 1000, giving em.
 */
#include "math/MathSvg.h"

#include <QRegularExpression>
#include <QStringList>

namespace MathSvg {
namespace {

// Table rules and frames get their stroke from a style sheet; written as attributes they survive.
QString ruleAttributes(const QRegularExpressionMatch &m)
{
    QString tag = m.captured(0);
    QString extra;
    if (!tag.contains(QLatin1String("stroke-width=")))
        extra += QStringLiteral(" stroke-width=\"70\"");
    if (!tag.contains(QLatin1String("fill=")))
        extra += QStringLiteral(" fill=\"none\"");
    if (tag.contains(QLatin1String("mjx-dashed")))
        extra += QStringLiteral(" stroke-dasharray=\"140\"");
    else if (tag.contains(QLatin1String("mjx-dotted")))
        extra += QStringLiteral(" stroke-linecap=\"round\" stroke-dasharray=\"0,140\"");
    // Attributes go in before "/>" for a self-closing tag and before ">" otherwise.
    const qsizetype close = tag.endsWith(QLatin1String("/>")) ? tag.size() - 2 : tag.size() - 1;
    tag.insert(close, extra);
    return tag;
}

} // namespace

Box prepare(const QString &svg, const QString &colour)
{
    static const QRegularExpression rootTag(QStringLiteral(R"(<svg\b[^>]*>)"));
    static const QRegularExpression viewBox(QStringLiteral(R"re(viewBox="([^"]*)")re"));
    static const QRegularExpression exSize(QStringLiteral(R"re(\s(width|height|style)="[^"]*")re"));
    static const QRegularExpression rules(
        QStringLiteral(R"re(<(line|rect)\b[^>]*\b(data-line|data-frame|class="mjx-(solid|dashed|dotted)")[^>]*>)re"));

    Box box;
    const QRegularExpressionMatch root = rootTag.match(svg);
    if (!root.hasMatch())
        return box;
    const QRegularExpressionMatch vb = viewBox.match(root.captured(0));
    if (!vb.hasMatch())
        return box;
    // The viewBox must split on spaces into exactly four numbers. x is parsed only to check that
    // it is a number.
    const QStringList parts = vb.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return box;
    bool ok[4] = {};
    const double y = parts[1].toDouble(&ok[1]);
    const double w = parts[2].toDouble(&ok[2]);
    const double h = parts[3].toDouble(&ok[3]);
    parts[0].toDouble(&ok[0]);
    if (!ok[0] || !ok[1] || !ok[2] || !ok[3] || w <= 0 || h <= 0)
        return box;

    // The root's sizes are in ex, which a plain renderer does not know: the viewBox alone sizes it.
    QString head = root.captured(0);
    // Only the root tag loses these attributes; inner elements keep theirs.
    head.replace(exSize, QString());
    QString body = svg.mid(root.capturedEnd());
    QString out;
    out.reserve(svg.size() + 256);
    qsizetype from = 0;
    for (auto it = rules.globalMatch(body); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(body).mid(from, m.capturedStart() - from);
        out += ruleAttributes(m);
        from = m.capturedEnd();
    }
    out += QStringView(body).mid(from);
    // The head is added after the body is rewritten, so the rules pattern never looks at the root
    // tag.
    out.prepend(head);
    out.replace(QLatin1String("currentColor"), colour);

    box.svg = out.toUtf8();
    box.width = w / 1000.0;
    box.height = h / 1000.0;
    // y is the viewBox's top, negative above the baseline. For "0 -750 2000 1000", the box is 2 em
    // wide and 1 em high, and depth is (1000 - 750) / 1000 = 0.25 em, clamped at zero.
    box.depth = std::max(0.0, (h + y) / 1000.0);
    return box;
}

} // namespace MathSvg
