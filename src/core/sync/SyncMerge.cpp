#include "sync/SyncMerge.h"

namespace SyncMerge {

namespace {

// The side that keeps an item in a conflict: the later edit, the larger device id on a tie.
bool isNewer(const SyncItem &a, const SyncItem &b)
{
    if (a.editedAt != b.editedAt)
        return a.editedAt > b.editedAt;
    if (a.by != b.by)
        return a.by > b.by;
    return a.hash > b.hash;
}

} // namespace

SyncItem conflictCopy(const SyncItem &loser)
{
    SyncItem copy = loser;
    copy.gid = SyncItem::copyGid(loser.gid, loser.hash);
    copy.vv = VersionVector();
    const QString title = QString::fromStdString(loser.fields.value("title", std::string()));
    copy.fields["title"] = toStd(SyncItem::conflictTitle(title, loser.byName, loser.editedAt));
    copy.hash = SyncItem::hashOf(copy.fields);
    return copy;
}

Outcome settle(const SyncItem &mine, const SyncItem &theirs)
{
    Outcome out;
    switch (theirs.vv.compare(mine.vv)) {
    case VersionVector::Order::Equal:
    case VersionVector::Order::Before:
        out.kind = Outcome::Kind::KeepMine;
        out.merged = mine;
        return out;
    case VersionVector::Order::After:
        out.kind = Outcome::Kind::TakeTheirs;
        out.merged = theirs;
        out.mineWins = false;
        return out;
    case VersionVector::Order::Concurrent:
        break;
    }
    const VersionVector joined = mine.vv.joined(theirs.vv);
    if (mine.deleted == theirs.deleted && (mine.deleted || mine.hash == theirs.hash)) {
        out.kind = Outcome::Kind::Same;
        // Both sides agree on the content; the stamp is chosen by the same rule as a conflict so
        // that every device keeps the same one.
        out.merged = isNewer(mine, theirs) ? mine : theirs;
        out.mineWins = isNewer(mine, theirs);
        out.merged.vv = joined;
        return out;
    }
    out.kind = Outcome::Kind::Conflict;
    if (mine.deleted != theirs.deleted)
        out.mineWins = theirs.deleted; // the edit stays
    else
        out.mineWins = isNewer(mine, theirs);
    out.merged = out.mineWins ? mine : theirs;
    out.merged.vv = joined;
    const SyncItem &loser = out.mineWins ? theirs : mine;
    if (!loser.deleted && loser.kind == SyncItem::Kind::Note && mine.deleted == theirs.deleted)
        out.copy = conflictCopy(loser);
    return out;
}

SyncItem combine(const QList<SyncItem> &versions, QList<SyncItem> &copies)
{
    SyncItem result = versions.value(0);
    for (qsizetype i = 1; i < versions.size(); ++i) {
        Outcome o = settle(result, versions[i]);
        result = o.merged;
        if (o.copy)
            copies.append(*o.copy);
    }
    return result;
}

} // namespace SyncMerge
