#include "notes/TimelineWidget.h"

#include "app/AppContext.h"
#include "base/DiaryLog.h"
#include "base/Errors.h"
#include "editor/MarkdownEditorWrapWidget.h"
#include "notes/NoteListController.h"
#include "notes/NoteListModel.h"
#include "notes/NoteListWidget.h"
#include "notes/NoteTrash.h"
#include "store/CategoryDao.h"
#include "store/NoteDao.h"
#include "theme/Theme.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLineEdit>

#include <utility>

TimelineWidget::TimelineWidget(const UiContext &ui, const NoteListWrap &wrap, QWidget *parent,
                               std::function<void()> onBack)
    : QWidget(parent), m_ui(ui)
{
    setObjectName(QStringLiteral("TimelineWidget"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(Theme::qss(QStringLiteral("#TimelineWidget { background: @pageBackground; }")));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    m_list = new NoteListWidget(m_ui, wrap, std::move(onBack), this);
    m_row->addWidget(m_list);
    connect(m_list, &NoteListWidget::onNoteSelected, this, &TimelineWidget::onNoteSelected);
    connect(m_list, &NoteListWidget::notesChanged, this, &TimelineWidget::onNotesChanged);
    connect(m_list, &NoteListWidget::selectionCleared, this, [this] { showNote(Note(), false); });
    // A new note is written at once: the cursor waits in its title.
    connect(m_list->controller(), &NoteListController::noteCreated, this, [this](int64_t id) {
        if (m_editor && m_editor->noteId() == id) {
            m_blankNew = m_editor->note();
            m_editor->titleField()->setFocus(Qt::OtherFocusReason);
        }
    });
    // The note shown from a search's results has the search's hits highlighted in its preview.
    connect(m_list->controller(), &NoteListController::searchKeywordsChanged, this, [this](const QString &keywords) {
        if (m_editor)
            m_editor->setSearchHighlight(keywords);
    });
    // A new note the user moved to the trash is theirs to undo: it is no longer dropped.
    connect(&m_ui.trash, &NoteTrash::noteMoved, this, [this](const Note &note) {
        if (m_blankNew && m_blankNew->id == note.id)
            m_blankNew.reset();
    });
    connect(m_list, &NoteListWidget::noteAltered, this, [this](const Note &note) {
        if (note.id != m_selected.id)
            return;
        // A light row takes its text from the editor, which holds the whole note.
        Note whole = note;
        if (note.partial) {
            whole.content = m_editor->note().content;
            whole.partial = false;
        }
        m_editor->setNote(whole);
        m_selected = m_editor->note();
    });

    // The editor starts on the note the list highlights, or on a blank note that cannot be
    // written to while the list is empty (or while the highlighted note is read in whole).
    if (wrap.noteList.isEmpty()) {
        showNote(m_selected, false);
    } else {
        // A light row is shown at once, not editable, until its whole text has been read.
        if (wrap.noteList.first().partial) {
            Note start = wrap.noteList.first();
            start.partial = false;
            showNote(start, false);
        }
        showNote(wrap.noteList.first(), true);
    }
}

TimelineWidget::~TimelineWidget()
{
    // The list outlives this body, and the drop may be stored before it returns: what the list
    // tells from here on is not for a page going away.
    disconnect(m_list, nullptr, this, nullptr);
    disconnect(m_list->controller(), nullptr, this, nullptr);
    dropBlankNewNote();
}

namespace {

bool isBlank(const Note &note)
{
    return note.title.trimmed().isEmpty() && note.content.trimmed().isEmpty();
}

} // namespace

// A note that never held anything is deleted for good, not moved to the trash.
void TimelineWidget::dropBlankNewNote()
{
    const std::optional<Note> blank = std::exchange(m_blankNew, std::nullopt);
    if (!blank)
        return;
    qCInfo(lcDiary).noquote() << "drop blank new note = " + QString::number(blank->id);
    m_list->controller()->dropNote(*blank);
}

void TimelineWidget::setNotes(const QList<Note> &notes)
{
    m_list->setNotes(notes);
}

// The list moves the editor to another note itself (a selection, or a reload that lost the shown
// note); here the editor only stops taking input once no note is left to write into.
void TimelineWidget::onNotesChanged()
{
    if (m_list->model()->rowCount() == 0) {
        if (m_editable) {
            m_editable = false;
            m_editor->setEditable(false);
        }
        return;
    }
    if (!m_editable && m_list->model()->indexOfId(m_selected.id) >= 0) {
        m_editable = true;
        m_editor->setEditable(true);
    }
}

void TimelineWidget::onNoteSelected(int index)
{
    const QList<Note> &notes = m_list->model()->notes();
    if (index < 0 || index >= notes.size())
        return; // the editor keeps its note
    qCInfo(lcDiary).noquote() << "main = " + notes.at(index).toString();
    showNote(notes.at(index), true);
}

void TimelineWidget::showNote(const Note &note, bool editable)
{
    if (m_blankNew && m_blankNew->id != note.id)
        dropBlankNewNote();
    const int fetch = ++m_fetchToken;
    if (note.partial) {
        // The list holds the start of the text only: the editor gets the whole note, read by id.
        // A later choice supersedes the read; a note gone meanwhile leaves the editor as it is.
        m_ui.app.notes()
            .getById(note.id)
            .then(this,
                  [this, fetch, editable](const std::optional<Note> &whole) {
                      if (fetch != m_fetchToken || !whole)
                          return;
                      // The list's row already holds the card's changes made since the read was
                      // issued; only the text comes from the read.
                      const int row = m_list->model()->indexOfId(whole->id);
                      Note shown = row >= 0 ? m_list->model()->noteAt(row) : *whole;
                      shown.content = whole->content;
                      shown.partial = false;
                      // The editor keeps its text when given its own note again: the light start
                      // gives way to a fresh editor.
                      if (m_editor && m_editor->noteId() == shown.id) {
                          m_editor->hide();
                          m_editor->deleteLater();
                          m_editor = nullptr;
                      }
                      showNote(shown, editable);
                  })
            .onFailed(this,
                      [](const std::exception &e) { qWarning().noquote() << "getById error = " + errorMessage(e); });
        return;
    }
    m_selected = note;
    m_editable = editable;
    if (m_editor && m_editor->noteId() == note.id) {
        m_editor->setNote(note);
        m_editor->setEditable(editable);
        return;
    }
    // A newly selected note gets a fresh editor.
    if (m_editor) {
        m_editor->hide();
        m_editor->deleteLater();
    }
    m_editor = new MarkdownEditorWrapWidget(m_ui, note, this);
    m_editor->setMinimumWidth(editorMinWidth);
    m_editor->setSearchHighlight(m_list->controller()->searchKeywords());
    m_editor->setEditable(editable);
    connect(m_editor, &MarkdownEditorWrapWidget::noteChanged, this, [this](const Note &changed) {
        if (changed.id == m_selected.id)
            m_selected = changed;
        // Once written in, the new note stays, whatever is left of it.
        if (m_blankNew && m_blankNew->id == changed.id && !isBlank(changed))
            m_blankNew.reset();
        m_list->controller()->takeStoredNote(changed);
    });
    connect(m_editor, &MarkdownEditorWrapWidget::onChanged, this, qOverload<>(&QWidget::update));
    connect(m_editor, &MarkdownEditorWrapWidget::restoreRequested, m_list, &NoteListWidget::restoreNote);
    m_row->addWidget(m_editor, 1);
}

QDate TimelineWidget::jumpToDay(QDate day)
{
    return m_list->jumpToDay(day);
}
