/*
 * Measures and paints the cards of a note list. `sizeHint` and `paint` both step through the same
 * fixed heights, `pictureHeight` and `spaceAbove`, so a row's measured height matches what is
 * drawn; whether a picture is shown is the only part that varies. `hasPicture` answers from the
 * raw content for rows that are only measured, while `imagePath` resolves and pins the path at
 * first paint, after which `hasPicture` defers to it. Card texts are wrapped and cut once per note
 * and width, in a cache keyed by note id and rechecked against title, content and width. Search
 * results draw highlighted title and snippet lines in place of the plain ones.
 */
#include "notes/NoteCardDelegate.h"

#include "base/DateUtil.h"
#include "image/AppImage.h"
#include "model/AssetImages.h"
#include "model/Emoji.h"
#include "model/Weather.h"
#include "notes/NoteListModel.h"
#include "notetext/NoteImageUtil.h"
#include "store/NoteRepositoryImpl.h"
#include "theme/IconUtil.h"
#include "theme/Theme.h"

#include <QDateTime>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace {

// Vertical metrics of the text block; `textBlockHeight` and `paint` must step through these same
// values in the same order.
constexpr int padX = 18;
constexpr int padTop = 16;
constexpr int titleHeight = 24;
constexpr int contentGap = 6;
constexpr int contentLineHeight = 21;
constexpr int dividerGap = 12;
constexpr int bottomHeight = 20;
constexpr int padBottom = 12;
constexpr int radius = 10;
constexpr int iconSize = 16;
// Enough raw text for two lines of a card; the rest is never looked at.
constexpr int contentPrefix = 240;
// A note list's light rows hold at least one unit more, so that a card still tells a longer text.
static_assert(contentPrefix < NoteRowTraits::cardContentUnits);

// With the values above: 16 + 24 + 6 + 2×21 + 12 + 1 + 12 + 20 + 12 = 145 pixels for every card,
// picture aside.
int textBlockHeight()
{
    return padTop + titleHeight + contentGap + 2 * contentLineHeight + dividerGap + 1 + dividerGap + bottomHeight +
           padBottom;
}

} // namespace

NoteCardDelegate::NoteCardDelegate(AppImage &images, QObject *parent) : QStyledItemDelegate(parent), m_loader(images)
{
    m_titleFont = QFont(QStringLiteral("MiSans"));
    m_titleFont.setPixelSize(16);
    m_titleFont.setWeight(QFont::DemiBold);
    m_contentFont = QFont(QStringLiteral("MiSans"));
    m_contentFont.setPixelSize(14);
    m_dateFont = QFont(QStringLiteral("MiSans"));
    m_dateFont.setPixelSize(12);
    m_monthFont = QFont(QStringLiteral("MiSans"));
    m_monthFont.setPixelSize(14);
    m_monthFont.setWeight(QFont::DemiBold);
}

// One banner height for every width, so that a card's measured and painted heights always agree.
int NoteCardDelegate::pictureHeight(int)
{
    return 196;
}

namespace {

bool hasMonthHeader(const QModelIndex &index)
{
    return !index.data(NoteListModel::MonthHeaderRole).toString().isEmpty();
}

// The room above the card in its row: the gap after the card before, and the month's title.
int spaceAbove(const QModelIndex &index)
{
    // The first row has no gap; a later row that opens a month gets 20 + 36 = 56 pixels above its
    // card.
    return (index.row() > 0 ? NoteCardDelegate::cardGap : 0) +
           (hasMonthHeader(index) ? NoteCardDelegate::monthHeaderHeight : 0);
}

} // namespace

QRect NoteCardDelegate::cardRect(const QRect &itemRect, const QModelIndex &index)
{
    // The width is capped at 360 and centred; a 390-pixel item gives min(360, 360) = 360 at offset
    // 15, and a 300-pixel item gives 270, also at offset 15.
    const int width = qMin(cardMaxWidth, itemRect.width() - 2 * sideMargin);
    const int left = itemRect.left() + (itemRect.width() - width) / 2;
    const int top = itemRect.top() + spaceAbove(index);
    // The card runs from below the space above down to the item's bottom, so its height is
    // whatever `sizeHint` gave, minus that space.
    return QRect(left, top, width, itemRect.bottom() - top + 1);
}

