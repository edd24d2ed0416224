/*
 * Wraps a private AppDB opened on the test's data folder and waits on every database call, so each
 * insert or raw statement has finished before the test's next line.
 */
#include "PrivateDatabaseFixture.h"

#include "paths/AppPath.h"

// m_dir is declared before m_db, so the data folder is created before the database opens and
// removed only after it closes.
PrivateDatabaseFixture::PrivateDatabaseFixture() : m_db(std::make_unique<AppDB>())
{
    m_db->open(AppPath::getDatabaseDir()).waitForFinished();
}

PrivateDatabaseFixture::~PrivateDatabaseFixture()
{
    m_db->close();
}

void PrivateDatabaseFixture::add(const Note &note)
{
    notes().insert(note).waitForFinished();
}

void PrivateDatabaseFixture::add(const QList<Note> &list)
{
    for (const Note &n : list)
        add(n);
}

void PrivateDatabaseFixture::execRaw(const QString &sql)
{
    // Runs on the database worker like the DAO calls, and waits; the statement's result is
    // ignored.
    m_db->worker().run([this, sql] { m_db->getDB().exec(sql); }).waitForFinished();
}

int64_t PrivateDatabaseFixture::localMs(int y, int mo, int d, int h, int mi, int s, int ms)
{
    // Uses local time, so the result follows the test machine's time zone.
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime).toMSecsSinceEpoch();
}

bool PrivateDatabaseFixture::buildSearchIndex(AppDB &db)
{
    // A batch returning false ends the build, and the index must then report itself current. If
    // 100 batches all return true, the build counts as failed.
    for (int i = 0; i < 100; ++i) {
        if (!db.searchIndex().buildBatch().result())
            return db.searchIndex().isCurrent().result();
    }
    return false;
}
