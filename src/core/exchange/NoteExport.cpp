#include "exchange/NoteExport.h"

#include "store/CategoryDao.h"
#include "store/DbWorker.h"
#include "store/NoteDao.h"

#include <QHash>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

QFuture<QList<Note>> NoteExport::selectNotes(NoteDao &notes, const ExportRequest &request)
{
    using Col = NoteRowTraits::Column;
    return notes.worker()->run([repo = notes.noteRepository(), request] {
        QList<Note> picked = repo->allNowWhere([&request](const Statement &st) {
            if (st.intAt(Col::IsRemove) != 0 && !(request.includeTrash && st.intAt(Col::IsRemove) == 1))
                return false;
            if (request.categoryId && st.intAt(Col::CategoryId) != *request.categoryId)
                return false;
            return request.includesTime(st.intAt(Col::Time));
        });
        std::sort(picked.begin(), picked.end(),
                  [](const Note &a, const Note &b) { return a.time != b.time ? a.time < b.time : a.id < b.id; });
        return picked;
    });
}

QFuture<ExportSummary> NoteExport::start(NoteDao &notes, CategoryDao &categories, const ExportRequest &request,
                                         std::unique_ptr<ExportWriter> writer)
{
    QFuture<QList<Category>> categoryList = categories.getByTimeDesc();
    QFuture<QList<Note>> picked = selectNotes(notes, request);
    std::shared_ptr<ExportWriter> shared(std::move(writer));
    return QtConcurrent::run([categoryList, picked, request, shared](QPromise<ExportSummary> &promise) mutable {
        if (promise.isCanceled())
            return;
        QHash<int64_t, QString> names;
        for (const Category &c : categoryList.result())
            names.insert(c.id, c.categoryName);
        QList<Note> list = picked.result();
        promise.setProgressRange(0, int(list.size()));
        promise.setProgressValue(0);
        shared->begin(request, int(list.size()));
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (promise.isCanceled())
                return; // the writer, going away unfinished, leaves nothing behind
            Note note = std::move(list[i]);
            note.categoryName = names.value(note.categoryId);
            shared->add(note);
            promise.setProgressValue(int(i + 1));
        }
        if (promise.isCanceled())
            return;
        promise.addResult(shared->finish());
    });
}
