// test-time-zones: Asia/Shanghai America/Los_Angeles
#include "PrivateDatabaseFixture.h"

#include "base/DateUtil.h"
#include "base/Errors.h"
#include "paths/AppPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QTest>

#include <atomic>
#include <thread>

namespace {

// Reads the stored CREATE text of the note and category tables from sqlite_master. Rows are
// ordered by name, so "category" comes before "note" and the result can be compared with a fixed
// list.
QList<QPair<QString, QString>> schema(AppDB &db)
{
    // Every direct use of getDB() in these tests goes through worker().run; result() blocks until
    // the lambda has returned on the worker.
    return db.worker()
        .run([&db] {
            QList<QPair<QString, QString>> out;
            Statement st = db.getDB().prepare(
                QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name IN ('note', "
                               "'category') ORDER BY name"));
            while (st.step())
                out.append({st.textAt(0), st.textAt(1)});
            return out;
        })
        .result();
}

// SQLite keeps a CREATE statement without its IF NOT EXISTS.
QString stored(QString sql)
{
    // remove() edits the by-value parameter, so the caller's string is left as it was.
    return sql.remove(QStringLiteral("IF NOT EXISTS "));
}

// Collects the keys of a JSON object in iteration order as QStrings, so a test can check the order
// in which toJson writes them.
QStringList keysOf(const Json &map)
{
    QStringList out;
    for (const auto &item : map.items())
        out << fromStd(item.key());
    return out;
}

// 500 notes of 20,000 units: written in one go, they grow the log past its bound.
QList<Note> pastTheLogBound()
{
    QList<Note> notes;
    const QString text(20000, QLatin1Char('w'));
    // Ids and times both run from 1 to 500, so every note is distinct and the whole batch is live.
    for (int i = 1; i <= 500; ++i)
        notes << Records::note(i, i, QString(), text);
    return notes;
}

// Complete forms of one note and one category, with every key present; each fromJson row edits a
// single key of these. weatherLevel is 2 and moodLevel "HIGH" here, so a value that falls back
// after the key is dropped or nulled can be told apart.
const char *kNoteJson = R"({"id":1,"title":"t","content":"c","categoryId":-1,"weather":1,"weatherLevel":2,
"location":"l","isRemove":0,"time":5,"mood":"MOOD_SAD","moodLevel":"HIGH","contentType":2})";
const char *kCategoryJson = R"({"id":1,"categoryName":"n","categoryCover":"c","categoryDesc":"d","noteCount":0,
"bgColor":16777215,"isDefault":1,"isLock":0,"time":5,"parentCategoryId":-1})";

} // namespace

class DatabaseTest : public QObject
{
    Q_OBJECT

private slots:
    void firstOpen_createsTheSchemaAndSecondOpenKeepsRows()
    {
        // First open creates note.db in the database folder, with both tables exactly as the
        // schema SQL gives them and user_version 1. Rows written then survive a close and a reopen
        // by a fresh AppDB.
        TestDataDir dir;
        {
            AppDB db;
            db.open(AppPath::getDatabaseDir()).waitForFinished();
            QVERIFY(QFile::exists(AppPath::getDatabaseDir() + QStringLiteral("/note.db")));
            QCOMPARE(schema(db), (QList<QPair<QString, QString>>{{"category", stored(AppDB::categoryTableSql())},
                                                                 {"note", stored(AppDB::noteTableSql())}}));
            QCOMPARE(db.worker().run([&db] { return db.getDB().userVersion(); }).result(), 1);
            db.noteDao().insert(Records::note(7, 70, QStringLiteral("kept"))).waitForFinished();
            db.categoryDao().insert(Records::category(8, 80)).waitForFinished();
            // The first connection is closed before the second AppDB opens the same file.
            db.close();
        }
        AppDB again;
        again.open(AppPath::getDatabaseDir()).waitForFinished();
        QCOMPARE(again.noteDao().getByTimeDesc().result().value(0).title, QStringLiteral("kept"));
        QCOMPARE(again.categoryDao().getByTimeDesc().result().size(), 1);
        again.close();
    }

