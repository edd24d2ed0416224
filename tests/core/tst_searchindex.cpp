/*
 * Tests that note searches give the same ids whether SearchIndex answers or the store scans the
 * notes. The index must stay right through writes, removed or garbled files, stopped, background
 * and killed builds, restores and read-only readers. Each test opens a private diary with
 * PrivateDatabaseFixture or TestDataDir, adds notes and searches, then reads lastPath() to learn
 * which way the last search went. Until buildSearchIndex or a background build brings the index up
 * to date, and whenever it is stale, searches scan. Raw sqlite3 writes and a forked child that
 * kills itself act as programs outside the store.
 */
#include "PrivateDatabaseFixture.h"

#include "paths/AppPath.h"
#include "store/DiaryTables.h"
#include "store/SearchIndex.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

using Ids = QList<int64_t>;
using Records::idsOf;
using Path = SearchIndex::Path;
// Registered so that QTest data columns can hold these two types.
Q_DECLARE_METATYPE(SearchText::Match)
Q_DECLARE_METATYPE(SearchIndex::Path)

namespace {

// Texts that put the matching rule to work: case, full-width forms, Chinese, emoji, Markdown marks,
// line breaks, a hit in the title alone, a note in the trash.
QList<Note> sampleNotes()
{
    // Note 7 is given -1 and 1 after its text and is the trashed note. No search below returns it,
    // and the empty query lists every other id.
    return {
        Records::note(1, 1000, QStringLiteral("Learning"), QStringLiteral("Rust is fun; rust never sleeps")),
        Records::note(2, 2000, QString(), QStringLiteral("ＲＵＳＴ，全角的字母")),
        Records::note(3, 3000, QStringLiteral("日记"), QStringLiteral("今天去公园散步😀，天气很好")),
        Records::note(4, 4000, QString(), QStringLiteral("**粗体**字和 `代码` 还有 [链接](http://example.org)")),
        Records::note(5, 5000, QString(), QStringLiteral("第一行的末尾\n开头是第二行")),
        Records::note(6, 6000, QStringLiteral("只在标题里的词"), QStringLiteral("正文没有")),
        Records::note(7, 7000, QString(), QStringLiteral("rust in the trash"), -1, 1),
        Records::note(8, 8000, QString(), QStringLiteral("she said \"hello there\" to me")),
    };
}

// Runs SQL on a connection of its own, as a program that knows nothing of the index would.
void execElsewhere(const QString &sql)
{
    sqlite3 *handle = nullptr;
    const QString path = QDir(AppPath::getDatabaseDir()).filePath(QStringLiteral("note.db"));
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &handle), SQLITE_OK);
    // Waits up to five seconds for the store's own connection to let go of a lock rather than
    // failing at once with SQLITE_BUSY.
    sqlite3_busy_timeout(handle, 5000);
    char *error = nullptr;
    const int rc = sqlite3_exec(handle, sql.toUtf8().constData(), nullptr, nullptr, &error);
    // The message is copied before sqlite3_free, and the handle is closed before the check,
    // because a failed check returns from this function.
    const QString message = QString::fromUtf8(error ? error : "");
    sqlite3_free(error);
    sqlite3_close(handle);
    QVERIFY2(rc == SQLITE_OK, qPrintable(message));
}

QString insertSql(int64_t id, const QString &content)
{
    // The id fills both the id and the time columns; every other column gets a fixed value.
    return QStringLiteral("INSERT INTO note (id, title, content, contentType, weather, weatherLevel, mood, moodLevel, "
                          "location, time, categoryId, isRemove) VALUES (%1, '', '%2', 2, 1, 0, 'MOOD_HAPPY', 'LOW', "
                          "'', %1, -1, 0)")
        .arg(id)
        .arg(content);
}

void removeIndexFiles(const QString &path)
{
    // The database goes together with its -wal and -shm files, so nothing of the old index is left
    // to be opened again.
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
}

} // namespace

