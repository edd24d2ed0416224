#pragma once

#include "model/NoteTitleInfo.h"
#include "notes/NoteAction.h"

#include <QWidget>

class IconButton;

// The all-notes bar: the list's title, the search icon and the add icon.
class NoteNormalTitle final : public QWidget
{
    Q_OBJECT
public:
    NoteNormalTitle(const NoteTitleInfo &info, NoteAction action, QWidget *parent = nullptr);

    IconButton *searchButton() const { return m_search; }
    IconButton *addButton() const { return m_add; }

private:
    IconButton *m_search;
    IconButton *m_add;
};
