#pragma once

#include "sync/SyncItem.h"

#include <QList>

#include <optional>

// The rules that settle two versions of one item, the same on every device so that devices which
// see the same versions reach the same result whatever order they see them in:
// - one version includes the other (its vector is at or past the other's): it is taken;
// - concurrent with the same content (or both deleted): nothing to settle, the vectors are joined;
// - concurrent, one deleted and one edited: the edit stays (a purge never wins over an edit);
// - concurrent and different: the newer edit (edit time, then device id) keeps the item, and the
//   other note becomes a conflict copy of its own; a category's older edit is dropped.
namespace SyncMerge {

struct Outcome
{
    enum class Kind { KeepMine, TakeTheirs, Same, Conflict };
    Kind kind = Kind::KeepMine;
    // The settled version: its vector includes both sides.
    SyncItem merged;
    // In a conflict, whether `merged` carries my side's content.
    bool mineWins = true;
    // The note that lost a conflict, ready to be kept as a copy (copy id, title with the conflict mark).
    std::optional<SyncItem> copy;
};

Outcome settle(const SyncItem &mine, const SyncItem &theirs);

// The conflict copy of `loser`, a note version: its own global id (SyncItem::copyGid), the conflict
// title, a fresh vector and no edit stamp of its own yet.
SyncItem conflictCopy(const SyncItem &loser);

// Folds the versions of one item met in the batches, in any order, into one; the copies the
// conflicts among them leave go to `copies`.
SyncItem combine(const QList<SyncItem> &versions, QList<SyncItem> &copies);

} // namespace SyncMerge
