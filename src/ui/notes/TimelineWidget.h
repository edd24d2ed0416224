#pragma once

#include "model/NoteListWrap.h"
#include "state/UiContext.h"

#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>

class MarkdownEditorWrapWidget;
class NoteListWidget;
class QHBoxLayout;

// The note page: the note list on the left and the editor of the highlighted note on the right.
// Serves the timeline of all notes, the notes of one category and the trash.
class TimelineWidget final : public QWidget
{
    Q_OBJECT
public:
    // `onBack` (from the category page) returns to the category grid.
    TimelineWidget(const UiContext &ui, const NoteListWrap &wrap, QWidget *parent = nullptr,
                   std::function<void()> onBack = {});
    // A new note still blank when the page goes (another page, the window closing) is removed.
    ~TimelineWidget() override;

    // Shows `notes` in the list; when the editor shows none of them, it moves to the list's
    // highlighted (first) note.
    void setNotes(const QList<Note> &notes);

    // The least room of the editor: its top row up to the date, with the window's corner ribbon
    // beside it, not over it. The list narrows first.
    static constexpr int editorMinWidth = 455;

    NoteListWidget *noteList() const { return m_list; }
    MarkdownEditorWrapWidget *editor() const { return m_editor; }
    // The note shown in the editor; a blank unstored note while the list is empty.
    const Note &selectedNote() const { return m_selected; }
    // False while the editor shows the blank note (nothing there to write into).
    bool isEditorEditable() const { return m_editable; }

private:
    UiContext m_ui;
    void onNoteSelected(int index);
    void showNote(const Note &note, bool editable);
    void onNotesChanged();
    // Removes the note made by the add button when it is left never having held a title or text.
    void dropBlankNewNote();

    NoteListWidget *m_list;
    MarkdownEditorWrapWidget *m_editor = nullptr;
    QHBoxLayout *m_row;
    Note m_selected;
    bool m_editable = false;
    int m_fetchToken = 0; // the latest choice of a note to show
    // The note the add button made on this page while nothing has been written in it yet.
    std::optional<Note> m_blankNew;

public:
    // Shows the newest note of the local day `day` (or of the nearest earlier day with notes) in the
    // list and the editor; answers the day reached, invalid when none.
    QDate jumpToDay(QDate day);
};
