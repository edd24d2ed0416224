#pragma once

#include "model/Category.h"
#include "model/NoteListWrap.h"
#include "model/SearchInfo.h"
#include "notes/NoteAction.h"
#include "state/UiContext.h"
#include "store/NoteQuery.h"

#include <QDate>
#include <QFuture>
#include <QObject>
#include <QSet>

#include <exception>
#include <functional>
#include <optional>

class NoteListModel;

// What a note list does, without its widgets: it holds the list's notes in its model (starting
// on the wrap's), inserts, moves to the trash and back (through NoteTrash), purges, changes a
// note's category, searches and reloads, and keeps the highlight on the note its host shows.
// The view shows the model and forwards the user's actions here.
class NoteListController final : public QObject
{
    Q_OBJECT
public:
    // Told when a change did not reach the database; `what` names the operation.
    using FailureReport = std::function<void(const char *what, const std::exception &)>;

    NoteListController(const UiContext &ui, const NoteListWrap &wrap, QObject *parent = nullptr);
    Q_DISABLE_COPY_MOVE(NoteListController)

    void setFailureReport(FailureReport report) { m_report = std::move(report); }

    NoteListModel *model() const { return m_model; }
    // The home mode: the wrap's type when the list was opened. A search never changes it.
    int initType() const { return m_initType; }
    bool isTrash() const { return m_initType == NoteTitleInfo::Trash; }
    // The list's own title info; its type is the current mode.
    const NoteTitleInfo &titleInfo() const { return m_titleInfo; }
    int selectedIndex() const;
    // The row of the note the host was last told to show, or -1.
    int shownRow() const;
    // While loading, an empty list is not yet known to be empty; setNotes ends it.
    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }

    // The title bars' entry; a code that names no action does nothing.
    void actionCallback(const SearchInfo &data, NoteActionId actionIndex);

    // Puts the new note first and shows it; it is taken back when it cannot be stored.
    void insertNote(const Note &note);
    void search(const SearchInfo &info);
    void searchCategory(const SearchInfo &info);
    // The store's request for the search bar's `info`, in one category or in all notes.
    static NoteQuery queryOf(const SearchInfo &info, std::optional<int64_t> categoryId);
    // Back to the home mode's notes.
    void cancelSearch();
    void restoreAll();
    void restoreCategory();
    // The list's own notes read again (not while a search is shown): the diary changed elsewhere.
    void reloadHome();
    // Purges every listed note (the trash's "清空").
    void cleanAll();
    // Moves the note at `row` to the trash (purges it in the trash list); its card goes once that is
    // stored and the note that took its place is selected.
    void deleteNoteAt(int row);
    // Deletes a note for good that the user has left without writing in it; its card goes once that
    // is stored, and the highlight stays on the note shown then.
    void dropNote(const Note &note);
    // Takes a note out of the trash: it returns to its place by time in the lists it belongs to.
    void restoreNote(const Note &note);
    void changeCategory(int row, int64_t categoryId);
    // Highlights `row` and tells the host.
    void selectNote(int row);
    // The editor stored `note`: its card shows the change, and a note whose time changed moves to
    // its place by time at once (keeping the highlight, and in sight when it is the one shown).
    void takeStoredNote(const Note &note);
    // Shows `notes` in place of the list's notes (the highlight follows the shown note).
    void setNotes(const QList<Note> &notes);
    // The words of the search whose results the list shows; empty while it shows none.
    const QString &searchKeywords() const;
    // Whole texts read at most for this many results whose light rows cannot show their hit.
    static constexpr int wholeTextReads = 300;
    // The categories a card's "修改分类" offers, newest first.
    QFuture<QList<Category>> categories() const;
    // The row of the newest note up to the end of local day `day` (that day's, or else the nearest
    // earlier day's with notes); -1 when no note is that old.
    int newestRowUpTo(QDate day) const;

Q_SIGNALS:
    // The highlighted row changed to `index` (-1 when the list became empty).
    void noteSelected(int index);
    // Rows came or went.
    void notesChanged();
    // A search or reload left no notes: the host shows no note.
    void selectionCleared();
    // A search's results are shown: `count` notes.
    void searchFound(int count);
    // The list began or stopped showing a search's results, or shows those of other words (empty:
    // none); the note shown takes its hits from here.
    void searchKeywordsChanged(const QString &keywords);
    // The list changed a field of this note (card menu) before storing it; a host that shows the
    // note takes the change, so that its own later saves carry it.
    void noteAltered(const Note &note);
    // The mode, the loading state or a card changed: the view redraws.
    void stateChanged();
    // The view brings `row` into sight (with `atTop`, to the top of the list).
    void scrollRequested(int row, bool atTop);
    // A note reached the trash from this list: the view offers to undo it.
    void movedToTrash(const Note &note);
    // The add button made a new note, now the highlighted one: its host starts the writing there.
    void noteCreated(int64_t id);

private:
    bool showsMonths() const;
    void followShownNote();
    void alterNote(int64_t id, const std::function<void(Note &)> &change);
    void removeNote(int64_t id);
    void selectAfterRemoval(int row);
    // Follows a note's move into or out of the trash, made by this list or any other page.
    void onNoteMoved(const Note &note);
    bool belongsHere(const Note &note) const;
    void searchWith(QFuture<QList<Note>> query, const QString &keywords, const char *what);
    void setSearchKeywords(const QString &keywords);
    // Snippets from the whole texts of the results whose light rows cannot show their hit.
    void readWholeTextSnippets();
    void reload(QFuture<QList<Note>> query, const char *what);
    void report(const char *what, const std::exception &e) const;

    UiContext m_ui;
    NoteTitleInfo m_titleInfo;
    int m_initType;
    // The note the host was last told to show; the highlight always marks it.
    std::optional<int64_t> m_shownId;
    NoteListModel *m_model;
    bool m_loading = false;
    FailureReport m_report;
    // The notes dropNote is deleting.
    QSet<int64_t> m_dropping;
};
