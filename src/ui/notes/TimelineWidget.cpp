#include "notes/TimelineWidget.h"

#include "editor/MarkdownEditorWrapWidget.h"
#include "notes/NoteListModel.h"
#include "notes/NoteListWidget.h"

#include <QDebug>
#include <QHBoxLayout>

TimelineWidget::TimelineWidget(NoteListWrapPtr wrap, QWidget *parent, std::function<void()> onBack)
    : QWidget(parent), m_wrap(std::move(wrap))
{
    setObjectName(QStringLiteral("TimelineWidget"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#TimelineWidget { background: #F7F7F7; }"));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    m_list = new NoteListWidget(m_wrap, std::move(onBack), this);
    m_row->addWidget(m_list);
    connect(m_list, &NoteListWidget::onNoteSelected, this, &TimelineWidget::onNoteSelected);
    connect(m_list, &NoteListWidget::notesChanged, this, &TimelineWidget::onNotesChanged);

    // The editor starts on the note the list highlights, or on a blank note that cannot be
    // written to while the list is empty.
    if (!m_wrap->noteList.isEmpty())
        showNote(m_wrap->noteList.first(), true);
    else
        showNote(m_selected, false);
}

void TimelineWidget::refresh()
{
    m_list->refresh();
    onNotesChanged();
}

void TimelineWidget::onNotesChanged()
{
    const QList<Note> &notes = m_wrap->noteList;
    if (notes.isEmpty()) {
        if (m_editable) {
            m_editable = false;
            m_editor->setEditable(false);
        }
        return;
    }
    if (m_list->model()->indexOfId(m_selected.id) >= 0) {
        if (!m_editable) {
            m_editable = true;
            m_editor->setEditable(true);
        }
        return;
    }
    // The editor's note is not in the list: it was blank until the list filled.
    if (!m_editable) {
        const int row = qBound(0, m_list->selectedIndex(), int(notes.size()) - 1);
        showNote(notes.at(row), true);
    }
}

void TimelineWidget::onNoteSelected(int index)
{
    const QList<Note> &notes = m_wrap->noteList;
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