class SearchIndexTest : public QObject
{
    Q_OBJECT

private slots:
    // Before the index is built every search scans; once it is, queries of three characters or more
    // go through it and give the very same notes.
    void indexAndScan_giveTheSameNotes_data()
    {
        QTest::addColumn<QString>("keywords");
        QTest::addColumn<SearchText::Match>("match");
        QTest::addColumn<Ids>("expected");
        QTest::addColumn<Path>("built");
        const auto caseless = SearchText::Match::LatinCaseless;
        const auto exact = SearchText::Match::Exact;
        QTest::addRow("lower case finds every case") << "rust" << caseless << Ids{1, 2} << Path::Index;
        QTest::addRow("upper case finds every case") << "RUST" << caseless << Ids{1, 2} << Path::Index;
        // Full-width letters in the query fold the same way as the full-width text of note 2.
        QTest::addRow("full-width query") << "ｒｕｓｔ" << caseless << Ids{1, 2} << Path::Index;
        QTest::addRow("exact case") << "Rust" << exact << Ids{1} << Path::Index;
        QTest::addRow("exact full-width") << "ＲＵＳＴ" << exact << Ids{2} << Path::Index;
        // Two characters are too short for the index, so this row scans even after the build.
        QTest::addRow("two Chinese characters scan") << "日记" << caseless << Ids{3} << Path::Scan;
        QTest::addRow("three Chinese characters") << "去公园" << caseless << Ids{3} << Path::Index;
        QTest::addRow("emoji") << "散步😀" << caseless << Ids{3} << Path::Index;
        QTest::addRow("Markdown marks as written") << "**粗体**" << caseless << Ids{4} << Path::Index;
        // The index holds the text with its marks, so a query that reads across them finds
        // nothing, just as the scan finds nothing.
        QTest::addRow("Markdown marks are not skipped") << "粗体字" << caseless << Ids{} << Path::Index;
        QTest::addRow("across a line break") << "末尾\n开头" << caseless << Ids{5} << Path::Index;
        QTest::addRow("title alone") << "标题里" << caseless << Ids{6} << Path::Index;
        QTest::addRow("quotes in the query") << "\"hello there\"" << caseless << Ids{8} << Path::Index;
        // Title and text are not read as one text joined by a line break, so a query spanning both
        // finds nothing.
        QTest::addRow("title and text never join") << "日记\n今天" << caseless << Ids{} << Path::Index;
        QTest::addRow("nothing") << "xyzzy" << caseless << Ids{} << Path::Index;
        QTest::addRow("two letters scan") << "ru" << caseless << Ids{1, 2} << Path::Scan;
        QTest::addRow("empty keeps all live") << "" << caseless << Ids{1, 2, 3, 4, 5, 6, 8} << Path::Scan;
    }

    void indexAndScan_giveTheSameNotes()
    {
        QFETCH(QString, keywords);
        QFETCH(SearchText::Match, match);
        QFETCH(Ids, expected);
        QFETCH(Path, built);
        PrivateDatabaseFixture f;
        f.add(sampleNotes());
        // This first search runs before any build, so it must scan.
        QCOMPARE(idsOf(f.notes().search(keywords, std::nullopt, std::nullopt, match).result()), expected);
        QCOMPARE(f.db().searchIndex().lastPath(), Path::Scan);

        QVERIFY(PrivateDatabaseFixture::buildSearchIndex(f.db()));
        QCOMPARE(idsOf(f.notes().search(keywords, std::nullopt, std::nullopt, match).result()), expected);
        QCOMPARE(f.db().searchIndex().lastPath(), built);
        // searchCards, which takes no match argument, must give the same ids as search with its
        // default match.
        QCOMPARE(idsOf(f.notes().searchCards(keywords, std::nullopt, std::nullopt).result()),
                 idsOf(f.notes().search(keywords, std::nullopt, std::nullopt).result()));
    }

