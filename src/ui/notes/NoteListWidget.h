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
class NoteCardDelegate;
class NoteListModel;
class NoteTitleRoute;
class QLabel;
class QListView;
class QShortcut;
class QStackedLayout;

// The left column of a note page: the title bar of the list's mode over a scrolling column of
// painted note cards. It starts on the wrap's notes, held by its own model from then on; it
// inserts, trashes, purges, searches and empties, and tells its host which note is selected.
class NoteListWidget final : public QWidget
{
    Q_OBJECT
public:
    explicit NoteListWidget(const UiContext &ui, const NoteListWrap &wrap, std::function<void()> onBack = {},
                            QWidget *parent = nullptr);

    // The title bars' entry; a code that names no action does nothing.
    void actionCallback(const SearchInfo &data, NoteActionId actionIndex);

    void insertNote(const Note &note);
    void search(const SearchInfo &info);
    void searchCategory(const SearchInfo &info);
    void cancelSearch();
    void restoreAll();
    void restoreCategory();
    void cleanAll();
    // Moves the note at `row` to the trash (purges it in the trash list), then selects the note
    // that took its place.
    void deleteNoteAt(int row);
    // The Delete key and the card menu's "删除": in the trash the purge is confirmed first, naming
    // the note; elsewhere the move is offered to be undone in the message bar.
    void requestDelete(int row);
    // "恢复" of a note in the trash (card menu, editor bar): it leaves the trash for its place by
    // time among the live notes.
    void restoreNote(const Note &note);
    void changeCategory(int row, int64_t categoryId);
    // Highlights `row` and tells the host (a tap on a card, a key).
    void selectNote(int row);

    // Shows `notes` in place of the list's notes (the highlight follows the shown note).
    void setNotes(const QList<Note> &notes);

    // The home mode: the wrap's type when the list was opened. A search never changes it.
    int initType() const { return m_initType; }
    // The list's own title info; its type is the current mode.
    const NoteTitleInfo &titleInfo() const { return m_titleInfo; }
    int selectedIndex() const;
    NoteListModel *model() const { return m_model; }
    NoteCardDelegate *delegate() const { return m_delegate; }
    QListView *view() const { return m_view; }
    NoteTitleRoute *titleRoute() const { return m_title; }
    QLabel *emptyLabel() const { return m_empty; }
    // While loading, an empty list shows a blank page instead of saying that nothing was found;
    // setNotes ends it.
    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }
    // The card menu open now, if any (tests drive it).
    QMenu *openMenu() const;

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
    UiContext m_ui;
    void redraw();
    void followShownNote();
    int shownRow() const;
    void alterNote(int64_t id, const std::function<void(Note &)> &change);
    void removeNote(int64_t id);
    void selectAfterRemoval(int row);
    // Follows a note's move into or out of the trash, made by this list or any other page.
    void onNoteMoved(const Note &note);
    bool belongsHere(const Note &note) const;
    void offerUndo(const Note &note);
    void searchWith(QFuture<QList<Note>> query, const char *what);
    void onCardPressed(int row, QMouseEvent *event);

    NoteTitleInfo m_titleInfo;
    int m_initType;
    // The note the host was last told to show; the highlight always marks it.
    std::optional<int64_t> m_shownId;
    NoteListModel *m_model;
    NoteCardDelegate *m_delegate;
    NoteTitleRoute *m_title;
    QListView *m_view;
    QLabel *m_empty;
    bool m_loading = false;
    void scrollToRow(int row, bool atTop, int turnsLeft = 5000);
    int m_scrollTicket = 0;
    QStackedLayout *m_stack;
    QShortcut *m_escape;
    QFuture<QList<Category>> m_categories;
    QPointer<QMenu> m_menu;

public:
    // The calendar of the all-notes list, opened under `anchor` (or the list's top) on the day of the
    // note shown; choosing a day jumps there. It closes itself.
    CalendarWidget *openCalendar(QWidget *anchor = nullptr);
    // Scrolls to the notes of the local day `day` and selects the newest of them; without notes that
    // day, the newest note of the nearest earlier day, saying so in the message bar. Answers the day
    // reached, or an invalid date when no note is that old (the selection stays).
    QDate jumpToDay(QDate day);
};
