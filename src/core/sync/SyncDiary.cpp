/*
 * Turns note.db rows into sync items and back. On a pull, parse() decrypts and checks each batch,
 * read() groups the items by gid and combines their versions, and merge() settles each one against
 * its agreed record and local row, writes what it takes, then trims the change log. On a push,
 * preparePush() queues the changed gids, nextPush() turns slices of that queue into numbered
 * batches, pushed() records each as agreed and pushDone() settles the log. startSnapshot() and
 * snapshotPart() write every agreed item as whole-diary parts. m_records caches the sidecar
 * records across these calls.
 */
#include "sync/SyncDiary.h"

#include "base/Clock.h"
#include "store/AppDB.h"
#include "sync/SyncError.h"
#include "sync/SyncFormat.h"
#include "sync/SyncMerge.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>

namespace {

SyncItem tombstone(const QString &gid, SyncItem::Kind kind)
{
    SyncItem t;
    t.gid = gid;
    t.kind = kind;
    t.deleted = true;
    return t;
}

// The version as the sidecar keeps it: everything but the fields and pictures.
SyncItem stamp(SyncItem item)
{
    item.fields = Json::object();
    item.pictures.clear();
    if (item.deleted)
        item.hash.clear();
    return item;
}

// A pending record always counts as changed. With a scanned row, it is changed when the agreed
// version is a deletion or the hashes differ. Without one (row gone or not scanned), it is changed
// unless the agreed version is a deletion, so a vanished row becomes a deletion to send.
bool isChanged(const SyncState::Record &rec, const SyncItem *current)
{
    if (rec.pending)
        return true;
    if (rec.localId && current)
        return rec.agreed.deleted || current->hash != rec.agreed.hash;
    return !rec.agreed.deleted;
}

} // namespace

QStringList SyncDiary::pictureNames(const QString &content)
{
    // A name runs up to a `)`, whitespace, quote, angle bracket or slash. Each name is kept once,
    // in order of first appearance, so two links to `a.png` give one entry.
    static const QRegularExpression link(QStringLiteral("assets:///image/([^)\\s\"'<>/\\\\]+)"));
    QStringList names;
    for (auto it = link.globalMatch(content); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (!names.contains(name))
            names.append(name);
    }
    return names;
}

QString SyncDiary::storedName(const QString &path, const std::optional<CipherKey> &key)
{
    QFile file(path);
    // An unreadable file gives an empty name, which linkPictures skips.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // With a key, the name is an HMAC-SHA256 of a fixed label and the file's bytes, with no
    // suffix, so it depends on the key as well as the content.
    if (key) {
        QMessageAuthenticationCode mac(QCryptographicHash::Sha256, key->key.bytes());
        mac.addData(QByteArrayLiteral("orvalen picture\n"));
        if (!mac.addData(&file))
            return {};
        return QString::fromLatin1(mac.result().toHex());
    }
    // Without a key, the name is the SHA-256 hex of the bytes plus the lowered suffix when it is 1
    // to 8 letters or digits. `x.JPG` gives `<hex>.jpg`, while a 9-character suffix is dropped.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    const QString suffix = QFileInfo(path).suffix();
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]{1,8}$"));
    const QString hex = QString::fromLatin1(hash.result().toHex());
    return plain.match(suffix).hasMatch() ? hex + QLatin1Char('.') + suffix.toLower() : hex;
}

void SyncDiary::loadRecords(const SyncChangeLog::Since &since, const QSet<QString> &gids)
{
    // Once every record is held, later calls read nothing.
    if (m_allRecords)
        return;
    if (since.everything) {
        const QHash<QString, SyncState::Record> all = m_state->records();
        // Records this sync wrote already are newer than what the sidecar held when they were read.
        for (auto it = all.cbegin(); it != all.cend(); ++it)
            m_records.insert(it.key(), m_records.value(it.key(), it.value()));
        m_allRecords = true;
        return;
    }
    QSet<QString> missing;
    for (const QString &gid : gids) {
        if (!m_records.contains(gid))
            missing.insert(gid);
    }
    // Only gids not yet held are asked for, along with the noted row ids; records already held are
    // never replaced by older sidecar copies.
    const QHash<QString, SyncState::Record> some = m_state->records(missing, since.notes);
    for (auto it = some.cbegin(); it != some.cend(); ++it) {
        if (!m_records.contains(it.key()))
            m_records.insert(it.key(), it.value());
    }
}

