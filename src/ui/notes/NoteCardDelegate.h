#pragma once

#include <QCache>
#include <QDate>
#include <QHash>
#include <QStyledItemDelegate>

#include "notetext/SearchSnippet.h"

struct Note;

// Paints one note card: the first picture as a banner, the title (or "(无标题)"), two lines of the
// raw content (a search's results: the snippet around the hit, the hits drawn highlighted), a
// divider, and the date and its weekday with the weather and mood icons. The first
// card of a month may carry the month's title above it, in the same row (NoteListModel's
// MonthHeaderRole), so that every row stays one note. The texts of a card are laid out once and
// cached; the picture of a note is worked out once per note id.
class AppImage;

class NoteCardDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // The note list's width, and the least it narrows to beside the editor in a small window.
    static constexpr int listWidth = 390;
    static constexpr int listMinWidth = 280;
    static constexpr int cardMaxWidth = 360;
    static constexpr int cardGap = 20;
    static constexpr int sideMargin = 15;
    // The band of a month's title above the first card of the month.
    static constexpr int monthHeaderHeight = 36;

    // Pictures come from `images`, which outlives the delegate.
    explicit NoteCardDelegate(AppImage &images, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The picture the card of `note` shows ("" for none), fixed at the card's first showing.
    QString imagePath(const Note &note) const;
    // Whether the card of `note` shows a picture, without resolving it.
    bool hasPicture(const Note &note) const;
    // The two content lines of the card of `note` at `width`, as painted.
    QStringList contentLines(const Note &note, int width) const;
    // One content line of a search result's card, with the hits in it.
    struct SnippetLine
    {
        QString text;
        QList<SearchSnippet::Hit> hits;
        bool operator==(const SnippetLine &) const = default;
    };
    // A search result's snippet laid out in the card's two content lines at `width`, the second cut
    // with an ellipsis when the rest does not fit.
    QList<SnippetLine> snippetLines(const SearchSnippet::Snippet &snippet, int width) const;
    // A search result's title as its card shows it at `width`, with the hits in it.
    SnippetLine titleLine(const Note &note, const QString &keywords, int width) const;
    // The title the card of `note` shows, before it is cut to the card's width.
    static QString titleText(const Note &note);
    // The date line of the card of `note`: "2026/12/16 周三".
    static QString dateText(const Note &note);
    // "周一" … "周日".
    static QString weekdayName(QDate day);
    // The card's rectangle within the item rectangle of `index` (below the gap above every card but
    // the first, and below the row's month title).
    static QRect cardRect(const QRect &itemRect, const QModelIndex &index);
    static int pictureHeight(int cardWidth);

private:
    AppImage &m_loader;
    struct Texts
    {
        QString title;
        QString content;
        int width = 0;
        QString shownTitle;
        QString line1;
        QString line2;
    };
    const Texts &texts(const Note &note, int width) const;
    // `line` in `font`, its plain parts in `plain`, each hit on the highlight colour.
    void paintHitLine(QPainter *p, const QRect &rect, const SnippetLine &line, const QFont &font,
                      const QColor &plain) const;

    QFont m_titleFont;
    QFont m_contentFont;
    QFont m_dateFont;
    QFont m_monthFont;
    mutable QHash<int64_t, QString> m_images;  // the cards painted so far
    mutable QHash<int64_t, bool> m_hasPicture; // cards measured but not painted yet
    mutable QCache<int64_t, Texts> m_texts{4000};
};
