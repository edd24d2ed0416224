#pragma once

#include "model/Note.h"

#include <QFuture>
#include <QObject>

class NoteDao;

// Moves notes into and out of the trash and purges them. Once a change is stored it is announced
// on the UI thread, so that every open list, the statistics and the home page's timeline follow it
// whichever page made it (a move undone from the message bar may come after its page has gone).
class NoteTrash final : public QObject
{
    Q_OBJECT
public:
    explicit NoteTrash(NoteDao &notes, QObject *parent = nullptr);
    Q_DISABLE_COPY_MOVE(NoteTrash)

    // Writes `isRemove` 1 for `note` (a list's light form will do), then announces it.
    QFuture<void> moveToTrash(const Note &note);
    // Writes `isRemove` 0: the note returns to its place by time and to its category.
    QFuture<void> restore(const Note &note);
    // Deletes the note's row for good.
    QFuture<void> purge(const Note &note);

Q_SIGNALS:
    // `note` was stored with its `isRemove` as given: 1 in the trash, 0 back among the live notes.
    void noteMoved(const Note &note);
    void notePurged(int64_t id);

private:
    NoteDao &m_notes;
    QFuture<void> setRemoved(Note note, int isRemove);
};
