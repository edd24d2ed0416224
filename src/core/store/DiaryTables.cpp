/*
 * Runs whole-diary work on the database worker. It dumps both tables from one read snapshot,
 * replaces or appends rows in a transaction written with full synchronous mode, and hashes both
 * tables into a fingerprint. RepositoryWriter lets a fill function write through the repositories'
 * calling-thread methods, inside the worker task and transaction that replaceAll opens.
 */
#include "store/DiaryTables.h"

#include "store/AppDB.h"
#include "store/CategoryDao.h"
#include "store/NoteDao.h"
#include "store/SqliteDb.h"

#include <QCryptographicHash>

namespace {

class RepositoryWriter final : public DiaryTables::Writer
{
public:
    RepositoryWriter(NoteRepositoryImpl &notes, CategoryRepositoryImpl &categories)
        : m_notes(notes), m_categories(categories)
    {
    }
    // replaceAllNow with no records only deletes every row, and it joins the transaction that
    // replaceAll holds.
    void clearNotes() override { m_notes.replaceAllNow({}); }
    void insertNote(const Note &note) override { m_notes.insertNow(note); }
    void clearCategories() override { m_categories.replaceAllNow({}); }
    void insertCategory(const Category &category) override { m_categories.insertNow(category); }

private:
    NoteRepositoryImpl &m_notes;
    CategoryRepositoryImpl &m_categories;
};

} // namespace

QFuture<void> DiaryTables::dump(DumpWriter write)
{
    AppDB *db = m_db;
    return db->worker().run([db, write = std::move(write)] {
        NoteRepositoryImpl *notes = db->noteDao().noteRepository();
        CategoryRepositoryImpl *categoryRows = db->categoryDao().categoryRepository();
        // Categories and notes come from one snapshot. The note walker handed to write reads
        // within that snapshot only while write runs.
        db->getDB().readSnapshot([&] {
            QList<Category> categories = categoryRows->allNow();
            CategoryDao::sortByTimeDesc(categories);
            write([notes](const std::function<void(const Note &)> &each) { notes->forEachNoteNow(each); }, categories);
        });
    });
}

void DiaryTables::syncedTransaction(SqliteDb &sql, const std::function<void()> &body)
{
    // Raises durability for this one transaction and restores NORMAL on both the success and the
    // failure path, rethrowing any failure.
    sql.exec(QStringLiteral("PRAGMA synchronous = FULL"));
    try {
        sql.transaction(body);
    } catch (...) {
        sql.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
        throw;
    }
    sql.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
}

QFuture<void> DiaryTables::replaceAll(Fill fill, BeforeCommit beforeCommit)
{
    AppDB *db = m_db;
    return db->worker().run([db, fill = std::move(fill), beforeCommit = std::move(beforeCommit)] {
        SqliteDb &sql = db->getDB();
        RepositoryWriter writer(*db->noteDao().noteRepository(), *db->categoryDao().categoryRepository());
        syncedTransaction(sql, [&] {
            // Every note is replaced: the index is built again afterwards, not row by row now.
            db->searchIndex().dropNow();
            fill(writer);
            // beforeCommit gets the connection while the new rows are still uncommitted, so
            // whatever it writes commits or rolls back with them.
            if (beforeCommit)
                beforeCommit(sql);
        });
        // Reached only after the transaction has committed; a throw from fill or beforeCommit
        // fails the future without scheduling the rebuild.
        db->searchIndex().rebuildLater();
    });
}

QFuture<void> DiaryTables::append(std::function<void(AppDB &db)> append)
{
    AppDB *db = m_db;
    return db->worker().run([db, append = std::move(append)] { syncedTransaction(db->getDB(), [&] { append(*db); }); });
}

QFuture<QString> DiaryTables::readText(std::function<QString(SqliteDb &connection)> read)
{
    AppDB *db = m_db;
    return db->worker().run([db, read = std::move(read)] { return read(db->getDB()); });
}

QFuture<QString> DiaryTables::fingerprint()
{
    return readText([](SqliteDb &connection) {
        // Each row as a JSON array (NULLs kept apart from empty texts), in id order, inside one read.
        static const char *const rows[] = {
            "SELECT json_array(id, title, content, contentType, music, weather, weatherLevel, mood, moodLevel, "
            "location, time, categoryId, isRemove) FROM `note` ORDER BY id",
            "SELECT json_array(id, categoryName, categoryCover, categoryDesc, noteCount, parentCategoryId, bgColor, "
            "isDefault, isLock, time) FROM `category` ORDER BY id",
        };
        QCryptographicHash hash(QCryptographicHash::Sha256);
        connection.readSnapshot([&] {
            for (const char *sql : rows) {
                Statement statement = connection.prepare(QString::fromLatin1(sql));
                while (statement.step()) {
                    // The newline after each row and the separator after each table keep row and
                    // table boundaries in the hash, so a row cannot shift between tables
                    // unnoticed.
                    hash.addData(statement.textView(0));
                    hash.addData(QByteArrayView("\n"));
                }
                hash.addData(QByteArrayView("--\n"));
            }
        });
        // Returns the SHA-256 digest as 64 lowercase hex characters.
        return QString::fromLatin1(hash.result().toHex());
    });
}

NoteDao &DiaryTables::notes() const
{
    return m_db->noteDao();
}

CategoryDao &DiaryTables::categories() const
{
    return m_db->categoryDao();
}