    // Long texts are checked a piece at a time: a hit is found wherever it lies, across the joins of
    // the pieces too, in full-width letters cut nowhere, through the index and by the scan alike.
    void longText_hitFoundAnywhere_data()
    {
        QTest::addColumn<int>("padding");
        QTest::addColumn<QString>("word");
        // The padding grows one byte at a time through 1019 to 1025, so the word, three UTF-8
        // bytes per full-width letter, starts at every offset around the same place.
        for (const int padding : {0, 1019, 1020, 1021, 1022, 1023, 1024, 1025, 3000})
            QTest::addRow("after %d bytes, full width", padding) << padding << QStringLiteral("ＷＡＬＲＵＳ");
        for (const int padding : {1018, 1024, 2045})
            QTest::addRow("after %d bytes, plain", padding) << padding << QStringLiteral("Walrus");
        // -1 means 700 copies of one Chinese character, three UTF-8 bytes each, so 2100 bytes come
        // before the mixed-case word.
        QTest::addRow("after Chinese") << -1 << QStringLiteral("WaLrUs");
    }

    void longText_hitFoundAnywhere()
    {
        QFETCH(int, padding);
        QFETCH(QString, word);
        const QString before = padding < 0 ? QString(700, QChar(0x4E2D)) : QString(padding, QLatin1Char('x'));
        PrivateDatabaseFixture f;
        // Note 2 holds walru, then rus followed by a run of s, and note 3 is all w. These are
        // pieces of the word that must never add up to a hit.
        f.add(
            {Records::note(1, 1000, QString(), before + word + QStringLiteral(" tail")),
             Records::note(2, 2000, QString(), before + QStringLiteral("walru rus") + QString(2000, QLatin1Char('s'))),
             Records::note(3, 3000, QString(), QString(5000, QLatin1Char('w')))});
        // This search scans; after the build the same single id must come through the index.
        QCOMPARE(idsOf(f.notes().search(QStringLiteral("walrus"), std::nullopt, std::nullopt).result()), (Ids{1}));
        QVERIFY(PrivateDatabaseFixture::buildSearchIndex(f.db()));
        QCOMPARE(idsOf(f.notes().searchCards(QStringLiteral("walrus"), std::nullopt, std::nullopt).result()), (Ids{1}));
        QCOMPARE(f.db().searchIndex().lastPath(), Path::Index);
        // A full-width query also finds note 1, whether its word is plain or full-width.
        QCOMPARE(idsOf(f.notes().search(QStringLiteral("ｗａｌｒｕｓ"), std::nullopt, std::nullopt).result()),
                 (Ids{1}));
    }

    // Every write of this process keeps the index current in its own transaction, so the searches
    // after it still go through the index and see the write.
    void writes_keepTheIndexCurrent()
    {
        PrivateDatabaseFixture f;
        f.add(sampleNotes());
        QVERIFY(PrivateDatabaseFixture::buildSearchIndex(f.db()));
        NoteDao &dao = f.notes();
        // Returns {-1} whenever a search did not go through the index, so each comparison below
        // also fails if a write left the index behind.
        const auto found = [&dao, &f](const QString &words) {
            const Ids ids = idsOf(dao.search(words, std::nullopt, std::nullopt).result());
            return f.db().searchIndex().lastPath() == Path::Index ? ids : Ids{-1};
        };

        dao.insert(Records::note(20, 20000, QString(), QStringLiteral("a fresh walrus"))).waitForFinished();
        QCOMPARE(found("walrus"), (Ids{20}));

        Note edited = Records::note(20, 20000, QString(), QStringLiteral("now a narwhal"));
        dao.update(edited).waitForFinished();
        QCOMPARE(found("walrus"), Ids{});
        QCOMPARE(found("narwhal"), (Ids{20}));

        // Changing only the title is enough for the note to be found again.
        dao.change(20, [](Note &n) { n.title = QStringLiteral("Walrus again"); }).waitForFinished();
        QCOMPARE(found("walrus"), (Ids{20}));

        // After deleteFromList the note is not found, and untrash brings it back, so the index
        // follows both.
        dao.deleteFromList(edited, NoteTitleInfo::All).waitForFinished();
        QCOMPARE(found("narwhal"), Ids{});
        dao.untrash(20).waitForFinished();
        QCOMPARE(found("narwhal"), (Ids{20}));

        // Id 20 is taken, so insertFresh stores the note and returns 21.
        QCOMPARE(dao.insertFresh(Records::note(20, 21000, QString(), QStringLiteral("second narwhal"))).result(), 21);
        QCOMPARE(found("narwhal"), (Ids{20, 21}));

        // purgeAll removes note 20 for good, and the index is still current after all these
        // writes.
        dao.purgeAll({20}).waitForFinished();
        QCOMPARE(found("narwhal"), (Ids{21}));
        QVERIFY(f.db().searchIndex().isCurrent().result());
    }

