#pragma once

#include "model/Note.h"
#include "model/WelcomeNote.h"

#include <QFuture>
#include <QList>

class NoteDao;
class NoteHive;

// The note that introduces the diary on its very first start, and the load of the timeline of all
// notes that writes it when it is due.
class FirstRunNote final
{
public:
    static QString title() { return WelcomeNote::title(); }
    // Ten lines of Markdown, shown exactly as written (the indentation included).
    static QString content() { return WelcomeNote::content(); }
    // A note with every default, the two texts above, and its id and time now.
    static Note build();
    // True while a note still holds exactly the welcome texts: it is not yet the user's own writing.
    static bool isUnchanged(QStringView title, QStringView content) { return WelcomeNote::isUnchanged(title, content); }

    // Writes the note once in the diary's life: when the flag "first" of `hive` is still set, the flag
    // is cleared before anything else and the insert is issued on `dao` without waiting for it. A
    // failed insert is only logged and never tried again. True when the insert was issued.
    static bool initFirstData(NoteHive &hive, NoteDao &dao);

    // The timeline's load: initFirstData, then the live notes newest first. The insert is issued
    // before the query and the database runs them in order, so the first list already holds the note.
    // A flag that cannot be read costs the welcome note, never the list.
    // With `cards` the notes come in the light form of a note list, the first one whole
    // (NoteDao::getCardsByTimeDesc).
    static QFuture<QList<Note>> loadAllNotes(NoteHive &hive, NoteDao &dao, bool cards = false);
};
