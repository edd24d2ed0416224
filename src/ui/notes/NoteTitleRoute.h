#pragma once

#include "model/NoteTitleInfo.h"
#include "notes/NoteAction.h"

#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

// The top of a note list: the bar that belongs to the list's mode (100 all notes, 200 search,
// 300 trash, 400 category; nothing for any other).
class NoteTitleRoute final : public QWidget
{
    Q_OBJECT
public:
    NoteTitleRoute(NoteAction action, std::function<void()> onBack = {}, QWidget *parent = nullptr);

    // Shows the bar for `info.type`; the bar is built afresh only when the type changes.
    void setTitleInfo(const NoteTitleInfo &info);
    int shownType() const { return m_type; }
    QWidget *bar() const { return m_bar; }

    // A bar's title text: large and black.
    static QLabel *titleLabel(const QString &text, QWidget *parent);

private:
    NoteAction m_action;
    std::function<void()> m_onBack;
    QVBoxLayout *m_layout;
    QWidget *m_bar = nullptr;
    int m_type = -1;
};
