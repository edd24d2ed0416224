#pragma once

#include "notetext/InputToolbarText.h"
#include "notetext/MarkdownTextUtil.h"

#include <QWidget>

class QToolButton;

// The edit toolbar under the title: bold, strike-through, picture, open and ticked task items,
// link and table, 20 apart; below them the input row: cursor left / right, line start / end,
// plain paste, indent, outdent and line break. No button takes the focus from the editor.
class MarkdownToolbarWidget final : public QWidget
{
    Q_OBJECT
public:
    explicit MarkdownToolbarWidget(QWidget *parent = nullptr);

    QToolButton *button(MarkdownTextUtil::Button which) const;
    QToolButton *inputButton(InputToolbarText::Action which) const;
    QWidget *inputRow() const { return m_inputRow; }
    // The gap between two buttons.
    static QWidget *getDivider(QWidget *parent);

Q_SIGNALS:
    void buttonClicked(MarkdownTextUtil::Button which);
    void inputClicked(InputToolbarText::Action which);

private:
    QWidget *buildInputRow();

    QList<QToolButton *> m_buttons;
    QList<QToolButton *> m_inputButtons;
    QWidget *m_inputRow = nullptr;
};
