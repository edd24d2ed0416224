#pragma once

#include "model/Category.h"
#include "model/NoteListWrap.h"
#include "state/UiContext.h"

#include <QWidget>

class CategoryWidget;
class TimelineWidget;

// Page 2: the category grid, or the notes of the chosen category with a way back to the grid.
class CategoryRouterWidget final : public QWidget
{
    Q_OBJECT
public:
    explicit CategoryRouterWidget(const UiContext &ui, QWidget *parent = nullptr);

    // Shows the chosen category's notes in place of the grid.
    void jumpToNoteList();
    // Makes a fresh grid the current view again.
    void showGrid();

    const Category &chosenCategory() const { return m_chosen; }
    // The grid while it is shown, else null.
    CategoryWidget *gridWidget() const { return m_grid; }
    // The note page while it is shown, else null.
    TimelineWidget *notePage() const { return m_notePage; }
    // What the note page was opened on, while it is shown.
    const NoteListWrap &noteListWrap() const { return m_wrap; }

Q_SIGNALS:
    // After the current view changed.
    void viewChanged();

private:
    UiContext m_ui;
    void setView(QWidget *view);

    Category m_chosen;
    CategoryWidget *m_grid = nullptr;
    TimelineWidget *m_notePage = nullptr;
    QWidget *m_view = nullptr;
    NoteListWrap m_wrap;
    int m_jump = 0;
};
