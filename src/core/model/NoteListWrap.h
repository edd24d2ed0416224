#pragma once

#include "model/Note.h"
#include "model/NoteTitleInfo.h"

#include <QList>

// What a note list is opened on: its title bar's data and mode, and the notes it starts with.
// The list copies both; later changes go through the list itself.
struct NoteListWrap
{
    NoteTitleInfo titleInfo;
    QList<Note> noteList;
};
