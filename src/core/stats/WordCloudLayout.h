#pragma once

#include "stats/WordCount.h"

#include <QList>
#include <QRectF>
#include <QSizeF>

#include <functional>

// Places the words of a word cloud in an area without overlap: the most frequent word in the
// middle at the largest size, the others along a spiral around it, each sized by its count
// between `minPixelSize` and `maxPixelSize`. When not every word fits, all sizes shrink together
// and the placing starts again; a word that does not fit even at the smallest size is left out.
class WordCloudLayout final
{
public:
    // The size of `word` drawn at `pixelSize`.
    using Measure = std::function<QSizeF(const QString &word, int pixelSize)>;

    struct Placed
    {
        QString word;
        int count = 0;
        int pixelSize = 0;
        QRectF rect;
        // Which of the cloud's colours to use: the position in count order, cycling.
        int colour = 0;
    };

    static constexpr int minPixelSize = 10;
    static constexpr int maxPixelSize = 30;
    // Room kept between two words.
    static constexpr qreal gap = 2;

    // `words` most frequent first.
    static QList<Placed> layout(const QList<WordCount> &words, const QSizeF &area, const Measure &measure,
                                int colours = 1);
    // The pixel size of a word counted `count` times, where counts run from `low` to `high`.
    static int pixelSizeFor(int count, int low, int high, qreal scale = 1.0);
};
