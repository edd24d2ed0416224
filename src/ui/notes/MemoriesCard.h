#pragma once

#include "model/Note.h"

#include <QDate>
#include <QFrame>
#include <QList>

class IconButton;
class QLabel;
class QPushButton;
class QVBoxLayout;

// "那年今日" at the top of the timeline: one line per note of this day in earlier years,
// "1 年前的今天 · 标题", the most recent year first, the first few of them and "…还有 N 篇" for
// the rest. A click on a line asks for its note; the close button asks to hide the card for the day.
class MemoriesCard final : public QFrame
{
    Q_OBJECT
public:
    // Lines shown at most; the rest are counted.
    static constexpr int shownLines = 3;

    explicit MemoriesCard(QWidget *parent = nullptr);

    // The notes OnThisDay picked for `today`, in their order.
    void setMemories(const QList<Note> &notes, QDate today);
    int memoryCount() const { return int(m_ids.size()); }
    QList<QPushButton *> lineButtons() const { return m_lines; }
    QLabel *moreLabel() const { return m_more; }
    IconButton *closeButton() const { return m_close; }

Q_SIGNALS:
    void noteChosen(int64_t id);
    void closeRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Each line cut to the card's width (the whole line is its tip).
    void fitLines();

    QVBoxLayout *m_column;
    IconButton *m_close;
    QLabel *m_title;
    QLabel *m_more;
    QList<QPushButton *> m_lines;
    QList<int64_t> m_ids;
};