// Reads local rows into sync items. Categories are always read whole. Notes are read all on a full
// read, otherwise only the noted rows plus the rows of the gids in `read`. With `assignIds`, every
// unmapped row gets a new pending record; without it, unmapped rows wait in pools by hash.
// `candidates` collects the gids an incremental push looks at.
SyncDiary::Local SyncDiary::scan(const SyncChangeLog::Since &since, bool assignIds, const QSet<QString> &withFields,
                                 const QSet<QString> &read)
{
    Local local;
    QSet<int64_t> rows = since.notes;
    for (const SyncState::Record &rec : std::as_const(m_records)) {
        // Categories are few and always read whole, so each of them is always looked at.
        const bool looked = rec.agreed.kind == SyncItem::Kind::Category || read.contains(rec.agreed.gid) ||
                            (rec.localId && since.notes.contains(*rec.localId));
        if (!since.everything && looked)
            local.candidates.insert(rec.agreed.gid);
        if (!rec.localId)
            continue;
        if (rec.agreed.kind == SyncItem::Kind::Category) {
            local.categoryGid.insert(*rec.localId, rec.agreed.gid);
            continue;
        }
        local.noteGid.insert(*rec.localId, rec.agreed.gid);
        if (!since.everything && read.contains(rec.agreed.gid))
            rows.insert(*rec.localId);
    }
    // A new gid is made as a pending, live record. It goes into the sidecar and m_records at once
    // and becomes a candidate, so the push sends it.
    const auto assign = [&](SyncItem::Kind kind, int64_t id, QHash<int64_t, QString> &gids) {
        SyncState::Record rec;
        rec.agreed = tombstone(SyncItem::newGid(), kind);
        rec.agreed.deleted = false;
        rec.localId = id;
        rec.pending = true;
        m_state->put(rec);
        m_records.insert(rec.agreed.gid, rec);
        gids.insert(id, rec.agreed.gid);
        local.candidates.insert(rec.agreed.gid);
    };
    // Every category gets its gid before any fields are built, since a child's fields hold its
    // parent's gid. One pass would hash a child whose parent is still unmapped with an empty
    // parent gid.
    const QList<Category> categories = m_db->categoryDao().categoryRepository()->allNow();
    for (const Category &c : categories) {
        if (assignIds && !local.categoryGid.contains(c.id))
            assign(SyncItem::Kind::Category, c.id, local.categoryGid);
    }
    for (const Category &c : categories) {
        SyncItem item;
        item.kind = SyncItem::Kind::Category;
        item.fields = SyncItem::categoryFields(c, local.categoryGid.value(c.parentCategoryId));
        item.hash = SyncItem::hashOf(item.fields);
        item.gid = local.categoryGid.value(c.id);
        // A row with no gid (only when `assignIds` is false) waits in the pool by hash, for
        // merge() to adopt an identical pulled item.
        if (item.gid.isEmpty())
            local.unmappedCategories.insert(item.hash, c.id);
        else
            local.byGid.insert(item.gid, item);
    }
    const auto take = [&](const Note &n) {
        if (assignIds && !local.noteGid.contains(n.id))
            assign(SyncItem::Kind::Note, n.id, local.noteGid);
        SyncItem item;
        const QString categoryGid = local.categoryGid.value(n.categoryId);
        item.hash = SyncItem::hashOfText(SyncItem::noteFieldsText(n, categoryGid));
        item.gid = local.noteGid.value(n.id);
        // Only the hash is kept of most rows: a first sync holds the whole diary's hashes, not its texts.
        if (withFields.contains(item.gid))
            item.fields = SyncItem::noteFields(n, categoryGid);
        if (item.gid.isEmpty())
            local.unmappedNotes.insert(item.hash, n.id);
        else
            local.byGid.insert(item.gid, item);
    };
    NoteRepositoryImpl *notes = m_db->noteDao().noteRepository();
    if (since.everything) {
        notes->forEachByIdNow(take);
    } else {
        // Noted rows that no longer exist are skipped, so their records have no current item.
        for (const int64_t id : std::as_const(rows)) {
            if (const std::optional<Note> n = notes->getByIdNow(id))
                take(*n);
        }
    }
    return local;
}

