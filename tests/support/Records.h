#pragma once

#include "model/Category.h"
#include "model/Note.h"

#include <QList>
#include <QString>

// Rows built for tests, and the ids of a list of rows.
namespace Records {

// A note with the given id, time, title and content; every other field at a fixed plain value.
Note note(int64_t id, int64_t time, const QString &title = {}, const QString &content = {}, int64_t categoryId = -1,
          int isRemove = 0);
// A category with the given id, time, name and cover; every other field at a fixed plain value.
Category category(int64_t id, int64_t time, const QString &name = {}, const QString &cover = {});

// The ids, in list order.
QList<int64_t> idsOf(const QList<Note> &notes);
QList<int64_t> idsOf(const QList<Category> &categories);

} // namespace Records