QString NoteCardDelegate::weekdayName(QDate day)
{
    static const QString names[] = {QStringLiteral("周一"), QStringLiteral("周二"), QStringLiteral("周三"),
                                    QStringLiteral("周四"), QStringLiteral("周五"), QStringLiteral("周六"),
                                    QStringLiteral("周日")};
    // `dayOfWeek` runs from 1 for Monday to 7 for Sunday; an invalid date gives 0 and hence an
    // empty name.
    const int weekday = day.dayOfWeek();
    return weekday >= 1 && weekday <= 7 ? names[weekday - 1] : QString();
}

QString NoteCardDelegate::dateText(const Note &note)
{
    return DateUtil::getTimeText(note.time) + QLatin1Char(' ') +
           weekdayName(QDateTime::fromMSecsSinceEpoch(note.time).date());
}

QString NoteCardDelegate::imagePath(const Note &note) const
{
    auto it = m_images.constFind(note.id);
    // A note seen before keeps the path found then; a removed note (`isRemove` nonzero) shows no
    // picture but keeps its entry.
    if (it != m_images.constEnd())
        return note.isRemove != 0 ? QString() : *it;
    // The first resolution is recorded, which also switches `hasPicture` over to this answer for
    // the note.
    const QString path = NoteImageUtil::resolveImage(note.content);
    m_images.insert(note.id, path);
    return note.isRemove != 0 ? QString() : path;
}

bool NoteCardDelegate::hasPicture(const Note &note) const
{
    if (note.isRemove != 0)
        return false;
    if (auto shown = m_images.constFind(note.id); shown != m_images.constEnd())
        return !shown->isEmpty();
    // A card not shown yet only needs to know whether it will show a picture: the path itself is
    // resolved (and reported) when the card is first painted.
    auto known = m_hasPicture.constFind(note.id);
    // The extraction runs once per note id, and its result is reused on later measurements.
    if (known == m_hasPicture.constEnd())
        known = m_hasPicture.insert(note.id, !NoteImageUtil::extractImage(note.content).isEmpty());
    return *known;
}

QString NoteCardDelegate::titleText(const Note &note)
{
    return note.title.isEmpty() ? QStringLiteral("(无标题)") : note.title;
}

const NoteCardDelegate::Texts &NoteCardDelegate::texts(const Note &note, int width) const
{
    // A cached entry is reused only when width, title and content all match; otherwise a new one
    // replaces it under the same id.
    if (Texts *cached = m_texts.object(note.id)) {
        if (cached->width == width && cached->title == note.title && cached->content == note.content)
            return *cached;
    }
    auto *t = new Texts;
    t->title = note.title;
    t->content = note.content;
    t->width = width;
    const QFontMetrics titleMetrics(m_titleFont);
    t->shownTitle = titleMetrics.elidedText(titleText(note), Qt::ElideRight, width);

    // Up to two lines of the raw text, line breaks kept, the second cut with an ellipsis.
    QString text = note.content.left(contentPrefix);
    // `cut` records that text past the 240-character prefix was dropped, so an ellipsis is still
    // due even when the prefix itself fits.
    const bool cut = note.content.size() > contentPrefix;
    text.replace(QLatin1Char('\r'), QString());
    // Carriage returns are dropped and newlines become line separators, so `QTextLayout` breaks
    // the first line there while the text stays a single paragraph.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    const QFontMetrics fm(m_contentFont);
    QTextLayout layout(text, m_contentFont);
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opt);
    layout.beginLayout();
    // Only the first line is laid out; the second is taken from what remains by hand, so it can
    // stop at the next break and be cut with an ellipsis.
    QTextLine first = layout.createLine();
    if (first.isValid()) {
        first.setLineWidth(width);
        t->line1 = text.mid(first.textStart(), first.textLength());
        const int rest = first.textStart() + first.textLength();
        if (rest < text.size()) {
            QString remaining = text.mid(rest);
            const qsizetype brk = remaining.indexOf(QChar::LineSeparator);
            // More text follows the second line when the prefix was cut or a further break
            // remains; for "a\nb\nc", `line1` is "a" and `line2` becomes "b…".
            const bool more = cut || brk >= 0;
            if (brk >= 0)
                remaining.truncate(brk);
            // `elidedText` leaves a line that fits untouched, so the ellipsis is appended by hand;
            // a line that does not fit gets its ellipsis from `elidedText`.
            if (more && fm.horizontalAdvance(remaining) <= width)
                remaining += QChar(0x2026);
            t->line2 = fm.elidedText(remaining, Qt::ElideRight, width);
        } else if (cut) {
            // All of the prefix fit on one line but the prefix was cut, so the first line takes
            // the ellipsis and is cut again if that overflows.
            t->line1 = fm.elidedText(t->line1 + QChar(0x2026), Qt::ElideRight, width);
        }
    }
    layout.endLayout();
    // The first line can end on the separator it broke at, and that separator must not be drawn.
    t->line1.remove(QChar::LineSeparator);
    // Each entry costs 1, so the cache of 4000 keeps the texts of up to 4000 notes.
    const int cost = 1;
    m_texts.insert(note.id, t, cost);
    return *t;
}