// Applies a pulled item to note.db. Returns the id of the row now holding it, or none for a
// deletion. Gids are mapped through m_records, so a category must be recorded before a note or
// child naming it; an empty or unknown gid maps to -1.
std::optional<int64_t> SyncDiary::write(const SyncItem &item, std::optional<int64_t> localId)
{
    SqliteDb &db = m_db->getDB();
    const auto localOf = [&](const std::string &gid) -> int64_t {
        return gid.empty() ? -1 : m_records.value(fromStd(gid)).localId.value_or(-1);
    };
    if (item.kind == SyncItem::Kind::Note) {
        NoteRepositoryImpl *repo = m_db->noteDao().noteRepository();
        if (item.deleted) {
            if (localId)
                repo->removeNow(*localId);
            return std::nullopt;
        }
        Note n = SyncItem::noteFrom(item.fields);
        n.categoryId = localOf(item.fields.value("category", std::string()));
        // A recorded id whose row is gone gets a new row rather than an update.
        if (localId && repo->getByIdNow(*localId)) {
            n.id = *localId;
            repo->updateNow(n);
        } else {
            n.id = repo->freeIdNow(Clock::nowMs());
            repo->insertNow(n);
        }
        return n.id;
    }
    CategoryRepositoryImpl *repo = m_db->categoryDao().categoryRepository();
    if (item.deleted) {
        if (localId) {
            repo->removeNow(*localId);
            // Its notes, this computer's unsent ones too, are left in no category rather than
            // pointing at a row that is gone; they are sent as changed.
            Statement notes = db.prepare(QStringLiteral("SELECT id FROM note WHERE categoryId = ?"));
            notes.bind(1, *localId);
            // These are collected before the update below, which would leave none of them in the
            // category to find.
            while (notes.step())
                m_movedOut.insert(notes.intAt(0));
            db.prepare(QStringLiteral("UPDATE note SET categoryId = -1 WHERE categoryId = ?")).bind(1, *localId).step();
        }
        return std::nullopt;
    }
    Category c = SyncItem::categoryFrom(item.fields);
    c.parentCategoryId = localOf(item.fields.value("parent", std::string()));
    const bool exists =
        localId && db.prepare(QStringLiteral("SELECT 1 FROM category WHERE id = ?")).bind(1, *localId).step();
    if (exists) {
        c.id = *localId;
        repo->updateNow(c);
        return c.id;
    }
    // A new category takes the id after the highest, which is 1 on an empty table.
    Statement next = db.prepare(QStringLiteral("SELECT coalesce(max(id), 0) + 1 FROM category"));
    next.step();
    c.id = next.intAt(0);
    repo->insertNow(c);
    return c.id;
}

QString SyncDiary::Batch::remotePath() const
{
    return path.isEmpty() ? SyncFormat::batchFolder() + SyncFormat::batchName(device, seq) : path;
}

SyncDiary::Parsed SyncDiary::parse(const Batch &b, const std::optional<CipherKey> &key)
{
    const QString name = b.path.isEmpty() ? SyncFormat::batchName(b.device, b.seq) : b.path;
    // A plain batch (written before the account was encrypted) reads as it is.
    QByteArray bytes = b.bytes;
    // An encrypted batch without a key stops with SyncFormat::encrypted() rather than being
    // reported as damaged.
    if (ArchiveCipher::isEncrypted(bytes)) {
        if (!key)
            throw SyncFormat::encrypted();
        bytes = ArchiveCipher::decrypt(bytes, *key);
    }
    // Parsing with exceptions off gives a discarded value on bad input, which is not an object and
    // so counts as damaged. `bytes` is released at once, since the parsed JSON holds the same
    // text.
    Json j = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    bytes = {};
    const auto damaged = [&name] {
        return SyncError(QStringLiteral("云端的同步记录 %1 不完整或已损坏，本次同步没有改动任何内容。").arg(name));
    };
    if (!j.is_object() || !j.contains("format") || !j["format"].is_number_integer())
        throw damaged();
    // A format newer than this build's version gets its own error rather than a partial read;
    // older formats are read.
    if (j["format"].get<int64_t>() > SyncFormat::version)
        throw SyncFormat::newerFormat(j["format"].get<int64_t>());
    if (!j.contains("items") || !j["items"].is_array())
        throw damaged();
    Parsed parsed;
    parsed.device = b.device;
    parsed.seq = b.seq;
    // A TypeError from any item or from `covers` rejects the whole batch as damaged, so nothing of
    // it is applied.
    try {
        for (Json &one : j["items"])
            parsed.items.append(SyncItem::fromJson(std::move(one)));
        if (const auto covers = j.find("covers"); covers != j.end())
            parsed.covers = VersionVector::fromJson(*covers);
    } catch (const TypeError &) {
        throw damaged();
    }
    return parsed;
}

