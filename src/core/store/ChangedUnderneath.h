#pragma once

#include "model/Note.h"

#include <QString>

#include <optional>

class NoteRepositoryImpl;

// How the note open for writing is settled when its stored row was changed underneath the editor —
// by a command beside the window, and by any later writer that is not the editor (a sync, an import).
// Three notes take part: `base`, the note as the editor last loaded or stored it; `mine`, the note as
// the editor holds it now; `stored`, the row as it is now (nothing once purged). Nothing typed is ever
// lost, and neither is the other writer's version:
// - the row still holds the base: mine is written;
// - the row already holds mine: nothing to do;
// - nothing changed in the editor since the base: the editor takes the row;
// - both changed: mine is written and the row is kept as a new note, its title marked conflictMark();
// - the row is gone: a note holding changes is written back, else nothing.
class ChangedUnderneath final
{
public:
    enum class Step { Write, Nothing, TakeStored, KeepBoth, WriteBack, Superseded };

    // What the editor last loaded or stored; shared by the checked writes of one opened note and read
    // and written only on the database worker.
    struct Base
    {
        Note note;
    };

    struct Outcome
    {
        Step step = Step::Nothing;
        // The row that was found (TakeStored, KeepBoth).
        std::optional<Note> stored;
        // The id of the conflict copy (KeepBoth).
        std::optional<int64_t> copyId;
    };

    static Step decide(const Note &base, const Note &mine, const std::optional<Note> &stored);
    // Whether two notes store the same row (their map forms are equal).
    static bool sameStored(const Note &a, const Note &b);
    static QString conflictMark() { return QStringLiteral(" (冲突副本)"); }
    // The other writer's version as a note of its own (its id chosen when stored).
    static Note conflictCopy(const Note &stored);

    // On the database worker, in one transaction: reads the row of `mine`, decides and carries the
    // step out, moving `base` to what is stored afterwards. With `writeUnchanged` false a row that
    // still holds the base is left alone (a check, not a write). TakeStored writes nothing and keeps
    // the base: the editor adopts the row (adopt) unless it was changed meanwhile.
    static Outcome applyNow(NoteRepositoryImpl &repo, Base &base, const Note &mine, bool writeUnchanged = true);
};
