#pragma once

#include "model/Category.h"
#include "model/NoteListWrap.h"
#include "model/SearchInfo.h"
#include "notes/NoteAction.h"
#include "state/UiContext.h"

#include <QDate>
#include <QFuture>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class CalendarWidget;
class MemoriesCard;
class NoteCardDelegate;
class NoteListController;
class NoteListModel;
class NoteTitleRoute;
class QLabel;
class QTimer;
class QListView;
class QMouseEvent;
class QShortcut;
class QStackedLayout;

// The left column of a note page: the title bar of the list's mode over a scrolling column of
// painted note cards, the card menus and the keys. What the list does is its controller's; this
// view shows the controller's model, forwards the user's actions to it and asks before a purge.
class NoteListWidget final : public QWidget
{
    Q_OBJECT
public:
    explicit NoteListWidget(const UiContext &ui, const NoteListWrap &wrap, std::function<void()> onBack = {},
                            QWidget *parent = nullptr);

    NoteListController *controller() const { return m_controller; }
    QSize sizeHint() const override;

    // The title bars' entry (see NoteListController::actionCallback).
    void actionCallback(const SearchInfo &data, NoteActionId actionIndex);
    // The Delete key and the card menu's "删除": in the trash the purge is confirmed first, naming
    // the note; elsewhere the move is offered to be undone in the message bar.
    void requestDelete(int row);
    // "恢复" of a note in the trash (card menu, editor bar).
    void restoreNote(const Note &note);
    // Highlights `row`, brings it into sight and tells the host (a tap on a card, a key).
    void selectNote(int row);
    // Shows `notes` in place of the list's notes (the highlight follows the shown note).
    void setNotes(const QList<Note> &notes);
    // While loading, an empty list shows a blank page instead of saying that nothing was found;
    // setNotes ends it.
    void setLoading(bool loading);
    bool isLoading() const;

    int initType() const;
    const NoteTitleInfo &titleInfo() const;
    int selectedIndex() const;
    NoteListModel *model() const;
    NoteCardDelegate *delegate() const { return m_delegate; }
    QListView *view() const { return m_view; }
    NoteTitleRoute *titleRoute() const { return m_title; }
    QLabel *emptyLabel() const { return m_empty; }
    // The card menu open now, if any (tests drive it).
    QMenu *openMenu() const;

    // The calendar of the all-notes list, opened under `anchor` (or the list's top) on the day of the
    // note shown; choosing a day jumps there. It closes itself.
    CalendarWidget *openCalendar(QWidget *anchor = nullptr);
    // Scrolls to the notes of the local day `day` and selects the newest of them; without notes that
    // day, the newest note of the nearest earlier day, saying so in the message bar. Answers the day
    // reached, or an invalid date when no note is that old (the selection stays).
    QDate jumpToDay(QDate day);

    // "那年今日" over the cards of the all-notes list (hidden while it has nothing to offer, while a
    // search is shown, and for the rest of a day on which it was closed).
    MemoriesCard *memoriesCard() const { return m_memories; }
    // Reads the memories of today again (the diary or the day changed).
    void refreshMemories();
    // Reads them again when the day changed since they were read: a window left open over midnight
    // (or woken from sleep on another day) offers the new day's memories. A timer asks every minute.
    void followTheDay();
    // Opens the search bar with only the conflict copies kept ("只看冲突副本") and searches.
    void showConflictCopies();

Q_SIGNALS:
    // The highlighted row changed to `index` in the list (-1 when the list became empty).
    void onNoteSelected(int index);
    // Rows came or went.
    void notesChanged();
    // A search or reload left no notes: the host shows no note.
    void selectionCleared();
    // The list changed a field of this note (card menu) before storing it; a host that shows the
    // note takes the change, so that its own later saves carry it.
    void noteAltered(const Note &note);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void redraw();
    void offerUndo(const Note &note);
    void onCardPressed(int row, QMouseEvent *event);
    // Brings the card of `row` into the viewport (with `atTop`, to its top). A card whose place is
    // not laid out yet is scrolled to once the layout has placed it; a later request replaces it.
    void scrollToRow(int row, bool atTop);
    void scrollToPending();
    bool offersMemories() const;
    void closeMemories();

    UiContext m_ui;
    NoteListController *m_controller;
    NoteCardDelegate *m_delegate;
    NoteTitleRoute *m_title;
    QListView *m_view;
    QLabel *m_empty;
    QStackedLayout *m_stack;
    MemoriesCard *m_memories;
    QDate m_memoriesDay; // the day the card's memories are of
    QTimer *m_dayWatch;
    int m_memoriesToken = 0;
    QShortcut *m_escape;
    QFuture<QList<Category>> m_categories;
    QPointer<QMenu> m_menu;
    struct PendingScroll
    {
        int64_t id;
        bool atTop;
    };
    std::optional<PendingScroll> m_pendingScroll;
};