    void readOnly_besideAWriter_countsInSqlAndWritesNothing()
    {
        PrivateDatabaseFixture store;
        // Note 3 gets 1 in its sixth argument and is counted below as trash, so there are two live
        // notes and one in the trash.
        store.add({Records::note(1, 10), Records::note(2, 20), Records::note(3, 30, {}, {}, -1, 1)});
        store.categories().insert(Records::category(4, 40)).waitForFinished();

        AppDB reader;
        reader.open(AppPath::getDatabaseDir(), OpenMode::ReadOnly).waitForFinished();
        // The counts come from SQL; the two checks after them require them to match the lengths of
        // the listing queries.
        QCOMPARE(reader.noteDao().countLive().result(), 2);
        QCOMPARE(reader.noteDao().countTrash().result(), 1);
        QCOMPARE(reader.categoryDao().count().result(), 1);
        QCOMPARE(reader.noteDao().countLive().result(), reader.noteDao().getByTimeDesc().result().size());
        QCOMPARE(reader.noteDao().countTrash().result(), reader.noteDao().getTrash().result().size());
        // A read-only connection refuses an insert with DatabaseError.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, reader.noteDao().insert(Records::note(5, 50)).waitForFinished());

        store.add(Records::note(6, 60)); // the writer goes on beside the reader, which sees its commits
        // The reader's count goes from 2 to 3 without being reopened.
        QCOMPARE(reader.noteDao().countLive().result(), 3);
        reader.close();
    }