// Gathers every version of each gid across the batches, in first-seen order. Gids with more than
// one version go through SyncMerge::combine, which is handed pulled.copies.
SyncDiary::Pulled SyncDiary::read(const QList<std::shared_ptr<Parsed>> &batches) const
{
    Pulled pulled;
    // Items are moved, never copied: each holds a note's whole text.
    QHash<QString, QList<SyncItem>> versions;
    QStringList order;
    for (const std::shared_ptr<Parsed> &b : batches) {
        for (SyncItem &item : b->items) {
            auto it = versions.find(item.gid);
            if (it == versions.end()) {
                order.append(item.gid);
                it = versions.insert(item.gid, {});
            }
            it->append(std::move(item));
        }
        // The moved-from items are dropped, so a batch holds no texts after this.
        b->items.clear();
        // Sequence 0 is left out of lastSeq, and a device's highest wins: batches 3 and 5 give 5.
        if (b->seq > 0)
            pulled.lastSeq[b->device] = std::max(pulled.lastSeq.value(b->device), b->seq);
        // A batch's covers set the covered sequence per device, with a later batch's replacing an
        // earlier one's, and raise lastSeq to at least that number.
        if (b->covers) {
            for (const QString &device : b->covers->devices()) {
                pulled.covers[device] = b->covers->at(device);
                pulled.lastSeq[device] = std::max(pulled.lastSeq.value(device), b->covers->at(device));
            }
        }
    }
    QList<SyncItem> notes;
    for (const QString &gid : std::as_const(order)) {
        QList<SyncItem> &all = versions[gid];
        SyncItem item = all.size() == 1 ? std::move(all.first()) : SyncMerge::combine(all, pulled.copies);
        all.clear();
        (item.kind == SyncItem::Kind::Category ? pulled.items : notes).append(std::move(item));
    }
    // Categories come first, so when merge() writes the notes, the category gids they name are
    // already in m_records.
    pulled.items.append(std::move(notes));
    for (const QList<SyncItem> *list : {&pulled.items, &pulled.copies}) {
        for (const SyncItem &item : *list) {
            for (auto it = item.pictures.cbegin(); it != item.pictures.cend(); ++it) {
                // Only pictures of live items that are missing from the image folder are asked
                // for.
                if (!item.deleted && !QFileInfo::exists(QDir(m_imageDir).filePath(it.key())))
                    pulled.pictures.insert(it.key(), it.value());
            }
        }
    }
    return pulled;
}

// One batch that fails to parse throws, and then none of the batches is read.
SyncDiary::Pulled SyncDiary::read(const QList<Batch> &batches) const
{
    QList<std::shared_ptr<Parsed>> parsed;
    for (const Batch &b : batches)
        parsed.append(std::make_shared<Parsed>(parse(b, m_key)));
    return read(parsed);
}

