/*
 * Binds the generic repository to the `category` table. These traits have no bindAll, so records
 * are bound through their map form, whose key order must match columns().
 */
#pragma once

#include "model/Category.h"
#include "store/BaseRepository.h"

struct CategoryRowTraits
{
    static QString table() { return QStringLiteral("category"); }
    static QStringList columns();
    static QStringList readColumns() { return columns(); }
    static Category fromRow(const Statement &st);
};

using CategoryRepository = BaseRepository<Category, CategoryRowTraits>;

// The only code that issues SQL for the `category` table.
class CategoryRepositoryImpl final : public CategoryRepository
{
public:
    using CategoryRepository::CategoryRepository;
};
