#include "notes/TimelineWidget.h"

#include "editor/MarkdownEditorWrapWidget.h"
#include "notes/NoteListModel.h"
#include "notes/NoteListWidget.h"
#include "theme/Theme.h"

#include <QDebug>
#include <QHBoxLayout>

TimelineWidget::TimelineWidget(const NoteListWrap &wrap, QWidget *parent, std::function<void()> onBack)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TimelineWidget"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(Theme::qss(QStringLiteral("#TimelineWidget { background: @pageBackground; }")));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    m_list = new NoteListWidget(wrap, std::move(onBack), this);
    m_row->addWidget(m_list);
    connect(m_list, &NoteListWidget::onNoteSelected, this, &TimelineWidget::onNoteSelected);
    connect(m_list, &NoteListWidget::notesChanged, this, &TimelineWidget::onNotesChanged);
    connect(m_list, &NoteListWidget::selectionCleared, this, [this] { showNote(Note(), false); });
    connect(m_list, &NoteListWidget::noteAltered, this, [this](const Note &note) {
        if (note.id != m_selected.id)
            return;
        m_editor->setNote(note);
        m_selected = m_editor->note();
    });

    // The editor starts on the note the list highlights, or on a blank note that cannot be
    // written to while the list is empty.
    if (!wrap.noteList.isEmpty())
        showNote(wrap.noteList.first(), true);
    else
        showNote(m_selected, false);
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
    qInfo().noquote() << "main = " + notes.at(index).toString();
    showNote(notes.at(index), true);
}

void TimelineWidget::showNote(const Note &note, bool editable)
{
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
    m_editor = new MarkdownEditorWrapWidget(note, this);
    m_editor->setEditable(editable);
    connect(m_editor, &MarkdownEditorWrapWidget::noteChanged, this, [this](const Note &changed) {
        if (changed.id == m_selected.id)
            m_selected = changed;
        m_list->model()->updateNote(changed);
    });
    connect(m_editor, &MarkdownEditorWrapWidget::onChanged, this, qOverload<>(&QWidget::update));
    m_row->addWidget(m_editor, 1);
}

QDate TimelineWidget::jumpToDay(QDate day)
{
    return m_list->jumpToDay(day);
}