bool SyncDiary::merge(const Pulled &pulled, SyncReport &report)
{
    QHash<QString, SyncState::Record> &records = m_records;
    QHash<QString, SyncState::Record> touched;
    const QString self = m_state->deviceId();
    // Local changes met in this merge are stamped with this number, the one this device's next
    // batch takes.
    const int64_t mark = m_state->nextSeq();
    const int64_t now = Clock::nowMs();
    bool changed = false;
    QSet<QString> gids, pulledGids;
    for (const SyncItem &item : pulled.items)
        pulledGids.insert(item.gid);
    gids = pulledGids;
    for (const SyncItem &copy : pulled.copies)
        gids.insert(copy.gid);
    // Nothing pulled: the diary is not even read.
    if (!gids.isEmpty())
        SyncChangeLog::track(m_db->getDB());
    SyncChangeLog::Since since;
    bool wholeDiary = false; // every row was read: the change log can start from this merge
    int64_t written = 0;     // the last write noted once this merge's own were
    QSet<int64_t> differing; // then: the rows unlike what was agreed, still to be sent
    m_movedOut.clear();
    m_db->getDB().transaction([&] {
        if (gids.isEmpty())
            return;
        since = SyncChangeLog::read(m_db->getDB(), self);
        // After a first merge of this object, later ones look only at the rows of the pulled gids
        // and reuse the previous pool of unmapped notes, whatever the log holds.
        if (m_settledOnce) {
            since.everything = false;
            since.notes.clear();
        }
        wholeDiary = since.everything;
        loadRecords(since, gids);
        // Fields are read only for the rows of pulled gids, which SyncMerge compares; no ids are
        // assigned here.
        Local local = scan(since, false, pulledGids, gids);
        if (m_settledOnce)
            local.unmappedNotes = m_unmappedNotes;
        // A local row with no gid and the same hash as a pulled item is linked to it instead of
        // being written again. It leaves the pool, so it is linked only once.
        const auto adopt = [&](const SyncItem &r) -> std::optional<int64_t> {
            auto &pool = r.kind == SyncItem::Kind::Note ? local.unmappedNotes : local.unmappedCategories;
            const auto it = pool.find(r.hash);
            if (it == pool.end())
                return std::nullopt;
            const int64_t id = it.value();
            pool.erase(it);
            return id;
        };
        const auto remember = [&](const SyncState::Record &rec) {
            records.insert(rec.agreed.gid, rec);
            touched.insert(rec.agreed.gid, rec);
        };
        // A conflict copy already known is left alone. Otherwise it becomes a pending record, so
        // the next push sends it, and it counts as a conflict when a row had to be written.
        const auto keepCopy = [&](const SyncItem &copy) {
            if (records.contains(copy.gid))
                return;
            SyncState::Record rec{stamp(copy), adopt(copy), true};
            if (!rec.localId) {
                rec.localId = write(copy, std::nullopt);
                changed = true;
                ++report.conflicts;
            }
            remember(rec);
        };
        for (const SyncItem &r : pulled.items) {
            const auto found = records.constFind(r.gid);
            // For a gid never seen here, a deletion has nothing to remove; anything else is
            // adopted or written, then agreed.
            if (found == records.cend()) {
                if (r.deleted)
                    continue;
                SyncState::Record rec{stamp(r), adopt(r), false};
                if (!rec.localId) {
                    rec.localId = write(r, std::nullopt);
                    changed = true;
                    ++report.downloaded;
                }
                remember(rec);
                continue;
            }
            SyncState::Record rec = *found;
            const auto cur = local.byGid.constFind(r.gid);
            const SyncItem *current = cur == local.byGid.cend() ? nullptr : &*cur;
            const bool rowExists = rec.localId && current;
            const bool localChanged = isChanged(rec, current);
            // With no row, the local side is a tombstone, so a row deleted here meets the pulled
            // version as a deletion.
            SyncItem mine = rowExists ? *current : tombstone(r.gid, r.kind);
            // A local change puts this device's entry at `mark` on top of the agreed vector. An
            // unchanged row carries the agreed version's author and time as they were.
            if (localChanged) {
                mine.vv = rec.agreed.vv;
                mine.vv.set(self, mark);
                mine.editedAt = now;
                mine.by = self;
                mine.byName = m_state->deviceName();
            } else {
                mine.vv = rec.agreed.vv;
                mine.editedAt = rec.agreed.editedAt;
                mine.by = rec.agreed.by;
                mine.byName = rec.agreed.byName;
            }
            const VersionVector vv = rec.agreed.vv.joined(r.vv);
            const auto agree = [&](const SyncItem &v, bool pending) {
                rec.agreed = stamp(v);
                rec.agreed.vv = vv;
                rec.pending = pending;
                if (v.deleted && !rowExists)
                    rec.localId.reset();
            };
            const auto take = [&](const SyncItem &v) {
                // The row is written only when it differs. With a row, that means unless the
                // pulled version is live with the same hash; without one, unless it is a deletion.
                const bool sameAsLocal = rowExists ? !v.deleted && current->hash == v.hash : v.deleted;
                if (!sameAsLocal) {
                    rec.localId = write(v, rowExists ? rec.localId : std::nullopt);
                    changed = true;
                    ++report.downloaded;
                }
                agree(v, false);
                if (v.deleted)
                    rec.localId.reset();
            };
            const SyncMerge::Outcome o = SyncMerge::settle(mine, r);
            switch (o.kind) {
            case SyncMerge::Outcome::Kind::KeepMine:
                // Our own batch met again (a sync stopped before it recorded the push): agree on it.
                if (localChanged && r.deleted == mine.deleted && (r.deleted || r.hash == mine.hash))
                    agree(r, false);
                else
                    continue;
                break;
            case SyncMerge::Outcome::Kind::TakeTheirs:
                take(r);
                break;
            case SyncMerge::Outcome::Kind::Same:
                agree(o.merged, false);
                break;
            case SyncMerge::Outcome::Kind::Conflict:
                // When ours wins, the merged version stays pending if there was a local change, so
                // it goes up. Otherwise the merged version is taken and written like a pulled one.
                if (o.mineWins)
                    agree(o.merged, localChanged);
                else
                    take(o.merged);
                if (o.copy)
                    keepCopy(*o.copy);
                break;
            }
            remember(rec);
        }
        for (const SyncItem &copy : pulled.copies)
            keepCopy(copy);
        // Kept for the next merge of this object, which does not read the whole diary again.
        m_unmappedNotes = local.unmappedNotes;
        m_settledOnce = true;
        // Taken after every write of this merge, so the noted writes from since.mark up to here
        // are this merge's own.
        written = SyncChangeLog::lastMark(m_db->getDB());
        // After a full read, the only rows the log still needs are the untouched note rows unlike
        // their agreed version and the rows with no gid yet.
        if (wholeDiary) {
            for (const SyncState::Record &rec : std::as_const(records)) {
                if (!rec.localId || rec.agreed.kind != SyncItem::Kind::Note || touched.contains(rec.agreed.gid))
                    continue;
                const auto cur = local.byGid.constFind(rec.agreed.gid);
                if (isChanged(rec, cur == local.byGid.cend() ? nullptr : &*cur))
                    differing.insert(*rec.localId);
            }
            for (const int64_t id : std::as_const(local.unmappedNotes))
                differing.insert(id);
        }
    });
    // Records are stored only after note.db has committed. The seen sequence per device only
    // rises.
    m_state->transaction([&] {
        for (const SyncState::Record &rec : std::as_const(touched))
            m_state->put(rec);
        const QMap<QString, int64_t> seen = m_state->seen();
        for (auto it = pulled.lastSeq.cbegin(); it != pulled.lastSeq.cend(); ++it)
            m_state->setSeen(it.key(), std::max(seen.value(it.key()), it.value()));
        // nextSeq is raised above the highest own sequence seen, so a number already used is not
        // taken again: seen 12 and pulled 14 give at least 15.
        const int64_t ownLast = std::max(seen.value(self), pulled.lastSeq.value(self));
        if (m_state->nextSeq() <= ownLast)
            m_state->setNextSeq(ownLast + 1);
    });
    // Once what was written is recorded as agreed, the rows this merge wrote need no reading again,
    // and after a merge that read every row the next push reads only those found different. (Before
    // that, should recording fail, they are read again and adopted by their content.)
    if (gids.isEmpty())
        return changed;
    // Rows whose category was deleted stay noted, so the next push sends them as changed.
    const QSet<int64_t> movedOut = std::exchange(m_movedOut, {});
    // A full read rebases the log to just the differing rows. Otherwise only this merge's own
    // writes, after the mark read and up to `written`, are forgotten.
    if (wholeDiary)
        SyncChangeLog::rebase(m_db->getDB(), self, since, written, differing + movedOut);
    else
        SyncChangeLog::forget(m_db->getDB(), since.mark, written, movedOut);
    return changed;
}

