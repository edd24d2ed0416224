/*
 * Finds the notes an export request picks and hands them to an ExportWriter in time order, in
 * chunks. pickedIds reads only ids and times on the database worker and sorts them. readNotes
 * fetches whole notes for a slice of those ids, again on the worker, and checks each row against
 * the request once more, so notes changed since picking drop out. start runs on the thread pool:
 * it waits for the category names and the ids, calls begin, and adds one chunk while the next is
 * being read. It calls finish only if the promise was never cancelled.
 */
#include "exchange/NoteExport.h"

#include "base/Errors.h"
#include "store/CategoryDao.h"
#include "store/DbWorker.h"
#include "store/NoteDao.h"

#include <QHash>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {

// How many whole notes one read hands to the writer: reading the next while the writer writes these,
// and never the whole diary in memory at once.
constexpr qsizetype chunkNotes = 256;

// The notes `request` picks, in export order, read from the index of `isRemove` and `time` alone
// (never the texts) unless a category is asked for; from the table when the file has no such index.
QList<int64_t> pickedIdsNow(SqliteDb &db, const ExportRequest &request)
{
    // Pairs each id with its time so the list can be sorted by time before only the ids are kept.
    struct Picked
    {
        int64_t time;
        int64_t id;
    };
    QList<Picked> picked;
    // isRemove 0 is a live note and 1 a trashed one. Rows with any other value are never exported.
    QString where = request.includeTrash ? QStringLiteral("`isRemove` IN (0, 1)") : QStringLiteral("`isRemove` = 0");
    if (request.categoryId)
        where += QStringLiteral(" AND `categoryId` = %1").arg(*request.categoryId);
    // The list is cleared first, so a retry after a failed indexed read does not keep rows from
    // the failed attempt.
    const auto read = [&](const QString &sql) {
        picked.clear();
        Statement st = db.prepare(sql);
        while (st.step()) {
            // The time filter is applied here, in C++, to each row the query returns, not in SQL.
            if (request.includesTime(st.intAt(1)))
                picked.append({st.intAt(1), st.intAt(0)});
        }
    };
    try {
        // With a category filter, the plain query is used. Otherwise the index is forced. SQLite
        // refuses to prepare an INDEXED BY query when that index does not exist.
        if (request.categoryId)
            read(QStringLiteral("SELECT `id`, `time` FROM `note` WHERE ") + where);
        else
            read(QStringLiteral("SELECT `id`, `time` FROM `note` INDEXED BY `note_isRemove_time` WHERE ") + where);
    } catch (const DatabaseError &) {
        // Any DatabaseError from the indexed read, a missing index included, is answered by
        // reading again without the index.
        read(QStringLiteral("SELECT `id`, `time` FROM `note` WHERE ") + where);
    }
    // Sorts by time, then by id. For example, (time 5, id 9), (5, 3) and (2, 7) give the ids 7, 3,
    // 9.
    std::sort(picked.begin(), picked.end(),
              [](const Picked &a, const Picked &b) { return a.time != b.time ? a.time < b.time : a.id < b.id; });
    QList<int64_t> ids;
    ids.reserve(picked.size());
    for (const Picked &p : picked)
        ids.append(p.id);
    return ids;
}

QFuture<QList<int64_t>> pickedIds(NoteDao &notes, const ExportRequest &request)
{
    // The database pointer and a copy of the request go into the task, because it runs later on
    // the worker thread.
    return notes.worker()->run(
        [db = &notes.noteRepository()->database(), request] { return pickedIdsNow(*db, request); });
}

// The notes `ids` names that are still what the request picks, whole, in the order given.
QFuture<QList<Note>> readNotes(NoteDao &notes, const ExportRequest &request, QList<int64_t> ids)
{
    using Col = NoteRowTraits::Column;
    // The repository pointer, the request and the ids are copied in, because the task outlives
    // this call.
    return notes.worker()->run([repo = notes.noteRepository(), request, ids] {
        return repo->idsNowWhere(ids, [&request](const Statement &st) {
            // The same rules as pickedIdsNow, applied to the current row: a trashed note passes
            // only with includeTrash, then the category, then the time.
            if (st.intAt(Col::IsRemove) != 0 && !(request.includeTrash && st.intAt(Col::IsRemove) == 1))
                return false;
            if (request.categoryId && st.intAt(Col::CategoryId) != *request.categoryId)
                return false;
            return request.includesTime(st.intAt(Col::Time));
        });
    });
}

} // namespace

QFuture<QList<Note>> NoteExport::selectNotes(NoteDao &notes, const ExportRequest &request)
{
    NoteDao *dao = &notes;
    // Launch::Async runs the continuation on the thread pool, so it blocks there, not on the
    // caller's thread, while it waits for the second worker job. The NoteDao must outlive the
    // future.
    return pickedIds(notes, request).then(QtFuture::Launch::Async, [dao, request](const QList<int64_t> &ids) {
        return readNotes(*dao, request, ids).result();
    });
}

QFuture<ExportSummary> NoteExport::start(NoteDao &notes, CategoryDao &categories, const ExportRequest &request,
                                         std::unique_ptr<ExportWriter> writer)
{
    // Both reads are queued before the pool task starts, so they run on the workers while the task
    // is still being scheduled.
    QFuture<QList<Category>> categoryList = categories.getByTimeDesc();
    QFuture<QList<int64_t>> picked = pickedIds(notes, request);
    std::shared_ptr<ExportWriter> shared(std::move(writer));
    NoteDao *dao = &notes;
    return QtConcurrent::run([categoryList, picked, request, shared, dao](QPromise<ExportSummary> &promise) mutable {
        if (promise.isCanceled())
            return;
        // Maps category id to name. A note whose category id is absent gets an empty name from
        // value().
        QHash<int64_t, QString> names;
        for (const Category &c : categoryList.result())
            names.insert(c.id, c.categoryName);
        const QList<int64_t> ids = picked.result();
        // Reads up to chunkNotes ids starting at from. With 600 ids, the chunks start at 0, 256
        // and 512 and hold 256, 256 and 88 notes.
        const auto chunk = [&](qsizetype from) { return readNotes(*dao, request, ids.mid(from, chunkNotes)); };
        promise.setProgressRange(0, int(ids.size()));
        promise.setProgressValue(0);
        shared->begin(request, int(ids.size()));
        // The first chunk is requested before the loop. Inside it, the next chunk is requested
        // before the current one is written, so reading and writing overlap.
        QFuture<QList<Note>> next = chunk(0);
        for (qsizetype from = 0; from < ids.size(); from += chunkNotes) {
            QList<Note> list = next.result();
            if (from + chunkNotes < ids.size())
                next = chunk(from + chunkNotes);
            for (Note &note : list) {
                // Cancellation is checked before every note. Returning here never calls finish and
                // drops the writer when the task ends.
                if (promise.isCanceled())
                    return; // the writer, going away unfinished, leaves nothing behind
                note.categoryName = names.value(note.categoryId);
                shared->add(note);
            }
            // Progress counts the notes handed over so far. With 600 ids it moves 256, 512, 600.
            promise.setProgressValue(int(qMin(from + chunkNotes, ids.size())));
        }
        if (promise.isCanceled())
            return;
        // finish runs only when no cancel came. An exception from begin, add or finish ends the
        // task before a result is added.
        promise.addResult(shared->finish());
    });
}
