/*
 * Carries the category operations onto the database worker. Each one either hands the worker a
 * task that calls the repository's calling-thread methods, or returns the repository's own future.
 * Reads come back sorted newest first by sortByTimeDesc. The insert, update and delete paths log
 * the record on the calling thread before the work is queued.
 */
#include "store/CategoryDao.h"

#include "base/DiaryLog.h"
#include "store/DbWorker.h"

#include <QDebug>
#include <QStringList>

#include <algorithm>

CategoryDao::CategoryDao(DbWorker *worker, CategoryRepositoryImpl *repository)
    : m_worker(worker), m_repository(repository)
{
}

void CategoryDao::sortByTimeDesc(QList<Category> &categories)
{
    // Orders by time descending and breaks ties by id descending, so the order is total. For
    // example, times 5, 5, 3 with ids 1, 2, 9 come out as ids 2, 1, 9.
    std::sort(categories.begin(), categories.end(),
              [](const Category &a, const Category &b) { return a.time != b.time ? a.time > b.time : a.id > b.id; });
}

Category CategoryDao::defaultCategory()
{
    Category category;
    category.categoryName = QStringLiteral("默认分类");
    category.categoryDesc = QStringLiteral("未设置分类日记");
    category.isDefault = 0;
    return category;
}

namespace {

QList<Category> allByTimeDescNow(CategoryRepositoryImpl *repo)
{
    // Logs the rows in the order the table returned them, before they are sorted.
    QList<Category> all = repo->allNow();
    QStringList texts;
    for (const Category &c : all)
        texts << c.toShortString();
    qCInfo(lcDiary).noquote() << "all = [" + texts.join(QStringLiteral(", ")) + "]";
    CategoryDao::sortByTimeDesc(all);
    return all;
}

void logInsert(const Category &category)
{
    qCInfo(lcDiary).noquote() << "insert = " + category.toShortString();
}

} // namespace

QFuture<QList<Category>> CategoryDao::getByTimeDesc()
{
    return m_worker->run([repo = m_repository] { return allByTimeDescNow(repo); });
}

QFuture<QList<Category>> CategoryDao::getAllOrCreateDefault()
{
    // The read and the insert run as one task, so no other statement comes between them.
    return m_worker->run([repo = m_repository, fallback = defaultCategory()] {
        QList<Category> all = allByTimeDescNow(repo);
        if (all.isEmpty()) {
            logInsert(fallback);
            // The returned list holds the fallback as built rather than re-read, and the row id
            // that insertNow returns is not used.
            repo->insertNow(fallback);
            all.append(fallback);
        }
        return all;
    });
}

QFuture<int64_t> CategoryDao::count()
{
    return m_repository->count();
}

QFuture<void> CategoryDao::insert(const Category &category)
{
    logInsert(category);
    return m_worker->run([repo = m_repository, category] { repo->insertNow(category); });
}

QFuture<void> CategoryDao::update(const Category &category)
{
    qCInfo(lcDiary).noquote() << "update = " + category.toShortString();
    return m_repository->update(category);
}

QFuture<void> CategoryDao::remove(int64_t id)
{
    qInfo().noquote() << "delete = " + QString::number(id);
    return m_worker->run([repo = m_repository, id] { repo->removeNow(id); });
}

QFuture<void> CategoryDao::restore(const QList<Category> &categories)
{
    return m_repository->restore(categories);
}
