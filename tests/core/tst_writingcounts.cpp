#include "PrivateDatabaseFixture.h"

#include "paths/AppPath.h"
#include "store/WritingCount.h"
#include "store/WritingCounts.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <sqlite3.h>

namespace {

enum class Writer { OtherStore, UnawareOpen, UnawareClosed };

// Runs SQL on a connection of its own, as a program that knows nothing of the kept counts would.
void execElsewhere(const QString &sql)
{
    sqlite3 *handle = nullptr;
    const QString path = QDir(AppPath::getDatabaseDir()).filePath(QStringLiteral("note.db"));
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &handle), SQLITE_OK);
    sqlite3_busy_timeout(handle, 5000);
    const int rc = sqlite3_exec(handle, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    sqlite3_close(handle);
    QCOMPARE(rc, SQLITE_OK);
}

// How many counts the file beside the diary keeps.
int keptCounts()
{
    sqlite3 *handle = nullptr;
    const QString path = QDir(AppPath::getDatabaseDir()).filePath(WritingCounts::fileName());
    if (sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(handle);
        return -1;
    }
    sqlite3_stmt *st = nullptr;
    int rows = -1;
    if (sqlite3_prepare_v2(handle, "SELECT count(*) FROM note_counts", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        rows = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(handle);
    return rows;
}

// Each live note's writing as the statistics read it, and as counted afresh from the notes.
QPair<QMap<int64_t, int>, QMap<int64_t, int>> readAndCount(AppDB &db)
{
    NoteRepositoryImpl *repo = db.noteDao().noteRepository();
    QMap<int64_t, int> read;
    for (const NoteStatRow &row : db.worker().run([repo] { return repo->liveStatRowsNow(true); }).result())
        read.insert(row.id, row.written);
    QMap<int64_t, int> counted;
    for (const Note &n : db.noteDao().getByTimeDesc().result())
        counted.insert(n.id, WritingCount::count(n.title, n.content));
    return {read, counted};
}

} // namespace

Q_DECLARE_METATYPE(Writer)

class WritingCountsTest : public QObject
{
    Q_OBJECT

private slots:
    // The counts kept from an earlier read never hide a change: not one made by this store, not one
    // of another store on the same diary, not one of a program that does not know them, made while
    // the store is open or closed, even when the text keeps its length.
    void keptCounts_followEveryWriter_data()
    {
        QTest::addColumn<Writer>("writer");
        QTest::addColumn<QString>("content");
        QTest::addRow("another store") << Writer::OtherStore << QStringLiteral("abcdefgh");
        QTest::addRow("unaware, open, same length") << Writer::UnawareOpen << QStringLiteral("ab    2");
        QTest::addRow("unaware, open, longer") << Writer::UnawareOpen << QStringLiteral("abcdefgh 写了更多");
        QTest::addRow("unaware, closed, other length") << Writer::UnawareClosed << QStringLiteral("# 标题 more");
    }

    void keptCounts_followEveryWriter()
    {
        QFETCH(Writer, writer);
        QFETCH(QString, content);
        TestDataDir dir;
        const QString dbDir = AppPath::getDatabaseDir();
        auto db = std::make_unique<AppDB>();
        db->open(dbDir).waitForFinished();
        for (int i = 1; i <= 5; ++i)
            db->noteDao()
                .insert(Records::note(i, i * 1000, QStringLiteral("t%1").arg(i), QStringLiteral("abcdef%1").arg(i)))
                .waitForFinished();
        auto [before, fresh] = readAndCount(*db);
        QCOMPARE(before, fresh);
        QCOMPARE(keptCounts(), 5);

        // This store's own writes.
        db->noteDao().change(1, [](Note &n) { n.content = QStringLiteral("** **"); }).waitForFinished();
        db->noteDao().insert(Records::note(9, 9000, QString(), QStringLiteral("新的一篇"))).waitForFinished();
        auto [own, ownFresh] = readAndCount(*db);
        QCOMPARE(own, ownFresh);
        QCOMPARE(own.value(1), 2); // the title alone
        QCOMPARE(keptCounts(), 6);

        const QString sql = QStringLiteral("UPDATE note SET content = '%1' WHERE id = 2").arg(content);
        if (writer == Writer::OtherStore) {
            AppDB other;
            other.open(dbDir).waitForFinished();
            other.noteDao().change(2, [&content](Note &n) { n.content = content; }).waitForFinished();
            other.close();
        } else if (writer == Writer::UnawareOpen) {
            execElsewhere(sql);
        } else {
            db->close();
            execElsewhere(sql);
            db = std::make_unique<AppDB>();
            db->open(dbDir).waitForFinished();
        }
        auto [after, afterFresh] = readAndCount(*db);
        QCOMPARE(after, afterFresh);
        QCOMPARE(after.value(2), WritingCount::count(QStringLiteral("t2"), content));
        db->close();
    }
};

QTEST_GUILESS_MAIN(WritingCountsTest)
#include "tst_writingcounts.moc"
