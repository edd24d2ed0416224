#pragma once

#include "model/Category.h"
#include "store/CategoryRepositoryImpl.h"

#include <QFuture>
#include <QList>

class DbWorker;

// The category operations the pages use.
class CategoryDao final
{
public:
    CategoryDao(DbWorker *worker, CategoryRepositoryImpl *repository);
    Q_DISABLE_COPY_MOVE(CategoryDao)

    // Every category, newest `time` first (equal times: larger id first).
    QFuture<QList<Category>> getByTimeDesc();
    // How many categories getByTimeDesc would give, counted by the database.
    QFuture<int64_t> count();
    // The category page's load: every category, newest first; when there is none, the default
    // category is inserted first and the list holds it alone.
    QFuture<QList<Category>> getAllOrCreateDefault();
    QFuture<void> insert(const Category &category);
    QFuture<void> update(const Category &category);
    // `delete` in the category API; writes "delete = <id>" to the console.
    QFuture<void> remove(int64_t id);
    QFuture<void> restore(const QList<Category> &categories);

    CategoryRepositoryImpl *categoryRepository() const { return m_repository; }

    static void sortByTimeDesc(QList<Category> &categories);
    // "默认分类" / "未设置分类日记", its id and time now; an ordinary category in every other respect.
    static Category defaultCategory();

private:
    DbWorker *m_worker;
    CategoryRepositoryImpl *m_repository;
};
