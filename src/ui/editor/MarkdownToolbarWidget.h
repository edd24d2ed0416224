#pragma once

#include "notetext/MarkdownTextUtil.h"

#include <QWidget>

class QToolButton;

// The edit toolbar under the title: bold, strike-through, picture, open and ticked task items,
// link and table, 20 apart.
class MarkdownToolbarWidget final : public QWidget
{
    Q_OBJECT
public:
    explicit MarkdownToolbarWidget(QWidget *parent = nullptr);

    QToolButton *button(MarkdownTextUtil::Button which) const;
    // The gap between two buttons.
    static QWidget *getDivider(QWidget *parent);

Q_SIGNALS:
    void buttonClicked(MarkdownTextUtil::Button which);

private:
    QList<QToolButton *> m_buttons;
};
