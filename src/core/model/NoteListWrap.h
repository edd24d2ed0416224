#pragma once

#include "model/Note.h"
#include "model/NoteTitleInfo.h"

#include <QList>

#include <memory>

// What one note list shows. Shared by pointer: a creator that fills `noteList` after
// handing the wrap to a list fills what that list shows at its next redraw.
struct NoteListWrap
{
    NoteTitleInfo titleInfo;
    QList<Note> noteList;
};

using NoteListWrapPtr = std::shared_ptr<NoteListWrap>;
