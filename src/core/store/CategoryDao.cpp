#include "store/CategoryDao.h"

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
    std::sort(categories.begin(), categories.end(), [](const Category &a, const Category &b) {
        return a.time != b.time ? a.time > b.time : a.id > b.id;
    });
}

QFuture<QList<Category>> CategoryDao::getByTimeDesc()
{
    return m_worker->run([repo = m_repository] {
        QList<Category> all = repo->allNow();
        QStringList texts;
        for (const Category &c : all)
            texts << c.toShortString();
        qInfo().noquote() << "all = [" + texts.join(QStringLiteral(", ")) + "]";
        sortByTimeDesc(all);
        return all;
    });
}

QFuture<int64_t> CategoryDao::count() { return m_repository->count(); }

QFuture<void> CategoryDao::insert(const Category &category)
{
    qInfo().noquote() << "insert = " + category.toShortString();
    return m_worker->run([repo = m_repository, category] { repo->insertNow(category); });
}

QFuture<void> CategoryDao::update(const Category &category)
{
    qInfo().noquote() << "update = " + category.toShortString();
    return m_repository->update(category);
}

QFuture<void> CategoryDao::remove(int64_t id)
{
    qInfo().noquote() << "delete = " + QString::number(id);
    return m_worker->run([repo = m_repository, id] { repo->removeNow(id); });
}

QFuture<void> CategoryDao::restore(const QList<Category> &categories) { return m_repository->restore(categories); }