    // A note written by another store on the same diary (a command beside the window) is found at
    // once; so is one written by a program that does not know the index, which makes it stale.
    void writesElsewhere_areNeverMissed()
    {
        PrivateDatabaseFixture f;
        f.add(sampleNotes());
        QVERIFY(PrivateDatabaseFixture::buildSearchIndex(f.db()));

        {
            // A second store on the same directory writes through its own SearchIndex, so the
            // first store's index holds note 30 and still answers.
            AppDB other;
            other.open(AppPath::getDatabaseDir()).waitForFinished();
            other.noteDao()
                .insert(Records::note(30, 30000, QString(), QStringLiteral("otter beside")))
                .waitForFinished();
            other.close();
        }
        QCOMPARE(idsOf(f.notes().search(QStringLiteral("otter"), std::nullopt, std::nullopt).result()), (Ids{30}));
        QCOMPARE(f.db().searchIndex().lastPath(), Path::Index);

        // A raw insert leaves the index stale. Searches then scan and see both notes until the
        // next build.
        execElsewhere(insertSql(31, QStringLiteral("otter unknown")));
        QCOMPARE(idsOf(f.notes().search(QStringLiteral("otter"), std::nullopt, std::nullopt).result()), (Ids{30, 31}));
        QCOMPARE(f.db().searchIndex().lastPath(), Path::Scan);
        // The raw delete is seen by the same scan.
        execElsewhere(QStringLiteral("DELETE FROM note WHERE id = 30"));
        QCOMPARE(idsOf(f.notes().search(QStringLiteral("otter"), std::nullopt, std::nullopt).result()), (Ids{31}));

        QVERIFY(PrivateDatabaseFixture::buildSearchIndex(f.db()));
        QCOMPARE(idsOf(f.notes().search(QStringLiteral("otter"), std::nullopt, std::nullopt).result()), (Ids{31}));
        QCOMPARE(f.db().searchIndex().lastPath(), Path::Index);
    }

    // The index file removed while the store is open: searches go on and the file is made again.
    void removedWhileOpen_isMadeAgain()
    {
        PrivateDatabaseFixture f;
        f.add(sampleNotes());
        QVERIFY(PrivateDatabaseFixture::buildSearchIndex(f.db()));
        const QString path = f.db().searchIndex().path();
        // With the files gone, the next search scans and creates the index file again.
        removeIndexFiles(path);
        QVERIFY(!QFile::exists(path));

        QCOMPARE(idsOf(f.notes().search(QStringLiteral("rust"), std::nullopt, std::nullopt).result()), (Ids{1, 2}));
        QCOMPARE(f.db().searchIndex().lastPath(), Path::Scan);
        QVERIFY(QFile::exists(path));
        // Note 40, added after the file came back, is in the index once it is built.
        f.add(Records::note(40, 40000, QString(), QStringLiteral("rust after")));
        QVERIFY(PrivateDatabaseFixture::buildSearchIndex(f.db()));
        QCOMPARE(idsOf(f.notes().search(QStringLiteral("rust"), std::nullopt, std::nullopt).result()), (Ids{1, 2, 40}));
        QCOMPARE(f.db().searchIndex().lastPath(), Path::Index);
    }