    void readOnly_leavesTheDatabaseFileByteIdentical()
    {
        TestDataDir dir;
        const QString path = AppPath::getDatabaseDir() + QStringLiteral("/note.db");
        {
            AppDB writer;
            writer.open(AppPath::getDatabaseDir()).waitForFinished();
            writer.noteDao().insert(Records::note(1, 10, QStringLiteral("kept"))).waitForFinished();
            writer.close();
        }
        // A file written by an older copy: no schema version yet; a reader does not set it.
        {
            AppDB writer;
            writer.open(AppPath::getDatabaseDir()).waitForFinished();
            writer.worker()
                .run([&writer] { writer.getDB().exec(QStringLiteral("PRAGMA user_version = 0")); })
                .waitForFinished();
            writer.close();
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The bytes are taken after both writers have closed, so the comparison covers only what
        // the reader does.
        const QByteArray before = file.readAll();
        file.close();

        AppDB reader;
        reader.open(AppPath::getDatabaseDir(), OpenMode::ReadOnly).waitForFinished();
        QCOMPARE(reader.noteDao().getByTimeDesc().result().value(0).title, QStringLiteral("kept"));
        // The reader still sees version 0: a read-only open does not set the schema version.
        QCOMPARE(reader.worker().run([&reader] { return reader.getDB().userVersion(); }).result(), 0);
        reader.close();
        QVERIFY(file.open(QIODevice::ReadOnly));
        // After the reader has closed, the file is byte-for-byte the same as before.
        QCOMPARE(file.readAll(), before);
    }

    // A diary written before the time index existed lists the same notes read-only (no index) and
    // gets the index when opened for writing.
    void timeIndex_isAddedToAnOlderFileAndListsTheSame()
    {
        TestDataDir dir;
        // Counts the indexes on the note table; it returns -1 if the count query yields no row.
        const auto indexes = [](AppDB &db) {
            return db.worker()
                .run([&db] {
                    Statement st = db.getDB().prepare(QStringLiteral(
                        "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'note'"));
                    return st.step() ? st.intAt(0) : -1;
                })
                .result();
        };
        QList<int64_t> expected;
        {
            AppDB writer;
            writer.open(AppPath::getDatabaseDir()).waitForFinished();
            // A freshly created database has exactly one index on note.
            QCOMPARE(indexes(writer), 1);
            for (const Note &n : {Records::note(1, 30), Records::note(2, 10), Records::note(3, 30),
                                  Records::note(4, 20, {}, {}, -1, 1), Records::note(5, 40)})
                writer.noteDao().insert(n).waitForFinished();
            for (const Note &n : writer.noteDao().getByTimeDesc().result())
                expected.append(n.id);
            // Dropping the index makes the file look like one written before the index existed.
            writer.worker()
                .run([&writer] { writer.getDB().exec(QStringLiteral("DROP INDEX `note_isRemove_time`")); })
                .waitForFinished();
            writer.close();
        }
        // Notes 5, 3, 1 and 2 have times 40, 30, 30 and 10, so they list as 5, 3, 1, 2, with the
        // tie at 30 ordered larger id first. Note 4 is in the trash and left out.
        QCOMPARE(expected, (QList<int64_t>{5, 3, 1, 2}));
        const auto ids = [](const QList<Note> &notes) {
            QList<int64_t> out;
            for (const Note &n : notes)
                out.append(n.id);
            return out;
        };
        // A read-only open leaves the index missing, and a read-write open adds it back. Both list
        // the cards and the trash in the order captured earlier.
        for (const OpenMode mode : {OpenMode::ReadOnly, OpenMode::ReadWrite}) {
            AppDB db;
            db.open(AppPath::getDatabaseDir(), mode).waitForFinished();
            QCOMPARE(indexes(db), mode == OpenMode::ReadOnly ? 0 : 1);
            QCOMPARE(ids(db.noteDao().getCardsByTimeDesc().result()), expected);
            QCOMPARE(ids(db.noteDao().getTrash().result()), QList<int64_t>{4});
            db.close();
        }
    }

    // Commits never copy the write-ahead log; once the worker is idle the log is copied, and emptied
    // when it has grown past its bound.
    void writeAheadLog_isCheckpointedWhileIdleAndBounded()
    {
        PrivateDatabaseFixture f;
        AppDB &db = f.db();
        const int64_t pages = db.worker()
                                  .run([&db] {
                                      Statement st = db.getDB().prepare(QStringLiteral("PRAGMA wal_autocheckpoint"));
                                      st.step();
                                      return st.intAt(0);
                                  })
                                  .result();
        // wal_autocheckpoint reads 0, so SQLite does no automatic checkpoint on commit; only the
        // idle checkpointer copies the log.
        QCOMPARE(pages, int64_t(0));

        const QList<Note> notes = pastTheLogBound();
        const QString wal = db.databasePath() + QStringLiteral("-wal");
        // A single restore of 500 notes of 20,000 units each grows the -wal file past
        // WalCheckpointer::limitBytes.
        db.noteDao().restore(notes).waitForFinished();
        QVERIFY(QFileInfo(wal).size() > WalCheckpointer::limitBytes);
        // While the worker is idle, within 20 s at least one checkpoint runs and the log file is
        // truncated to zero bytes.
        QVERIFY(
            QTest::qWaitFor([&] { return QFileInfo(wal).size() == 0 && db.checkpointer()->checkpoints() > 0; }, 20000));
        // All 500 rows are still readable after the log has been emptied.
        QCOMPARE(db.noteDao().getByTimeDesc().result().size(), 500);
    }

    // A reader elsewhere (a command reading beside the window) keeps the part of the log its snapshot
    // needs; writes go on beside it, and the first idle time after it has left empties the log.
    void writeAheadLog_heldByAReaderElsewhere_isEmptiedOnceItLeaves()
    {
        PrivateDatabaseFixture f;
        AppDB &db = f.db();
        f.add(Records::note(1, 1));
        AppDB reader;
        reader.open(AppPath::getDatabaseDir(), OpenMode::ReadOnly).waitForFinished();
        const auto readerCount = [&reader] {
            return reader.worker()
                .run([&reader] {
                    Statement st = reader.getDB().prepare(QStringLiteral("SELECT count(*) FROM note"));
                    st.step();
                    return st.intAt(0);
                })
                .result();
        };
        // BEGIN on its own takes no snapshot yet; the count that follows starts the read
        // transaction whose snapshot holds the log.
        reader.worker().run([&reader] { reader.getDB().exec(QStringLiteral("BEGIN")); }).waitForFinished();
        QCOMPARE(readerCount(), int64_t(1));

        const QList<Note> notes = pastTheLogBound();
        const QString wal = db.databasePath() + QStringLiteral("-wal");
        db.noteDao().restore(notes).waitForFinished();
        const int before = db.checkpointer()->checkpoints();
        // A checkpoint still runs, but it cannot empty the log past the reader's snapshot, so the
        // file stays over the bound.
        QVERIFY(QTest::qWaitFor([&] { return db.checkpointer()->checkpoints() > before; }, 20000));
        QVERIFY(QFileInfo(wal).size() > WalCheckpointer::limitBytes);
        // The writer keeps committing while the reader holds its snapshot.
        f.add(Records::note(501, 501));
        QCOMPARE(readerCount(), int64_t(1)); // its snapshot is whole

        // COMMIT ends the read transaction, so the next count sees all 501 rows.
        reader.worker().run([&reader] { reader.getDB().exec(QStringLiteral("COMMIT")); }).waitForFinished();
        QCOMPARE(readerCount(), int64_t(501));
        QCOMPARE(db.noteDao().countLive().result(), int64_t(501)); // the worker has a task, then is idle again
        // With no reader left, the next idle checkpoint truncates the log to zero.
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo(wal).size() == 0; }, 20000));
        reader.close();
    }

    // The worker's idle work runs on the worker's own thread and only once its queue is empty, never
    // between tasks waiting in line; cleared from another thread, a run under way has ended first.
    void worker_runsIdleWorkOnItsOwnThreadBetweenQueuesOnly()
    {
        // A bare DbWorker with no database, used to test its scheduling alone.
        DbWorker worker;
        const std::thread::id workerThread = worker.run([] { return std::this_thread::get_id(); }).result();
        std::atomic<int> runs{0};
        std::atomic<bool> elsewhere{false}, block{false}, inside{false}, ended{false};
        QSemaphore idleGate;
        // The idle callback flags any run off the worker thread. Once block is set, it also parks
        // on idleGate and records entering and leaving, so the test can see whether clearing the
        // idle task waits for a run under way.
        const auto idle = [&] {
            if (std::this_thread::get_id() != workerThread)
                elsewhere = true;
            if (block) {
                inside = true;
                idleGate.acquire();
                ended = true;
            }
            ++runs;
        };
        // The idle task is installed from inside a task on the worker, with a 1 ms delay; the wait
        // confirms that it runs at least once.
        worker.run([&] { worker.setIdleTask(idle, std::chrono::milliseconds(1)); }).waitForFinished();
        QVERIFY(QTest::qWaitFor([&] { return runs.load() >= 1; }));

        // started and gate hold the worker inside one task while 20 more tasks queue behind it.
        QSemaphore started, gate;
        worker.run([&] {
            started.release();
            gate.acquire();
        });
        started.acquire();
        const int before = runs.load();
        QList<QFuture<int>> seen;
        for (int i = 0; i < 20; ++i)
            seen << worker.run([&] { return runs.load(); });
        gate.release();
        // Every queued task sees the same run count as before the queue formed, so idle work never
        // ran between them.
        for (QFuture<int> &f : seen)
            QCOMPARE(f.result(), before);
        // Exactly one idle run follows once the queue has drained.
        QVERIFY(QTest::qWaitFor([&] { return runs.load() == before + 1; }));
        QVERIFY(!elsewhere);

        block = true;
        // With block set, this empty task makes the next idle run start, and that run then parks
        // on idleGate.
        worker.run([] {}).waitForFinished();
        QVERIFY(QTest::qWaitFor([&] { return inside.load(); }));
        std::atomic<bool> entered{false}, endedFirst{false};
        // Another thread clears the idle task while that run is parked. endedFirst records whether
        // the run had finished by the time setIdleTask returned.
        std::thread clearer([&] {
            entered = true;
            worker.setIdleTask({});
            endedFirst = ended.load();
        });
        QVERIFY(QTest::qWaitFor([&] { return entered.load(); }));
        // Releasing the gate lets the parked run finish. endedFirst can then only be true if
        // setIdleTask({}) waited for the run.
        idleGate.release();
        clearer.join();
        QVERIFY(endedFirst);
    }

    // Background steps run on the worker's thread while no task waits: a task issued during a step
    // runs before the next one, steps never count as pending, and they end once one returns false.
    void worker_runsBackgroundStepsBetweenTasks()
    {
        DbWorker worker;
        const std::thread::id workerThread = worker.run([] { return std::this_thread::get_id(); }).result();
        worker.setIdleTask([] {}, std::chrono::milliseconds(1));
        QStringList order; // touched on the worker only
        std::atomic<bool> elsewhere{false};
        std::atomic<int> steps{0};
        QFuture<void> issued;
        // The step returns false on its fifth call, which stops the steps. On its second call it
        // queues a task from the worker thread.
        worker.setBackgroundWork([&] {
            if (std::this_thread::get_id() != workerThread)
                elsewhere = true;
            const int n = ++steps;
            order << QStringLiteral("step %1").arg(n);
            if (n == 2)
                issued = worker.run([&] { order << QStringLiteral("task"); });
            return n < 5;
        });
        QVERIFY(QTest::qWaitFor([&] { return steps.load() == 5; }));
        // Background steps are not counted by pending().
        QCOMPARE(worker.pending(), 0);
        // An empty task flushes the queue, and order is then read on the worker, the only thread
        // that touches it.
        worker.run([] {}).waitForFinished();
        QCOMPARE(worker.run([&] { return order; }).result(),
                 (QStringList{"step 1", "step 2", "task", "step 3", "step 4", "step 5"}));
        QVERIFY(!elsewhere);
        QCOMPARE(steps.load(), 5);
    }

    void notADatabase_failsOpenAndIsLeftUnchanged()
    {
        TestDataDir dir;
        QVERIFY(QDir().mkpath(AppPath::getDatabaseDir()));
        const QString path = AppPath::getDatabaseDir() + QStringLiteral("/note.db");
        // 200 copies of a line of plain text, so the file has no SQLite header.
        const QByteArray bytes = QByteArray("this is not a database file, just text\n").repeated(200);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        AppDB db;
        // The open fails with DatabaseError and leaves the AppDB closed; the next checks show the
        // file's bytes untouched.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, db.open(AppPath::getDatabaseDir()).waitForFinished());
        QVERIFY(!db.isOpen());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
    }

    void times_survive64Bits()
    {
        PrivateDatabaseFixture f;
        // 2^53 + 1 is the smallest positive integer a double cannot hold exactly, so id and time
        // must round-trip as 64-bit integers.
        const int64_t big = (int64_t(1) << 53) + 1;
        // A category id of -2^40 checks that large negative values come back intact.
        f.add(Records::note(big, big, {}, {}, -(int64_t(1) << 40)));
        const Note back = f.notes().getByTimeDesc().result().value(0);
        QCOMPARE(back.id, big);
        QCOMPARE(back.time, big);
        QCOMPARE(back.categoryId, -(int64_t(1) << 40));
    }

    void mapForms_keepKeyOrder()
    {
        // Default-constructed records still write every key, and in this fixed order.
        QCOMPARE(keysOf(Note().toJson()),
                 (QStringList{"id", "title", "content", "categoryId", "weather", "weatherLevel", "location", "isRemove",
                              "time", "mood", "moodLevel", "contentType"}));
        QCOMPARE(keysOf(Category().toJson()),
                 (QStringList{"id", "categoryName", "categoryCover", "categoryDesc", "noteCount", "bgColor",
                              "isDefault", "isLock", "time", "parentCategoryId"}));
    }

    void fromJson_data()
    {
        QTest::addColumn<bool>("isNote");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("value"); // JSON text; empty removes the key
        QTest::addColumn<bool>("accepted");
        // Missing optional keys and some nulls fall back to defaults; missing required keys, nulls
        // in required keys, and numbers or texts of the wrong type are rejected.
        QTest::addRow("note as written") << true << "title" << QByteArray("\"t\"") << true;
        QTest::addRow("note without weatherLevel") << true << "weatherLevel" << QByteArray() << true;
        QTest::addRow("note with null moodLevel") << true << "moodLevel" << QByteArray("null") << true;
        QTest::addRow("note without id") << true << "id" << QByteArray() << false;
        QTest::addRow("note without content") << true << "content" << QByteArray() << false;
        QTest::addRow("note with null title") << true << "title" << QByteArray("null") << false;
        QTest::addRow("note time 1.0") << true << "time" << QByteArray("1.0") << false;
        QTest::addRow("note time \"1\"") << true << "time" << QByteArray("\"1\"") << false;
        QTest::addRow("note mood as number") << true << "mood" << QByteArray("3") << false;
        QTest::addRow("note weatherLevel as text") << true << "weatherLevel" << QByteArray("\"1\"") << false;
        QTest::addRow("category without cover") << false << "categoryCover" << QByteArray() << true;
        QTest::addRow("category without name") << false << "categoryName" << QByteArray() << false;
        QTest::addRow("category noteCount 1.0") << false << "noteCount" << QByteArray("1.0") << false;
        QTest::addRow("category isLock \"1\"") << false << "isLock" << QByteArray("\"1\"") << false;
    }

    void fromJson()
    {
        QFETCH(bool, isNote);
        QFETCH(QString, key);
        QFETCH(QByteArray, value);
        QFETCH(bool, accepted);
        // Starts from the complete form, then drops the key or sets it to the parsed JSON value.
        Json map = Json::parse(isNote ? kNoteJson : kCategoryJson);
        if (value.isEmpty())
            map.erase(toStd(key));
        else
            map[toStd(key)] = Json::parse(value.toStdString());
        auto read = [&] {
            if (isNote)
                Note::fromJson(map);
            else
                Category::fromJson(map);
        };
        // Rejected forms throw TypeError from fromJson.
        if (!accepted) {
            QVERIFY_THROWS_EXCEPTION(TypeError, read());
            return;
        }
        read();
        if (isNote) {
            const Note n = Note::fromJson(map);
            // A dropped weatherLevel reads as 0 and a null moodLevel as "LOW"; every other row
            // keeps 2 and "HIGH".
            QCOMPARE(n.weatherLevel, key == QLatin1String("weatherLevel") ? 0 : 2);
            QCOMPARE(n.moodLevel, key == QLatin1String("moodLevel") ? QStringLiteral("LOW") : QStringLiteral("HIGH"));
            // Writing the record back to JSON and reading it again gives an equal record.
            QCOMPARE(Note::fromJson(n.toJson()), n);
        } else {
            const Category c = Category::fromJson(map);
            // A dropped categoryCover reads as an empty QString.
            QCOMPARE(c.categoryCover, key == QLatin1String("categoryCover") ? QString() : QStringLiteral("c"));
            QCOMPARE(Category::fromJson(c.toJson()), c);
        }
    }

    void dateTexts_followTheLocalDate()
    {
        // localMs builds epoch milliseconds from local date fields in the time zone the test runs
        // under.
        const int64_t halfPastMidnight = PrivateDatabaseFixture::localMs(2023, 5, 1, 0, 30);
        QCOMPARE(DateUtil::getTimeText(halfPastMidnight), QStringLiteral("2023/05/01"));
        // The same UTC day, an hour before local midnight: the previous local date.
        QCOMPARE(DateUtil::getTimeText(PrivateDatabaseFixture::localMs(2023, 4, 30, 23)), QStringLiteral("2023/04/30"));
        // Noon UTC plus 13 hours is 01:00 UTC on 2 May. That is 09:00 on 2 May in Shanghai (UTC+8)
        // but 18:00 on 1 May in Los Angeles (UTC-7 in May), so the local date differs.
        const int64_t utcNoon = QDateTime(QDate(2023, 5, 1), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
        QCOMPARE(DateUtil::getTimeText(utcNoon + 13 * 3600000),
                 qgetenv("TZ") == "America/Los_Angeles" ? QStringLiteral("2023/05/01") : QStringLiteral("2023/05/02"));
        // getMonth gives the month without a leading zero ("1", not "01"), and getYear changes
        // only at the first millisecond of the new year.
        QCOMPARE(DateUtil::getMonth(PrivateDatabaseFixture::localMs(2023, 12, 31, 23, 59)), QStringLiteral("12"));
        QCOMPARE(DateUtil::getMonth(PrivateDatabaseFixture::localMs(2024, 1, 1)), QStringLiteral("1"));
        QCOMPARE(DateUtil::getYear(PrivateDatabaseFixture::localMs(2024, 1, 1)), QStringLiteral("2024"));
        QCOMPARE(DateUtil::getYear(PrivateDatabaseFixture::localMs(2023, 12, 31, 23, 59, 59, 999)),
                 QStringLiteral("2023"));
    }
};

QTEST_GUILESS_MAIN(DatabaseTest)
#include "tst_database.moc"