// Builds the queue of gids to push from one read snapshot: categories first, then notes by row id.
// Returns the queue's length. Unmapped rows get gids here, and records made and deleted before
// they ever went up are dropped. m_pushSince is kept for pushDone().
int SyncDiary::preparePush()
{
    const QString self = m_state->deviceId();
    SqliteDb &db = m_db->getDB();
    SyncChangeLog::track(db);
    m_queue.clear();
    db.readSnapshot([&] {
        m_pushSince = SyncChangeLog::read(db, self);
        loadRecords(m_pushSince, {});
        QSet<QString> pending;
        for (const SyncState::Record &rec : std::as_const(m_records))
            if (rec.pending)
                pending.insert(rec.agreed.gid);
        m_state->transaction([&] {
            const Local local = scan(m_pushSince, true, {}, pending);
            m_categoryGids = local.categoryGid;
            QList<std::pair<int64_t, QString>> notes; // local id (-1 once gone), gid
            QStringList gone;
            for (const SyncState::Record &rec : std::as_const(m_records)) {
                // An incremental read looks only at the candidates scan() found.
                if (!m_pushSince.everything && !local.candidates.contains(rec.agreed.gid))
                    continue;
                const auto cur = local.byGid.constFind(rec.agreed.gid);
                const SyncItem *current = cur == local.byGid.cend() ? nullptr : &*cur;
                if (!isChanged(rec, current))
                    continue;
                // An empty agreed vector means the gid never went up, so its deletion needs no
                // batch.
                if (!(rec.localId && current) && rec.agreed.vv.isEmpty()) {
                    gone.append(rec.agreed.gid); // made and gone again before it ever went up
                    continue;
                }
                if (rec.agreed.kind == SyncItem::Kind::Category)
                    m_queue.append(rec.agreed.gid);
                else
                    notes.append({rec.localId.value_or(-1), rec.agreed.gid});
            }
            // The notes in the order of their rows: each batch reads neighbouring rows.
            std::sort(notes.begin(), notes.end());
            for (const auto &note : std::as_const(notes))
                m_queue.append(note.second);
            // Removed after the loop, since that loop iterates m_records.
            for (const QString &gid : std::as_const(gone)) {
                m_state->remove(gid);
                m_records.remove(gid);
            }
        });
    });
    return int(m_queue.size());
}

// Names are cached by path, empty ones too, so a repeated path is not hashed again.
QString SyncDiary::storedNameOnce(const QString &path)
{
    const auto found = m_storedNames.constFind(path);
    if (found != m_storedNames.cend())
        return *found;
    const QString stored = storedName(path, m_key);
    m_storedNames.insert(path, stored);
    return stored;
}