    // Whatever the index file holds when the store opens, searching never fails and the file is
    // made again.
    void unreadableFile_isMadeAgainSilently_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Three cases: 8192 copies of one byte, an empty file, and a file that begins with the
        // SQLite header text but ends 100 bytes later.
        QTest::addRow("garbage") << QByteArray(8192, '\x5a');
        QTest::addRow("empty") << QByteArray();
        QTest::addRow("a database header cut short") << QByteArray("SQLite format 3\0", 16) + QByteArray(100, '\1');
    }

    void unreadableFile_isMadeAgainSilently()
    {
        QFETCH(QByteArray, bytes);
        TestDataDir dir;
        const QString dbDir = AppPath::getDatabaseDir();
        {
            AppDB db;
            db.open(dbDir).waitForFinished();
            for (const Note &n : sampleNotes())
                db.noteDao().insert(n).waitForFinished();
            QVERIFY(PrivateDatabaseFixture::buildSearchIndex(db));
            db.close();
        }
        const QString path = QDir(dbDir).filePath(SearchIndex::fileName());
        removeIndexFiles(path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();

        // Opening over the bad file must not fail, and the first search must already be right.
        AppDB db;
        db.open(dbDir).waitForFinished();
        QCOMPARE(idsOf(db.noteDao().search(QStringLiteral("rust"), std::nullopt, std::nullopt).result()), (Ids{1, 2}));
        db.noteDao().insert(Records::note(50, 50000, QString(), QStringLiteral("rust later"))).waitForFinished();
        QVERIFY(PrivateDatabaseFixture::buildSearchIndex(db));
        QCOMPARE(idsOf(db.noteDao().search(QStringLiteral("rust"), std::nullopt, std::nullopt).result()),
                 (Ids{1, 2, 50}));
        QCOMPARE(db.searchIndex().lastPath(), Path::Index);
        db.close();
    }

    // A build stopped part way goes on from where it stopped when the store opens again, and what
    // was written meanwhile is in the index.
    void stoppedBuild_goesOnWhereItStopped()
    {
        TestDataDir dir;
        const QString dbDir = AppPath::getDatabaseDir();
        QList<Note> notes;
        for (int i = 1; i <= 9; ++i)
            notes.append(Records::note(i, i * 1000, QString(), QStringLiteral("zebra %1").arg(i)));
        {
            AppDB db;
            db.open(dbDir).waitForFinished();
            for (const Note &n : notes)
                db.noteDao().insert(n).waitForFinished();
            // With two notes per batch, these two batches index notes 1 to 4, and each returns
            // true because notes remain.
            db.searchIndex().setBatchLimit(2, 60 * 60 * 1000);
            QVERIFY(db.searchIndex().buildBatch().result());
            QVERIFY(db.searchIndex().buildBatch().result());
            // Inside what was indexed, and past it.
            db.noteDao().change(3, [](Note &n) { n.content = QStringLiteral("lion 3"); }).waitForFinished();
            db.noteDao().change(7, [](Note &n) { n.content = QStringLiteral("lion 7"); }).waitForFinished();
            db.close();
        }
        AppDB db;
        db.open(dbDir).waitForFinished();
        // The stored progress survives the close, but the later writes leave the index not
        // current. The search therefore scans, and notes 3 and 7 are no longer zebras.
        QVERIFY(!db.searchIndex().isCurrent().result());
        QCOMPARE(idsOf(db.noteDao().search(QStringLiteral("zebra"), std::nullopt, std::nullopt).result()),
                 (Ids{1, 2, 4, 5, 6, 8, 9}));
        QCOMPARE(db.searchIndex().lastPath(), Path::Scan);
        db.searchIndex().setBatchLimit(2, 60 * 60 * 1000);
        // Notes 5 to 9 are left: three batches, where starting over would take five.
        QVERIFY(db.searchIndex().buildBatch().result());
        QVERIFY(db.searchIndex().buildBatch().result());
        // The third batch covers note 9 and returns false, and the index is current right after
        // it, so false marks the batch that ends the build.
        QVERIFY(!db.searchIndex().buildBatch().result());
        QVERIFY(db.searchIndex().isCurrent().result());
        QCOMPARE(idsOf(db.noteDao().search(QStringLiteral("zebra"), std::nullopt, std::nullopt).result()),
                 (Ids{1, 2, 4, 5, 6, 8, 9}));
        // Note 3 changed inside the indexed part and note 7 past it, and both are found through
        // the index.
        QCOMPARE(idsOf(db.noteDao().search(QStringLiteral("lion"), std::nullopt, std::nullopt).result()), (Ids{3, 7}));
        QCOMPARE(db.searchIndex().lastPath(), Path::Index);
        db.close();
    }

    // Notes saved while the index is built on its own thread (between its transactions, inside what it
    // has read and past it) are all found once it is in, and every search meanwhile scans and is right.
    void backgroundBuild_findsNotesSavedMeanwhile()
    {
        PrivateDatabaseFixture f;
        QList<Note> notes;
        for (int i = 1; i <= 40; ++i)
            notes.append(Records::note(i, i * 1000, QString(), QStringLiteral("zebra %1").arg(i)));
        f.add(notes);
        SearchIndex &index = f.db().searchIndex();
        NoteDao &dao = f.notes();
        QSemaphore chunkDone;
        QSemaphore goOn;
        std::atomic<bool> pausing{true};
        // After every chunk of five the build calls this hook. While pausing holds, the hook
        // reports the chunk and blocks until the test lets it go on.
        index.setBuildChunk(5, [&] {
            if (!pausing.load())
                return;
            chunkDone.release();
            goOn.acquire();
        });
        // Lets the build go on before the store closes, also when a check fails.
        const auto release = qScopeGuard([&] {
            pausing.store(false);
            goOn.release();
        });
        // Starts the build. Each step below waits for one chunk, writes while the build is held,
        // then lets one more chunk run.
        index.setBackgroundBuild(true);
        for (int step = 0; step < 3; ++step) {
            QVERIFY(chunkDone.tryAcquire(1, 60000));
            QVERIFY(index.building());
            const int64_t early = 1 + step; // already read by the build
            const int64_t late = 30 + step; // not read yet
            dao.change(early, [](Note &n) { n.content = QStringLiteral("lion early"); }).waitForFinished();
            dao.change(late, [](Note &n) { n.content = QStringLiteral("lion late"); }).waitForFinished();
            dao.insert(Records::note(1000 + 10 * step, 500 + step, QString(), QStringLiteral("lion fresh")))
                .waitForFinished();
            // The insert and this insertFresh with a taken id each add a lion: 1000 and 1001 in
            // the first step, then 1010 and 1011, then 1020 and 1021.
            dao.insertFresh(Records::note(step + 1, 600 + step, QString(), QStringLiteral("lion again")))
                .waitForFinished();
            // Notes 20, 21 and 22 are purged while the build is held.
            dao.purgeAll({20 + step}).waitForFinished();
            // Each step adds four lions (early, late, fresh, again), so after step s there are
            // 4(s+1). The search scans because the build is not done.
            QCOMPARE(dao.search(QStringLiteral("lion"), std::nullopt, std::nullopt).result().size(), 4 * (step + 1));
            QCOMPARE(index.lastPath(), Path::Scan);
            goOn.release();
        }
        // Stops the hook from pausing and frees the build from its last wait.
        pausing.store(false);
        goOn.release();
        QTRY_VERIFY_WITH_TIMEOUT(index.isCurrent().result(), 60000);
        const Ids lions = idsOf(dao.search(QStringLiteral("lion"), std::nullopt, std::nullopt).result());
        QCOMPARE(index.lastPath(), Path::Index);
        QCOMPARE(lions, (Ids{1, 2, 3, 30, 31, 32, 1000, 1001, 1010, 1011, 1020, 1021}));
        const Ids zebras = idsOf(dao.search(QStringLiteral("zebra"), std::nullopt, std::nullopt).result());
        // That is 40 zebras, less the three early and three late notes turned into lions and the
        // three purged.
        QCOMPARE(zebras.size(), 40 - 3 - 3 - 3);
        QVERIFY(!zebras.contains(20) && !zebras.contains(1) && !zebras.contains(30));
        // The build's work file is gone once the index is in.
        QVERIFY(!QFile::exists(QDir(AppPath::getDatabaseDir()).filePath(QStringLiteral("search-build.db"))));
    }

    // A process killed part way through the background build: the next one goes on from the stored
    // progress, with the notes the killed one saved meanwhile, and ends with the index a whole build
    // gives.
    void killedBuild_resumesAndEndsTheSame()
    {
        TestDataDir dir;
        const QString dbDir = AppPath::getDatabaseDir();
        QList<Note> notes;
        for (int i = 1; i <= 60; ++i)
            notes.append(Records::note(i, i * 1000, QString(), QStringLiteral("heron %1 %2").arg(i).arg(i % 7)));
        {
            AppDB db;
            db.open(dbDir).waitForFinished();
            for (const Note &n : notes)
                db.noteDao().insert(n).waitForFinished();
            db.close();
        }
        // The child runs the build and kills itself part way, so neither close nor any destructor
        // runs in it.
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            AppDB db;
            db.open(dbDir).waitForFinished();
            int chunks = 0;
            db.searchIndex().setBuildChunk(7, [&] {
                // Seven notes per chunk over 60 notes makes nine chunks. At the third chunk the
                // hook writes notes 2 and 50, then the process kills itself.
                if (++chunks == 3) {
                    // Saved while the build runs, then the process dies without closing anything.
                    db.noteDao().change(2, [](Note &n) { n.content = QStringLiteral("egret 2"); }).waitForFinished();
                    db.noteDao().change(50, [](Note &n) { n.content = QStringLiteral("egret 50"); }).waitForFinished();
                    ::kill(::getpid(), SIGKILL);
                }
            });
            // Starts the build and sleeps. The _exit after the sleep is reached only if the kill
            // did not happen, and the parent's WIFSIGNALED check then fails.
            db.searchIndex().setBackgroundBuild(true);
            ::sleep(120);
            ::_exit(5);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status));
        // The build's work file outlives the killed process.
        QVERIFY(QFile::exists(QDir(dbDir).filePath(QStringLiteral("search-build.db"))));

        // Runs four queries, two of them multi-word, whose results are compared between the
        // resumed build and a full one.
        const auto searches = [](AppDB &db) {
            QList<Ids> found;
            for (const QString &word :
                 {QStringLiteral("heron"), QStringLiteral("egret"), QStringLiteral("heron 5"), QStringLiteral("n 1 3")})
                found.append(idsOf(db.noteDao().search(word, std::nullopt, std::nullopt).result()));
            return found;
        };
        QList<Ids> resumed;
        {
            AppDB db;
            db.open(dbDir).waitForFinished();
            int chunks = 0;
            // Counts only the chunks this process builds.
            db.searchIndex().setBuildChunk(7, [&chunks] { ++chunks; });
            db.searchIndex().setBackgroundBuild(true);
            QTRY_VERIFY_WITH_TIMEOUT(db.searchIndex().isCurrent().result(), 60000);
            // Three of the nine transactions were done before the kill.
            QVERIFY2(chunks < 9, qPrintable(QString::number(chunks)));
            resumed = searches(db);
            QCOMPARE(db.searchIndex().lastPath(), Path::Index);
            // Both egret notes are found: 2 and 50, saved by the killed process while its build
            // ran.
            QCOMPARE(resumed.at(1), (Ids{2, 50}));
            db.close();
        }
        // Removing the index and building from nothing gives the full build that the resumed one
        // must equal.
        removeIndexFiles(QDir(dbDir).filePath(SearchIndex::fileName()));
        AppDB db;
        db.open(dbDir).waitForFinished();
        QVERIFY(PrivateDatabaseFixture::buildSearchIndex(db));
        QCOMPARE(searches(db), resumed);
        QCOMPARE(db.searchIndex().lastPath(), Path::Index);
        db.close();
    }

    // A restore replaces every note: searching at once finds the restored notes and none of the old
    // ones, and the index is then built again in the background.
    void restore_isSearchedAtOnceAndIndexedAgain()
    {
        PrivateDatabaseFixture f;
        f.add(sampleNotes());
        QVERIFY(PrivateDatabaseFixture::buildSearchIndex(f.db()));
        // replaceAll clears the notes and writes notes 1 and 60. The old note 1, which held rust,
        // becomes a heron note.
        DiaryTables(f.db())
            .replaceAll([](DiaryTables::Writer &w) {
                w.clearNotes();
                w.insertNote(Records::note(1, 1000, QString(), QStringLiteral("restored heron")));
                w.insertNote(Records::note(60, 60000, QString(), QStringLiteral("restored rust")));
            })
            .waitForFinished();
        // Straight after the restore, searches scan and see only the restored notes.
        QCOMPARE(idsOf(f.notes().search(QStringLiteral("rust"), std::nullopt, std::nullopt).result()), (Ids{60}));
        QCOMPARE(idsOf(f.notes().search(QStringLiteral("heron"), std::nullopt, std::nullopt).result()), (Ids{1}));
        QCOMPARE(f.db().searchIndex().lastPath(), Path::Scan);

        // The rebuild runs in the background. QTRY polls until the index is current, for up to 60
        // seconds.
        f.db().searchIndex().setBackgroundBuild(true);
        QTRY_VERIFY_WITH_TIMEOUT(f.db().searchIndex().isCurrent().result(), 60000);
        QCOMPARE(idsOf(f.notes().search(QStringLiteral("rust"), std::nullopt, std::nullopt).result()), (Ids{60}));
        QCOMPARE(idsOf(f.notes().search(QStringLiteral("heron"), std::nullopt, std::nullopt).result()), (Ids{1}));
        QCOMPARE(f.db().searchIndex().lastPath(), Path::Index);
    }

    // A store opened read-only beside the writer uses the writer's index while it is current.
    void readOnly_usesACurrentIndex()
    {
        PrivateDatabaseFixture f;
        f.add(sampleNotes());
        AppDB reader;
        // A second store on the same directory, opened read-only.
        reader.open(AppPath::getDatabaseDir(), OpenMode::ReadOnly).waitForFinished();
        QCOMPARE(idsOf(reader.noteDao().search(QStringLiteral("rust"), std::nullopt, std::nullopt).result()),
                 (Ids{1, 2}));
        // With no index yet the reader scans. Once the writer builds one, the reader's next search
        // goes through it.
        QCOMPARE(reader.searchIndex().lastPath(), Path::Scan);
        QVERIFY(PrivateDatabaseFixture::buildSearchIndex(f.db()));
        QCOMPARE(idsOf(reader.noteDao().search(QStringLiteral("rust"), std::nullopt, std::nullopt).result()),
                 (Ids{1, 2}));
        QCOMPARE(reader.searchIndex().lastPath(), Path::Index);
        reader.close();
    }
};

// Runs the slots under a QCoreApplication. The moc include after it is needed because the Q_OBJECT
// class is declared in this .cpp.
QTEST_GUILESS_MAIN(SearchIndexTest)
#include "tst_searchindex.moc"
