// Read-only stand-in until the editor page lands.
#include "editor/MarkdownEditorWrapWidget.h"

#include <QLabel>
#include <QTextEdit>
#include <QVBoxLayout>

MarkdownEditorWrapWidget::MarkdownEditorWrapWidget(const Note &note, QWidget *parent) : QWidget(parent), m_note(note)
{
    auto *layout = new QVBoxLayout(this);
    m_title = new QLabel(this);
    m_content = new QTextEdit(this);
    m_content->setReadOnly(true);
    layout->addWidget(m_title);
    layout->addWidget(m_content, 1);
    setNote(note);
}

void MarkdownEditorWrapWidget::setNote(const Note &note)
{
    m_note = note;
    m_title->setText(note.title);
    m_content->setPlainText(note.content);
}

void MarkdownEditorWrapWidget::setEditable(bool) {}
