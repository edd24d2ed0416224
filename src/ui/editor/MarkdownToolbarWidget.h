#pragma once

#include "notetext/InputToolbarText.h"
#include "notetext/MarkdownTextUtil.h"

#include <QWidget>

class QToolButton;

// The edit toolbar under the title, in three groups: heading, bold, italic, strike-through; quote,
// bulleted and numbered list, open and ticked task items, code block; link, picture and table. It
// scrolls sideways when the editor is narrow. Below it the input row: cursor left / right, line
// start / end, plain paste, indent, outdent and line break. No button takes the focus from the editor.
class MarkdownToolbarWidget final : public QWidget
{
    Q_OBJECT
public:
    explicit MarkdownToolbarWidget(QWidget *parent = nullptr);

    QToolButton *button(MarkdownTextUtil::Button which) const;
    // Every button of the edit row, by MarkdownTextUtil::Button.
    QList<QToolButton *> buttons() const;
    QWidget *editRow() const { return m_editRow; }
    QToolButton *inputButton(InputToolbarText::Action which) const;
    QWidget *inputRow() const { return m_inputRow; }
    // The gap between two buttons.
    static QWidget *getDivider(QWidget *parent);

Q_SIGNALS:
    void buttonClicked(MarkdownTextUtil::Button which);
    void inputClicked(InputToolbarText::Action which);

private:
    QWidget *buildEditRow();
    QWidget *buildInputRow();

    QList<QToolButton *> m_buttons;
    QList<QToolButton *> m_inputButtons;
    QWidget *m_editRow = nullptr;
    QWidget *m_inputRow = nullptr;
};
