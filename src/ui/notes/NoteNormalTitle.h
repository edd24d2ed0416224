#pragma once

#include "model/NoteTitleInfo.h"
#include "notes/NoteAction.h"

#include <QWidget>

class IconButton;

// The all-notes bar: the list's title, the calendar, search and add icons. Ctrl+G opens the
// calendar while the bar is shown.
class NoteNormalTitle final : public QWidget
{
    Q_OBJECT
public:
    NoteNormalTitle(const NoteTitleInfo &info, NoteAction action, QWidget *parent = nullptr);

    IconButton *calendarButton() const { return m_calendar; }
    IconButton *searchButton() const { return m_search; }
    IconButton *addButton() const { return m_add; }

private:
    void openCalendar();

    IconButton *m_calendar;
    IconButton *m_search;
    IconButton *m_add;
};
