#pragma once

#include <QColor>
#include <QHashFunctions>
#include <QImage>
#include <QString>

// One formula to typeset, and everything its picture depends on.
struct MathRequest
{
    QString tex;
    bool display = false;
    QColor colour;          // of the text around it
    qreal emPixels = 16;    // the font size around it, in logical pixels
    qreal pixelRatio = 1.0; // of the screen it is shown on

    bool operator==(const MathRequest &other) const = default;
};

inline size_t qHash(const MathRequest &r, size_t seed = 0)
{
    return qHashMulti(seed, r.tex, r.display, r.colour.name(QColor::HexArgb), r.emPixels, r.pixelRatio);
}

// A typeset formula: a picture at the screen's pixel ratio, or the parser's message.
struct MathPicture
{
    QImage image;    // its device pixel ratio is the request's
    qreal depth = 0; // logical pixels of the picture below the text's baseline
    QString error;   // empty when the formula was typeset
    bool isValid() const { return !image.isNull(); }
};
