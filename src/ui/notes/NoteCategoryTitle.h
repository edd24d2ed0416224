#pragma once

#include "model/NoteTitleInfo.h"
#include "notes/NoteAction.h"

#include <QWidget>

#include <functional>

class IconButton;

// The category bar: the category's name, the search icon and the add icon; with a way back to
// the category grid, a back arrow in front.
class NoteCategoryTitle final : public QWidget
{
    Q_OBJECT
public:
    NoteCategoryTitle(const NoteTitleInfo &info, NoteAction action, std::function<void()> onBack = {},
                      QWidget *parent = nullptr);

    IconButton *searchButton() const { return m_search; }
    IconButton *addButton() const { return m_add; }

private:
    IconButton *m_search;
    IconButton *m_add;
};