// Gives the text of a recorded row's fields as it is now, or none when the row is gone. `content`
// receives a note's text for its picture links and is emptied for a category. Categories are all
// read on the first one asked for and kept until m_categories is reset.
std::optional<QByteArray> SyncDiary::rowText(const SyncState::Record &rec, const QHash<int64_t, QString> &categoryGids,
                                             QString *content)
{
    if (!rec.localId)
        return std::nullopt;
    if (rec.agreed.kind == SyncItem::Kind::Note) {
        const std::optional<Note> n = m_db->noteDao().noteRepository()->getByIdNow(*rec.localId);
        if (!n)
            return std::nullopt;
        *content = n->content;
        return SyncItem::noteFieldsText(*n, categoryGids.value(n->categoryId));
    }
    if (!m_categories) {
        m_categories.emplace();
        for (const Category &c : m_db->categoryDao().categoryRepository()->allNow())
            m_categories->insert(c.id, c);
    }
    const auto c = m_categories->constFind(*rec.localId);
    if (c == m_categories->cend())
        return std::nullopt;
    content->clear();
    return SyncItem::categoryFieldsText(*c, categoryGids.value(c->parentCategoryId));
}

// Takes up to `limit` gids from the queue and writes them as one batch. The batch is numbered with
// nextSeq, which is raised in the same sidecar transaction. Items go into push.items stamped;
// their records change only in pushed().
SyncDiary::Push SyncDiary::nextPush(int limit)
{
    Push push;
    const QString self = m_state->deviceId();
    const int64_t now = Clock::nowMs();
    m_categories.reset();
    // Each item with the text of its fields, the row read as it is now (a tombstone once it is gone).
    QList<std::pair<SyncItem, QByteArray>> taken;
    // The batch's rows in one read of note.db, not one each.
    m_db->getDB().readSnapshot([&] {
        m_state->transaction([&] {
            while (!m_queue.isEmpty() && taken.size() < limit) {
                const QString gid = m_queue.takeFirst();
                const auto found = m_records.constFind(gid);
                if (found == m_records.cend())
                    continue;
                const SyncState::Record rec = *found;
                QString content;
                std::optional<QByteArray> fields = rowText(rec, m_categoryGids, &content);
                // A row gone before its gid ever went up is dropped rather than sent as a
                // deletion.
                if (!fields && rec.agreed.vv.isEmpty()) {
                    m_state->remove(gid);
                    m_records.remove(gid);
                    continue;
                }
                SyncItem item;
                item.kind = rec.agreed.kind;
                item.deleted = !fields;
                if (fields) {
                    item.hash = SyncItem::hashOfText(*fields);
                    linkPictures(item, content, &push.uploads);
                }
                item.gid = gid;
                item.vv = rec.agreed.vv;
                // Each item is sent as edited now by this device. Its vector gets this device's
                // entry once the sequence number is known.
                item.editedAt = now;
                item.by = self;
                item.byName = m_state->deviceName();
                taken.append({item, fields.value_or(QByteArray())});
            }
            // An empty batch takes no number.
            if (taken.isEmpty())
                return;
            push.seq = m_state->nextSeq();
            m_state->setNextSeq(push.seq + 1);
        });
    });
    if (taken.isEmpty())
        return push;
    QByteArray items = "[";
    for (auto &[item, fields] : taken) {
        // With seq 15, for example, every item's vector holds this device at 15.
        item.vv.set(self, push.seq);
        if (items.size() > 1)
            items += ',';
        item.appendJson(items, fields);
        // Each text is freed as soon as it is in the JSON.
        fields = {};
        push.items.append(stamp(item));
    }
    items += ']';
    // The head holds the device, its name and the seq; fileOf() adds the format and items.
    QByteArray head = "{\"device\":";
    JsonWrite::appendString(head, self);
    head += ",\"deviceName\":";
    JsonWrite::appendString(head, m_state->deviceName());
    head += ",\"seq\":";
    JsonWrite::appendInt(head, push.seq);
    push.batch = fileOf(head, items);
    return push;
}

// Settles the log at the state preparePush() read. Writes noted after its mark are read by the
// next push.
void SyncDiary::pushDone()
{
    SyncChangeLog::settle(m_db->getDB(), m_state->deviceId(), m_pushSince);
}

// Links each readable picture in the note's text into `item.pictures` by its stored name. With
// `uploads`, it also queues the pictures the sidecar does not know as present.
void SyncDiary::linkPictures(SyncItem &item, const QString &content, QList<std::pair<QString, QString>> *uploads)
{
    if (item.kind != SyncItem::Kind::Note || item.deleted)
        return;
    for (const QString &name : pictureNames(content)) {
        const QString path = QDir(m_imageDir).filePath(name);
        const QString stored = storedNameOnce(path);
        if (stored.isEmpty())
            continue;
        item.pictures.insert(name, stored);
        if (!uploads)
            continue;
        // Each picture is looked up once per sync: once queued, it goes up with this batch.
        auto known = m_pictureThere.find(stored);
        // The sidecar is asked once per stored name. Later notes linking the same picture find it
        // marked and queue no second upload.
        if (known == m_pictureThere.end())
            known = m_pictureThere.insert(stored, m_state->hasPicture(stored));
        if (!*known) {
            *known = true;
            uploads->append({path, stored});
        }
    }
}

