/*
 * layout sizes each word by where its count falls between the lowest and highest counts, then
 * places the words in order, each at the first free spot findSpot meets on a spiral out from the
 * middle of the area. fits accepts a spot only inside the area and at least `gap` away from every
 * word already placed. When some words find no spot, the whole pass is redone with every size
 * scaled by 0.85. The pass that placed the most words is kept, until all words fit or the largest
 * word has reached the minimum size.
 */
#include "stats/WordCloudLayout.h"

#include <QtMath>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

bool fits(const QRectF &rect, const QRectF &bounds, const QList<WordCloudLayout::Placed> &placed)
{
    if (!bounds.contains(rect))
        return false;
    // Only the candidate is padded, and placed rectangles are stored unpadded, so the distance
    // kept between two words is `gap`.
    const QRectF padded =
        rect.adjusted(-WordCloudLayout::gap, -WordCloudLayout::gap, WordCloudLayout::gap, WordCloudLayout::gap);
    return std::none_of(placed.begin(), placed.end(),
                        [&](const WordCloudLayout::Placed &p) { return p.rect.intersects(padded); });
}

// The first free spot on an Archimedean spiral from the middle of `bounds`, stretched to its shape.
std::optional<QRectF> findSpot(const QSizeF &size, const QRectF &bounds, const QList<WordCloudLayout::Placed> &placed)
{
    // A word larger than the area can never fit; leaving early saves walking the whole spiral.
    if (size.width() > bounds.width() || size.height() > bounds.height())
        return std::nullopt;
    const QPointF centre = bounds.center();
    // Example: a 400×200 area gives stretchX 2 and stretchY 1, so the spiral is an ellipse twice
    // as wide as it is tall, matching the area.
    const qreal aspect = bounds.width() / bounds.height();
    const qreal stretchX = std::max<qreal>(aspect, 1.0);
    const qreal stretchY = std::max<qreal>(1.0 / aspect, 1.0);
    // Beyond this radius every point of the spiral lies outside the bounds.
    const qreal reach = std::hypot(bounds.width(), bounds.height());
    // The radius equals the angle (r = t), so the first candidate is the exact centre, where the
    // first and most frequent word goes.
    for (qreal t = 0, r = 0; r <= reach; r = t) {
        QRectF rect(QPointF(), size);
        rect.moveCenter(QPointF(centre.x() + r * std::cos(t) * stretchX, centre.y() + r * std::sin(t) * stretchY));
        if (fits(rect, bounds, placed))
            return rect;
        // About two pixels along the curve per step.
        t += std::min<qreal>(0.5, 2.0 / std::max<qreal>(r * stretchX, 1.0));
    }
    return std::nullopt;
}

} // namespace

int WordCloudLayout::pixelSizeFor(int count, int low, int high, qreal scale)
{
    // When every count is equal, high equals low and the share is 1, so every word is drawn at the
    // largest size.
    const qreal share = high > low ? qreal(count - low) / (high - low) : 1.0;
    // The square root keeps the many rare words readable beside a few very frequent ones.
    const qreal size = minPixelSize + (maxPixelSize - minPixelSize) * std::sqrt(std::clamp<qreal>(share, 0, 1));
    // Example: share 0.25 gives sqrt 0.5 and 10 + 20 × 0.5 = 20; at scale 0.85 that becomes 17;
    // the result is never below minPixelSize.
    return std::max(minPixelSize, int(std::lround(size * scale)));
}

QList<WordCloudLayout::Placed> WordCloudLayout::layout(const QList<WordCount> &words, const QSizeF &area,
                                                       const Measure &measure, int colours)
{
    QList<Placed> best;
    if (words.isEmpty() || area.isEmpty())
        return best;
    int low = words.first().count;
    int high = low;
    for (const WordCount &w : words) {
        low = std::min(low, w.count);
        high = std::max(high, w.count);
    }
    const QRectF bounds(QPointF(), area);
    // The loop ends only through the return below; shrinking by 0.85 each pass eventually brings
    // the largest size down to minPixelSize.
    for (qreal scale = 1.0;; scale *= 0.85) {
        QList<Placed> placed;
        int index = 0;
        for (const WordCount &w : words) {
            const int pixelSize = pixelSizeFor(w.count, low, high, scale);
            if (auto rect = findSpot(measure(w.word, pixelSize), bounds, placed))
                placed.append({w.word, w.count, pixelSize, *rect, index % std::max(1, colours)});
            ++index;
        }
        // Only a pass that places strictly more words replaces `best`, so a tie keeps the earlier
        // pass with larger sizes.
        if (placed.size() > best.size())
            best = placed;
        // No word is sized above the highest count's size, and all are clamped to minPixelSize, so
        // once that size reaches the minimum, more shrinking changes nothing.
        const bool smallest = pixelSizeFor(high, low, high, scale) <= minPixelSize;
        if (best.size() == words.size() || smallest)
            return best;
    }
}
