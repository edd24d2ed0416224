/*
 * Decides how the editor's note is settled against its stored row, comparing notes by their map
 * forms, and carries that decision out. applyNow reads the row, runs decide and performs the
 * chosen write, all inside one transaction.
 */
#include "store/ChangedUnderneath.h"

#include "base/Clock.h"
#include "store/NoteRepositoryImpl.h"

bool ChangedUnderneath::sameStored(const Note &a, const Note &b)
{
    return a.toJson() == b.toJson();
}

ChangedUnderneath::Step ChangedUnderneath::decide(const Note &base, const Note &mine, const std::optional<Note> &stored)
{
    const bool mineChanged = !sameStored(mine, base);
    if (!stored)
        return mineChanged ? Step::WriteBack : Step::Nothing;
    if (sameStored(*stored, base))
        return Step::Write;
    if (sameStored(*stored, mine))
        return Step::Nothing;
    // Reached when the row differs from both base and mine. For example, base title A and row B
    // give KeepBoth when the editor holds C, and TakeStored when the editor still holds A.
    return mineChanged ? Step::KeepBoth : Step::TakeStored;
}

Note ChangedUnderneath::conflictCopy(const Note &stored)
{
    Note copy = stored;
    // This id is provisional: applyNow replaces it with freeIdNow's choice before inserting.
    copy.id = Clock::nowMs();
    copy.title += conflictMark();
    copy.partial = false;
    return copy;
}

ChangedUnderneath::Outcome ChangedUnderneath::applyNow(NoteRepositoryImpl &repo, Base &base, const Note &mine,
                                                       bool writeUnchanged)
{
    Outcome outcome;
    repo.database().transaction([&] {
        const std::optional<Note> stored = repo.getByIdNow(mine.id);
        outcome.step = decide(base.note, mine, stored);
        outcome.stored = stored;
        switch (outcome.step) {
        case Step::Write:
            if (!writeUnchanged) {
                outcome.step = Step::Nothing;
                return;
            }
            repo.updateNow(mine);
            base.note = mine;
            return;
        case Step::Nothing:
            // The row already equals mine, so the base moves to it; when there is no row, the base
            // stays as it was.
            if (stored)
                base.note = *stored;
            return;
        case Step::TakeStored:
        // Neither step writes, and the base stays, so the editor's later adoption is judged
        // against it.
        case Step::Superseded:
            return;
        case Step::KeepBoth: {
            Note copy = conflictCopy(*stored);
            copy.id = repo.freeIdNow(copy.id);
            repo.insertNow(copy);
            outcome.copyId = copy.id;
            repo.updateNow(mine);
            base.note = mine;
            return;
        }
        case Step::WriteBack:
            repo.insertNow(mine);
            base.note = mine;
            return;
        }
    });
    return outcome;
}
