#pragma once

#include <QCache>
#include <QHash>
#include <QStyledItemDelegate>

struct Note;

// Paints one note card: the first picture as a banner, the title (or "(无标题)"), two lines of the
// raw content, a divider, and the date with the weather and mood icons. The texts of a card are
// laid out once and cached; the picture of a note is worked out once per note id.
class AppImage;

class NoteCardDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int listWidth = 390;
    static constexpr int cardMaxWidth = 360;
    static constexpr int cardGap = 20;
    static constexpr int sideMargin = 15;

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
    // The title the card of `note` shows, before it is cut to the card's width.
    static QString titleText(const Note &note);
    // The card's rectangle within an item rectangle (the gap above every card but the first).
    static QRect cardRect(const QRect &itemRect, int row);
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

    QFont m_titleFont;
    QFont m_contentFont;
    QFont m_dateFont;
    mutable QHash<int64_t, QString> m_images;  // the cards painted so far
    mutable QHash<int64_t, bool> m_hasPicture; // cards measured but not painted yet
    mutable QCache<int64_t, Texts> m_texts{4000};
};
