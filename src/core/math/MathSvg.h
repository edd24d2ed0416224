#pragma once

#include <QByteArray>
#include <QString>

// Turns the SVG text of a typeset formula into one a plain SVG renderer draws as the typesetter
// meant: no style sheets, no "currentColor", sizes in em instead of ex.
namespace MathSvg {

struct Box
{
    QByteArray svg;    // ready to render into any rectangle of the box's proportions
    double width = 0;  // in em
    double height = 0; // in em, depth included
    double depth = 0;  // in em below the baseline
    bool isValid() const { return width > 0 && height > 0; }
};

// `colour` is a "#rrggbb" name. An SVG without a usable viewBox gives an invalid box.
Box prepare(const QString &svg, const QString &colour);

} // namespace MathSvg
