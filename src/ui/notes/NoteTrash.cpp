#include "notes/NoteTrash.h"

#include "store/AppDB.h"

NoteTrash &NoteTrash::instance()
{
    static NoteTrash trash;
    return trash;
}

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
    note.isRemove = isRemove;
    NoteDao &dao = AppDB::instance().noteDao();
    QFuture<void> stored = isRemove ? dao.deleteFromList(note, NoteTitleInfo::All) : dao.untrash(note.id);
    return stored.then(this, [this, note] { Q_EMIT noteMoved(note); });
}

QFuture<void> NoteTrash::purge(const Note &note)
{
    return AppDB::instance().noteDao().deleteFromList(note, NoteTitleInfo::Trash).then(this, [this, id = note.id] {
        Q_EMIT notePurged(id);
    });
}
