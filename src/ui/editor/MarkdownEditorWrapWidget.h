#pragma once

#include "model/Note.h"

#include <QWidget>

class QLabel;
class QTextEdit;

// The right-hand side of every note page: one note for writing, saved on every change.
class MarkdownEditorWrapWidget final : public QWidget
{
    Q_OBJECT
public:
    explicit MarkdownEditorWrapWidget(const Note &note, QWidget *parent = nullptr);

    int64_t noteId() const { return m_note.id; }
    const Note &note() const { return m_note; }
    // Given another object for the note shown (same id): attributes are taken, the text the
    // user typed is kept. Given a note with another id: the page starts afresh on it.
    void setNote(const Note &note);
    // False while there is no stored note to write into.
    void setEditable(bool editable);

Q_SIGNALS:
    // After every change, once the update has been issued.
    void noteChanged(const Note &note);
    // Asks the host to redraw (for example after the note's date changed).
    void onChanged();

private:
    Note m_note;
    QLabel *m_title;
    QTextEdit *m_content;
};