QStringList NoteCardDelegate::contentLines(const Note &note, int width) const
{
    const Texts &t = texts(note, width);
    return {t.line1, t.line2};
}

namespace {

// The parts of `hits` inside [from, from + length), counted from `from`.
QList<SearchSnippet::Hit> hitsWithin(const QList<SearchSnippet::Hit> &hits, int from, int length)
{
    QList<SearchSnippet::Hit> out;
    for (const SearchSnippet::Hit &h : hits) {
        const int start = qMax(h.start, from);
        const int end = qMin(h.start + h.length, from + length);
        // Each hit is clipped to the window and shifted to its start; a hit at 8 of length 5, with
        // a window from 10 of length 20, becomes {0, 3}.
        if (end > start)
            out.append({start - from, end - start});
    }
    return out;
}

} // namespace

QList<NoteCardDelegate::SnippetLine> NoteCardDelegate::snippetLines(const SearchSnippet::Snippet &snippet,
                                                                    int width) const
{
    QList<SnippetLine> lines;
    QTextLayout layout(snippet.text, m_contentFont);
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opt);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    // When no line can be made, the whole snippet counts as the first line and the second line is
    // empty.
    int firstLength = int(snippet.text.size());
    if (first.isValid()) {
        first.setLineWidth(width);
        firstLength = first.textLength();
    }
    layout.endLayout();
    lines.append({snippet.text.left(firstLength), hitsWithin(snippet.hits, 0, firstLength)});
    const QString rest = snippet.text.mid(firstLength);
    const QString shown = QFontMetrics(m_contentFont).elidedText(rest, Qt::ElideRight, width);
    // An elided line is a start of the rest and the ellipsis.
    const int kept = shown == rest ? int(rest.size()) : int(shown.size()) - 1;
    lines.append({shown, hitsWithin(snippet.hits, firstLength, kept)});
    return lines;
}

NoteCardDelegate::SnippetLine NoteCardDelegate::titleLine(const Note &note, const QString &keywords, int width) const
{
    const QString shown = texts(note, width).shownTitle;
    // Hits are searched in the already cut title, so a hit lost to the cut is not drawn; the
    // placeholder shown for an untitled note gets no hits.
    return {shown, note.title.isEmpty() ? QList<SearchSnippet::Hit>() : SearchSnippet::find(shown, keywords)};
}

