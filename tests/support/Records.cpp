/*
 * Builds notes and categories with fixed values for the fields tests leave alone, and lists record
 * ids in order.
 */
#include "Records.h"

namespace Records {

Note note(int64_t id, int64_t time, const QString &title, const QString &content, int64_t categoryId, int isRemove)
{
    // Note::from takes its fields positionally; only the id, title, content, category, removal
    // flag and time come from the caller.
    return Note::from(id, title, content, categoryId, 1, 0, QString(), isRemove, time, QStringLiteral("MOOD_HAPPY"),
                      QStringLiteral("LOW"));
}

Category category(int64_t id, int64_t time, const QString &name, const QString &cover)
{
    // Only the id, name, cover and time come from the caller.
    return Category::from(id, name, cover, QString(), 0, 0xFFFFFF, 0, 0, time, -1);
}

QList<int64_t> idsOf(const QList<Note> &notes)
{
    QList<int64_t> out;
    for (const Note &n : notes)
        out << n.id;
    return out;
}

QList<int64_t> idsOf(const QList<Category> &categories)
{
    QList<int64_t> out;
    for (const Category &c : categories)
        out << c.id;
    return out;
}

} // namespace Records
