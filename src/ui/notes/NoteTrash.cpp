/*
 * Writes trash moves through NoteDao and announces each one once it has been stored. Moving a note
 * in goes through deleteFromList for the all-notes list; restoring goes through untrash. Purging
 * goes through deleteFromList for the trash list. The signals are emitted in continuations that
 * run on this object's thread.
 */
#include "notes/NoteTrash.h"

#include "store/NoteDao.h"

NoteTrash::NoteTrash(NoteDao &notes, QObject *parent) : QObject(parent), m_notes(notes) {}

QFuture<void> NoteTrash::moveToTrash(const Note &note)
{
    return setRemoved(note, 1);
}

QFuture<void> NoteTrash::restore(const Note &note)
{
    return setRemoved(note, 0);
}

QFuture<void> NoteTrash::setRemoved(Note note, int isRemove)
{
    // The note is taken by value, so the copy sent in noteMoved carries the new flag while the
    // caller's note is left unchanged.
    note.isRemove = isRemove;
    NoteDao &dao = m_notes;
    QFuture<void> stored = isRemove ? dao.deleteFromList(note, NoteTitleInfo::All) : dao.untrash(note.id);
    // If the store fails, the continuation is skipped and no signal is sent.
    return stored.then(this, [this, note] { Q_EMIT noteMoved(note); });
}

QFuture<void> NoteTrash::purge(const Note &note)
{
    return m_notes.deleteFromList(note, NoteTitleInfo::Trash).then(this, [this, id = note.id] {
        Q_EMIT notePurged(id);
    });
}