void NoteCardDelegate::paintHitLine(QPainter *p, const QRect &rect, const SnippetLine &line, const QFont &font,
                                    const QColor &plain) const
{
    p->setFont(font);
    const QFontMetrics fm(font);
    int done = 0;
    int x = rect.left();
    // `drawPart` draws the text from `done` to `end` and moves `x` past it; because `done` only
    // moves forward, the hits must be in order and must not overlap.
    const auto drawPart = [&](int end, bool hit) {
        const QString part = line.text.mid(done, end - done);
        const int w = fm.horizontalAdvance(part);
        const QRect box(x, rect.top(), w, rect.height());
        if (hit) {
            p->save();
            p->setPen(Qt::NoPen);
            p->setBrush(Theme::palette().searchHit);
            // The highlight reaches 1 pixel past the text on each side and sits 1.5 pixels inside
            // it at the top and bottom.
            p->drawRoundedRect(QRectF(box).adjusted(-1, 1.5, 1, -1.5), 3, 3);
            p->restore();
            p->setPen(Theme::palette().onSearchHit);
        } else {
            p->setPen(plain);
        }
        p->drawText(box, Qt::AlignLeft | Qt::AlignVCenter, part);
        x += w;
        done = end;
    };
    // For "abcdef" with the single hit {2, 2}, "ab" is drawn plain, "cd" highlighted, and then
    // "ef" plain.
    for (const SearchSnippet::Hit &h : line.hits) {
        drawPart(h.start, false);
        drawPart(h.start + h.length, true);
    }
    drawPart(int(line.text.size()), false);
}

QSize NoteCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = static_cast<const NoteListModel *>(index.model());
    const Note &note = model->noteAt(index.row());
    // Before the view gives the item a width, the default list width of 390 is used.
    const int itemWidth = option.rect.width() > 0 ? option.rect.width() : listWidth;
    const int cardWidth = qMin(cardMaxWidth, itemWidth - 2 * sideMargin);
    int h = textBlockHeight();
    // `hasPicture` is used rather than `imagePath`, so measuring rows that are never painted
    // resolves no pictures.
    if (hasPicture(note))
        h += pictureHeight(cardWidth);
    h += spaceAbove(index);
    // A 360-pixel card with a picture that opens a month in a later row measures 145 + 196 + 56 =
    // 397.
    return {itemWidth, h};
}

void NoteCardDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = static_cast<const NoteListModel *>(index.model());
    const Note &note = model->noteAt(index.row());
    const bool selected = model->selectedIndex() == index.row();
    const bool hovered = option.state & QStyle::State_MouseOver;
    const QRect card = cardRect(option.rect, index);
    // Images are requested at device pixels so they stay sharp on dense screens; without a paint
    // device the ratio is taken as 1.0.
    const qreal dpr = p->device() ? p->device()->devicePixelRatioF() : 1.0;

    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::SmoothPixmapTransform);

    const QString month = index.data(NoteListModel::MonthHeaderRole).toString();
    if (!month.isEmpty()) {
        // The month title sits in the band that `spaceAbove` reserved, bottom-aligned 10 pixels
        // above the card.
        const QRect band(card.left() + 4, card.top() - monthHeaderHeight, card.width() - 4, monthHeaderHeight - 10);
        p->setFont(m_monthFont);
        p->setPen(Theme::palette().secondaryText);
        p->drawText(band, Qt::AlignLeft | Qt::AlignBottom, month);
    }

    // Card body with a faint outline; the highlighted card has the accent border.
    const QRectF body = QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5);
    // A hovered card that is not selected gets the strong accent tint outline; the selected card's
    // accent border is drawn last, over this one.
    p->setPen(QPen(hovered && !selected ? Theme::palette().accentTintStrong : Theme::palette().divider, 1));
    p->setBrush(Theme::palette().card);
    p->drawRoundedRect(body, radius, radius);

    int y = card.top();
    const QString picture = imagePath(note);
    if (!picture.isEmpty()) {
        const int ph = pictureHeight(card.width());
        const QRect box(card.left(), y, card.width(), ph);
        QPainterPath clip;
        // The clip is extended by `radius` below and then intersected with the box, which rounds
        // the top corners and leaves the bottom edge square against the text.
        clip.addRoundedRect(QRectF(box).adjusted(0, 0, 0, radius), radius, radius);
        p->save();
        p->setClipPath(clip.intersected([&] {
            QPainterPath r;
            r.addRect(box);
            return r;
        }()));
        AppImage &loader = m_loader;
        // A null image means the picture is not ready or has failed; `hasFailed` decides whether
        // the placeholder also carries the message.
        QImage image = loader.image(picture, box.size() * dpr);
        if (!image.isNull()) {
            image.setDevicePixelRatio(dpr);
            p->drawImage(box, image);
        } else {
            p->fillRect(box, Theme::palette().placeholder);
            if (loader.hasFailed(picture)) {
                p->setPen(Theme::palette().secondaryText);
                p->setFont(m_dateFont);
                p->drawText(box, Qt::AlignCenter, QStringLiteral("图片无法显示"));
            }
        }
        p->restore();
        // The picture advances `y` by the same `pictureHeight` that `sizeHint` added.
        y += ph;
    }

    const int textLeft = card.left() + padX;
    const int textWidth = card.width() - 2 * padX;
    const Texts &t = texts(note, textWidth);
    y += padTop;
    const QVariant snippet = index.data(NoteListModel::SnippetRole);
    const QRect titleRect(textLeft, y, textWidth, titleHeight);
    // A valid snippet is present only for search results; otherwise the cached cut title is drawn.
    if (snippet.isValid()) {
        paintHitLine(p, titleRect, titleLine(note, model->searchKeywords(), textWidth), m_titleFont,
                     Theme::palette().text);
    } else {
        p->setFont(m_titleFont);
        p->setPen(Theme::palette().text);
        p->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, t.shownTitle);
    }
    y += titleHeight + contentGap;

    p->setFont(m_contentFont);
    p->setPen(Theme::palette().secondaryText);
    if (snippet.isValid()) {
        for (const SnippetLine &line : snippetLines(snippet.value<SearchSnippet::Snippet>(), textWidth)) {
            paintHitLine(p, QRect(textLeft, y, textWidth, contentLineHeight), line, m_contentFont,
                         Theme::palette().secondaryText);
            y += contentLineHeight;
        }
        // The snippet branch has already advanced `y` for each of its two lines, so only the gap
        // is added, ending at the same `y` as the plain branch.
        y += dividerGap;
    } else {
        p->drawText(QRect(textLeft, y, textWidth, contentLineHeight), Qt::AlignLeft | Qt::AlignVCenter, t.line1);
        y += contentLineHeight;
        p->drawText(QRect(textLeft, y, textWidth, contentLineHeight), Qt::AlignLeft | Qt::AlignVCenter, t.line2);
        y += contentLineHeight + dividerGap;
    }

    p->setPen(QPen(Theme::palette().divider, 1));
    p->drawLine(QPointF(textLeft, y + 0.5), QPointF(textLeft + textWidth, y + 0.5));
    // This lands `y` at the bottom row, 145 pixels below where the text block began, as
    // `textBlockHeight` counted.
    y += 1 + dividerGap;

    p->setFont(m_dateFont);
    p->setPen(Theme::palette().secondaryText);
    const QRect bottom(textLeft, y, textWidth, bottomHeight);
    p->drawText(bottom, Qt::AlignLeft | Qt::AlignVCenter, dateText(note));
    const QSize icon(iconSize, iconSize);
    const int iconY = bottom.top() + (bottomHeight - iconSize) / 2;
    const QString moodIcon = AssetImages::emoji().getEmojiByMood(note.mood, note.moodLevel);
    const QString weatherIcon = AssetImages::weather().getWeather(note.weather, note.weatherLevel);
    // The mood icon is flush right, and the weather icon sits to its left with an 8-pixel gap
    // between them.
    p->drawPixmap(bottom.right() - iconSize + 1, iconY, IconUtil::pixmap(moodIcon, icon, dpr, {}, true));
    p->drawPixmap(bottom.right() - 2 * iconSize - 8 + 1, iconY, IconUtil::pixmap(weatherIcon, icon, dpr, {}, true));

    // The selection border is drawn last so that it lies over the outline and over the picture's
    // edge.
    if (selected) {
        p->setPen(QPen(Theme::palette().accent, 2));
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(QRectF(card).adjusted(1, 1, -1, -1), radius, radius);
    }
    p->restore();
}
