#pragma once

#include "model/Note.h"
#include "store/NoteRepositoryImpl.h"

#include <QFuture>
#include <QList>

#include <optional>

class DbWorker;

// The note operations the pages use. List queries read the whole table and filter and sort
// on the database worker, never on the caller's thread.
class NoteDao final
{
public:
    NoteDao(DbWorker *worker, NoteRepositoryImpl *repository);
    Q_DISABLE_COPY_MOVE(NoteDao)

    // Live notes, newest `time` first (equal times: larger id first).
    QFuture<QList<Note>> getByTimeDesc();
    // Live notes of one category, newest first; -1 gives the notes without a category.
    QFuture<QList<Note>> getByCategory(int64_t categoryId);
    // Notes in the trash, in stored order.
    QFuture<QList<Note>> getTrash();

    // Notes whose title or content holds `keywords`, within the year/month window (not in the trash).
    QFuture<QList<Note>> search(const QString &keywords, std::optional<int> year, std::optional<int> month);
    // `search`, restricted to one category.
    QFuture<QList<Note>> searchCategory(int64_t categoryId, const QString &keywords, std::optional<int> year,
                                        std::optional<int> month);
    // The notes of `notes` whose content, or else title, contains `keywords` (exact, case-sensitive).
    static QList<Note> filterByKeywords(const QList<Note> &notes, const QString &keywords);

    QFuture<int64_t> insert(const Note &note);
    QFuture<void> update(const Note &note);
    // `delete` in the note API; writes "delete = <id>" to the console.
    QFuture<int> remove(int64_t id);
    QFuture<void> restore(const QList<Note> &notes);

    NoteRepositoryImpl *noteRepository() const { return m_repository; }
    DbWorker *worker() const { return m_worker; }

    // Sorting and filtering helpers shared by the queries (run on the worker).
    static void sortByTimeDesc(QList<Note> &notes);
    static QList<Note> liveByTimeDesc(QList<Note> all);

private:
    DbWorker *m_worker;
    NoteRepositoryImpl *m_repository;
};