// `head` is either `{` alone or already holds fields, and the comma goes in only for the second.
// `{` gives `{"format":N,"items":[...]}`. The whole file is encrypted when there is a key.
QByteArray SyncDiary::fileOf(QByteArray head, QByteArrayView items) const
{
    head += head.size() > 1 ? ",\"format\":" : "\"format\":";
    JsonWrite::appendInt(head, SyncFormat::version);
    head += ",\"items\":";
    head += items;
    head += '}';
    if (m_key)
        head = ArchiveCipher::encrypt(head, *m_key);
    return head;
}

// Copies every record and orders the gids: categories first, then notes, each group sorted by gid.
// Returns an empty result when any record is pending or never went up. `covers` holds the seen
// sequence per device and `covered` their sum. `parts` is rounded up: 4500 items with a limit of
// 2000 give 3.
SyncDiary::Snapshot SyncDiary::startSnapshot(int limit)
{
    Snapshot out;
    m_snapshot = {m_state->records(), {}, Json::object(), limit};
    QStringList notes;
    for (const SyncState::Record &rec : std::as_const(m_snapshot.records)) {
        if (rec.pending || rec.agreed.vv.isEmpty())
            return {}; // something still has to go up: a later sync makes the snapshot
        (rec.agreed.kind == SyncItem::Kind::Category ? m_snapshot.order : notes).append(rec.agreed.gid);
    }
    // The same items go into the same parts every time: a try cut short left parts under the names a
    // later try of the same snapshot uses, and those parts are kept, not written again.
    std::sort(m_snapshot.order.begin(), m_snapshot.order.end());
    std::sort(notes.begin(), notes.end());
    m_snapshot.order += notes;
    const QMap<QString, int64_t> seen = m_state->seen();
    for (auto it = seen.cbegin(); it != seen.cend(); ++it) {
        m_snapshot.covers[toStd(it.key())] = it.value();
        out.covered += it.value();
    }
    out.parts = int((m_snapshot.order.size() + limit - 1) / limit);
    return out;
}

QByteArray SyncDiary::snapshotPart(int index)
{
    m_categories.reset();
    QHash<int64_t, QString> categoryGids;
    // Categories lead the order, so the map from local category ids to gids is complete by the
    // first note.
    for (const QString &gid : std::as_const(m_snapshot.order)) {
        const SyncState::Record &rec = m_snapshot.records[gid];
        if (rec.agreed.kind != SyncItem::Kind::Category)
            break;
        if (rec.localId)
            categoryGids.insert(*rec.localId, gid);
    }
    QByteArray items = "[";
    // Part `index` runs from index×limit up to the limit or the end. With 4500 items and a limit
    // of 2000, part 2 holds items 4000 to 4499.
    const qsizetype from = qsizetype(index) * m_snapshot.limit;
    const qsizetype to = std::min(m_snapshot.order.size(), from + m_snapshot.limit);
    for (qsizetype i = from; i < to; ++i) {
        const SyncState::Record &rec = m_snapshot.records[m_snapshot.order[i]];
        SyncItem item = rec.agreed;
        QByteArray fields;
        // Agreed deletions go in as tombstones, with no row to read.
        if (!item.deleted) {
            QString content;
            const std::optional<QByteArray> row = rowText(rec, categoryGids, &content);
            // A row gone or written since it was agreed (typed meanwhile): the next sync sends it first.
            if (!row || SyncItem::hashOfText(*row) != item.hash)
                return {};
            fields = *row;
            // Pictures are linked by name only; nothing is queued for upload.
            linkPictures(item, content, nullptr);
        }
        if (items.size() > 1)
            items += ',';
        item.appendJson(items, fields);
    }
    items += ']';
    QByteArray head = "{";
    // Only the last part carries `covers`.
    if (to == m_snapshot.order.size()) {
        head += "\"covers\":";
        head += QByteArray::fromStdString(m_snapshot.covers.dump());
    }
    return fileOf(head, items);
}

// Records each pushed item as agreed: the stamped version with this device's sequence, no longer
// pending, and with no local id once deleted. This device's seen sequence rises to the batch's
// seq, and the uploaded pictures are noted as present.
void SyncDiary::pushed(const Push &push)
{
    m_state->transaction([&] {
        for (const SyncItem &item : push.items) {
            SyncState::Record &rec = m_records[item.gid];
            rec.agreed = item;
            rec.pending = false;
            if (item.deleted)
                rec.localId.reset();
            m_state->put(rec);
        }
        const QString self = m_state->deviceId();
        if (m_state->seen().value(self) < push.seq)
            m_state->setSeen(self, push.seq);
        for (const auto &upload : push.uploads)
            m_state->addPicture(upload.second);
    });
}
