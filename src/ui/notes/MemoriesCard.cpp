/*
 * Builds the memories card as one column: a header row with the title and close button, then the
 * hidden "more" label, with `setMemories` inserting up to `shownLines` clickable lines between the
 * two. Each line's full text is stored as its tooltip, and `fitLines` re-cuts every line from that
 * tooltip whenever the lines are rebuilt or the card is resized. Every note id is kept, including
 * ones beyond the shown lines, so `memoryCount` counts all memories rather than only the visible
 * ones.
 */
#include "notes/MemoriesCard.h"

#include "controls/IconButton.h"
#include "store/OnThisDay.h"
#include "theme/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

MemoriesCard::MemoriesCard(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("MemoriesCard"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(16, 10, 10, 12);
    m_column->setSpacing(2);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 4);
    m_title = new QLabel(QStringLiteral("那年今日"), this);
    m_title->setObjectName(QStringLiteral("memoriesTitle"));
    m_close = new IconButton(QStringLiteral("assets/images/ic_close.svg"), QSize(16, 16), this);
    m_close->setToolTip(QStringLiteral("今天不再显示"));
    m_close->setCursor(Qt::PointingHandCursor);
    header->addWidget(m_title);
    header->addStretch(1);
    header->addWidget(m_close);
    m_column->addLayout(header);

    m_more = new QLabel(this);
    m_more->setObjectName(QStringLiteral("memoriesMore"));
    m_more->hide();
    m_column->addWidget(m_more);

    connect(m_close, &QAbstractButton::clicked, this, &MemoriesCard::closeRequested);
    setStyleSheet(Theme::qss(QStringLiteral(
        "#MemoriesCard { background: @card; border: 1px solid @divider; border-radius: 10px; }"
        "#memoriesTitle { color: @accent; font-size: 14px; font-weight: 600; }"
        "#memoriesMore { color: @secondaryText; font-size: 13px; padding: 2px 0; }"
        "QPushButton { border: none; background: transparent; color: @text; font-size: 13px; text-align: left;"
        " padding: 3px 0; }"
        "QPushButton:hover { color: @accent; }")));
}

void MemoriesCard::setMemories(const QList<Note> &notes, QDate today)
{
    // Lines from an earlier call are deleted before new ones are built, so repeated calls replace
    // the lines instead of stacking them.
    qDeleteAll(m_lines);
    m_lines.clear();
    m_ids.clear();
    for (const Note &note : notes)
        m_ids.append(note.id);
    const int shown = qMin(int(notes.size()), shownLines);
    for (int i = 0; i < shown; ++i) {
        const Note &note = notes.at(i);
        auto *line = new QPushButton(this);
        line->setCursor(Qt::PointingHandCursor);
        line->setFlat(true);
        const QString text = OnThisDay::lineText(note, today);
        // Long titles are cut to the card's width, and the whole line is in the tip.
        line->setToolTip(text);
        line->setMinimumWidth(0);
        line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        connect(line, &QPushButton::clicked, this, [this, id = note.id] { Q_EMIT noteChosen(id); });
        // `count() - 1` inserts before the last item, the "more" label, so the lines stay between
        // the header and the count.
        m_column->insertWidget(m_column->count() - 1, line);
        m_lines.append(line);
    }
    fitLines();
    // For example, 5 notes give 3 lines and a label reading "…还有 2 篇"; with 2 notes `rest` is 0
    // and the label is hidden.
    const int rest = int(notes.size()) - shown;
    m_more->setText(QStringLiteral("…还有 %1 篇").arg(rest));
    m_more->setVisible(rest > 0);
}

void MemoriesCard::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    fitLines();
}

void MemoriesCard::fitLines()
{
    const QMargins margins = m_column->contentsMargins();
    // The room is the card's width minus the column's side margins (16 + 10) and 4 more, never
    // under 40; a 300-pixel card cuts its lines to 270.
    const int width = qMax(40, this->width() - margins.left() - margins.right() - 4);
    for (QPushButton *line : std::as_const(m_lines))
        line->setText(line->fontMetrics().elidedText(line->toolTip(), Qt::ElideRight, width));
}
