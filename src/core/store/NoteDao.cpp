#include "store/NoteDao.h"

#include "store/DbWorker.h"

#include <QDebug>

#include <algorithm>

NoteDao::NoteDao(DbWorker *worker, NoteRepositoryImpl *repository) : m_worker(worker), m_repository(repository) {}

void NoteDao::sortByTimeDesc(QList<Note> &notes)
{
    std::sort(notes.begin(), notes.end(), [](const Note &a, const Note &b) {
        return a.time != b.time ? a.time > b.time : a.id > b.id;
    });
}

QList<Note> NoteDao::liveByTimeDesc(QList<Note> all)
{
    all.removeIf([](const Note &n) { return n.isRemove != 0; });
    sortByTimeDesc(all);
    return all;
}

QFuture<QList<Note>> NoteDao::getByTimeDesc()
{
    return m_worker->run([repo = m_repository] { return liveByTimeDesc(repo->allNow()); });
}

QFuture<QList<Note>> NoteDao::getByCategory(int64_t categoryId)
{
    return m_worker->run([repo = m_repository, categoryId] {
        QList<Note> notes = liveByTimeDesc(repo->allNow());
        notes.removeIf([categoryId](const Note &n) { return n.categoryId != categoryId; });
        return notes;
    });
}

QFuture<QList<Note>> NoteDao::getTrash()
{
    return m_worker->run([repo = m_repository] {
        QList<Note> notes = repo->allNow();
        notes.removeIf([](const Note &n) { return n.isRemove != 1; });
        return notes;
    });
}

QFuture<int64_t> NoteDao::insert(const Note &note) { return m_repository->insert(note); }

QFuture<void> NoteDao::update(const Note &note) { return m_repository->update(note); }

QFuture<int> NoteDao::remove(int64_t id)
{
    qInfo().noquote() << "delete = " + QString::number(id);
    return m_repository->remove(id);
}

QFuture<void> NoteDao::restore(const QList<Note> &notes) { return m_repository->restore(notes); }

// Placeholder until the search rules are in place: keywords only.
QList<Note> NoteDao::filterByKeywords(const QList<Note> &notes, const QString &keywords)
{
    QList<Note> out;
    for (const Note &n : notes)
        if (n.content.contains(keywords) || n.title.contains(keywords))
            out.append(n);
    return out;
}

QFuture<QList<Note>> NoteDao::search(const QString &keywords, std::optional<int>, std::optional<int>)
{
    return m_worker->run([repo = m_repository, keywords] {
        QList<Note> all = repo->allNow();
        all.removeIf([](const Note &n) { return n.isRemove != 0; });
        return filterByKeywords(all, keywords);
    });
}

QFuture<QList<Note>> NoteDao::searchCategory(int64_t categoryId, const QString &keywords, std::optional<int> year,
                                             std::optional<int> month)
{
    return search(keywords, year, month).then([categoryId](QList<Note> notes) {
        notes.removeIf([categoryId](const Note &n) { return n.categoryId != categoryId; });
        return notes;
    });
}
