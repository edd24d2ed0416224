/*
 * Measures note search over the bench's stored diary, first by scanning and then through the
 * full-text index. It plants a common word in 30 % of the notes and a seldom word in ten, and
 * times searches by scan. It then drops the index and times its background build while probing the
 * database worker for stalls, and compares that build with the sqlite3 shell filling an FTS5 table
 * from the same texts. Last it times the same searches through the index and reports the index
 * file's size against the text it covers. The words must be planted before either timing, and the
 * index must be current before the index searches.
 */
#include "BenchContext.h"
#include "BenchRegistry.h"

#include "DiaryGenerator.h"
#include "app/AppContext.h"

#include "store/AppDB.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <sqlite3.h>

#include <chrono>
#include <thread>

namespace {

// Planted in 30 % of the notes: the common word of the search figures.
const QString kCommonWord = QStringLiteral("commonplace");
// A word in ten notes at every size of diary: what the index costs when the hits stay few.
const QString kSeldomWord = QStringLiteral("quixotically");
constexpr int kSeldomNotes = 10;

// A query with only the keywords set, so the word alone decides the hits.
NoteQuery wordQuery(const QString &word)
{
    NoteQuery query;
    query.keywords = word;
    return query;
}

double elapsedMs(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

// Writes the texts the index holds into a database of their own, then times the sqlite3 shell building
// the same FTS5 table from them in one statement; nothing when the shell is not installed.
std::optional<double> shellBuildMs(BenchContext &ctx, const QString &folder)
{
    // Looked up on PATH; without the shell there is no comparison and the caller notes that.
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty())
        return std::nullopt;
    const QString path = QDir(folder).filePath(QStringLiteral("shell-texts.db"));
    // A file left by an earlier run is removed so that CREATE TABLE does not fail on an existing
    // table.
    QFile::remove(path);
    sqlite3 *out = nullptr;
    sqlite3 *in = nullptr;
    sqlite3_open(path.toUtf8().constData(), &out);
    sqlite3_open_v2(ctx.databasePath().toUtf8().constData(), &in, SQLITE_OPEN_READONLY, nullptr);
    // All inserts run inside this one transaction, committed after the loop.
    sqlite3_exec(out, "CREATE TABLE t (id INTEGER PRIMARY KEY, body TEXT); BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *read = nullptr;
    sqlite3_stmt *write = nullptr;
    sqlite3_prepare_v2(in, "SELECT id, title, content FROM note ORDER BY id", -1, &read, nullptr);
    sqlite3_prepare_v2(out, "INSERT INTO t VALUES (?, ?)", -1, &write, nullptr);
    // A NULL column becomes an empty view, and the length comes from sqlite3_column_bytes rather
    // than from a terminating zero.
    const auto text = [read](int column) {
        const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(read, column));
        return QByteArrayView(data ? data : "", sqlite3_column_bytes(read, column));
    };
    while (sqlite3_step(read) == SQLITE_ROW) {
        // The body is built by SearchIndex::indexedText from title and content, so the shell
        // indexes the same text as the app.
        const QByteArray body = SearchIndex::indexedText(text(1), text(2));
        sqlite3_bind_int64(write, 1, sqlite3_column_int64(read, 0));
        // SQLITE_TRANSIENT makes SQLite copy the bytes, since body is destroyed at the end of each
        // iteration.
        sqlite3_bind_text(write, 2, body.constData(), int(body.size()), SQLITE_TRANSIENT);
        sqlite3_step(write);
        sqlite3_reset(write);
    }
    sqlite3_finalize(read);
    sqlite3_finalize(write);
    sqlite3_exec(out, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(in);
    sqlite3_close(out);

    QProcess process;
    QElapsedTimer clock;
    clock.start();
    // The timed span covers launching the shell, creating the table and filling it from t in one
    // statement.
    process.start(shell, {path, QStringLiteral("CREATE VIRTUAL TABLE i USING fts5(body, tokenize = 'trigram "
                                               "case_sensitive 1', detail = none, content = '', columnsize = 0); "
                                               "INSERT INTO i (rowid, body) SELECT id, body FROM t;")});
    process.waitForFinished(-1);
    const double ms = elapsedMs(clock);
    QFile::remove(path);
    // A non-zero exit gives no figure, so no ratio is recorded.
    return process.exitCode() == 0 ? std::optional<double>(ms) : std::nullopt;
}

void runSearch(BenchContext &ctx)
{
    AppDB &db = ctx.app().db();
    NoteDao &dao = ctx.app().notes();
    SearchIndex &index = db.searchIndex();
    // Diaries above 50,000 notes get five repeats instead of nine.
    const int repeats = ctx.notes() > 50000 ? 5 : 9;
    db.worker()
        .run([&db] {
            // row_number counts from 1 in id order and n % 10 < 3 picks rows 1, 2, 10, 11, 12, 20,
            // 21, 22 and so on: three of every ten.
            db.getDB().exec(
                QStringLiteral("UPDATE note SET content = content || ' %1' WHERE id IN (SELECT id FROM (SELECT id, "
                               "row_number() OVER (ORDER BY id) AS n FROM note) WHERE n % 10 < 3)")
                    .arg(kCommonWord));
            // The seldom word goes to the ten lowest ids, which can overlap the common word's
            // rows.
            db.getDB().exec(
                QStringLiteral("UPDATE note SET content = content || ' %1' WHERE id IN (SELECT id FROM note "
                               "ORDER BY id LIMIT %2)")
                    .arg(kSeldomWord)
                    .arg(kSeldomNotes));
        })
        .waitForFinished();

    // Before the index: the scan every search makes.
    const double rareScan = ctx.measure(QStringLiteral("search, rare word (1 %), scan"), repeats, [&] {
        dao.searchCards(wordQuery(DiaryGenerator::rareKeyword())).waitForFinished();
    });
    const double commonScan = ctx.measure(QStringLiteral("search, common word (30 %), scan"), repeats,
                                          [&] { dao.searchCards(wordQuery(kCommonWord)).waitForFinished(); });

    // The build as the window runs it: on a thread and connection of its own, while the database
    // worker serves a task every few milliseconds (what typing in the window issues); each round trip
    // is how long such a task waited.
    db.worker().run([&db, &index] { db.getDB().transaction([&index] { index.dropNow(); }); }).waitForFinished();
    std::vector<double> trips;
    QElapsedTimer clock;
    clock.start();
    index.setBackgroundBuild(true);
    for (int round = 0;; ++round) {
        QElapsedTimer one;
        one.start();
        // An empty task's round trip measures only how long the worker's queue kept it waiting.
        db.worker().run([] {}).waitForFinished();
        trips.push_back(elapsedMs(one));
        // Completion is checked only every tenth round; with 4 ms sleeps plus the trips, the build
        // time is resolved to roughly 40 ms steps.
        if (round % 10 == 0 && !index.building() && index.isCurrent().result())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    const double buildMs = elapsedMs(clock);
    index.setBackgroundBuild(false);
    // A build that ends without a current index aborts, since the index timings below would
    // measure nothing.
    if (!index.isCurrent().result())
        qFatal("the search index is not current after its build");
    const std::optional<double> shellMs = shellBuildMs(ctx, ctx.dataDir());
    // The third value is the build over the shell's time, recorded only when the shell ran.
    ctx.record(QStringLiteral("index build in the background"), buildMs,
               shellMs ? std::optional<double>(buildMs / *shellMs) : std::nullopt);
    if (shellMs)
        ctx.record(QStringLiteral("sqlite3 shell building the same FTS5 table"), *shellMs);
    else
        ctx.note(QStringLiteral("no sqlite3 shell on this machine: no comparison"));
    ctx.record(QStringLiteral("index build: longest worker round trip (%1 trips)").arg(trips.size()),
               *std::max_element(trips.begin(), trips.end()));
    ctx.record(QStringLiteral("index build: p99 worker round trip"), BenchContext::percentile(trips, 99));

    const double rareIndex = ctx.measure(QStringLiteral("search, rare word (1 %), index"), repeats, [&] {
        dao.searchCards(wordQuery(DiaryGenerator::rareKeyword())).waitForFinished();
    });
    // Guards that the rare-word timing really took the index path and not a fallback scan.
    if (index.lastPath() != SearchIndex::Path::Index)
        qFatal("the rare word was not searched through the index");
    ctx.measure(QStringLiteral("search, word in %1 notes, index").arg(kSeldomNotes), repeats,
                [&] { dao.searchCards(wordQuery(kSeldomWord)).waitForFinished(); });
    const double commonIndex = ctx.measure(QStringLiteral("search, common word (30 %), index"), repeats,
                                           [&] { dao.searchCards(wordQuery(kCommonWord)).waitForFinished(); });
    ctx.measure(QStringLiteral("search, no hit, index"), repeats,
                [&] { dao.searchCards(wordQuery(DiaryGenerator::missingKeyword())).waitForFinished(); });
    // Hit counts are noted so the percentages can be checked against the diary's size.
    ctx.note(QStringLiteral("hits: rare word %1, common word %2 of %3 notes")
                 .arg(dao.search(wordQuery(DiaryGenerator::rareKeyword())).result().size())
                 .arg(dao.search(wordQuery(kCommonWord)).result().size())
                 .arg(ctx.notes()));
    ctx.note(QStringLiteral("rare word: index %1 ms vs scan %2 ms; common word: index %3 ms vs scan %4 ms")
                 .arg(rareIndex, 0, 'f', 1)
                 .arg(rareScan, 0, 'f', 1)
                 .arg(commonIndex, 0, 'f', 1)
                 .arg(commonScan, 0, 'f', 1));

    // Size: the index file with its log copied in, against the UTF-8 bytes of every title and text.
    const int64_t textBytes =
        db.worker()
            .run([&db] {
                Statement st = db.getDB().prepare(QStringLiteral(
                    "SELECT sum(length(CAST(title AS BLOB)) + length(CAST(content AS BLOB))) FROM main.note"));
                st.step();
                // A truncating checkpoint of the "search" schema copies its write-ahead log into
                // the index file and empties the log, so the file size read below includes it.
                sqlite3_wal_checkpoint_v2(db.getDB().handle(), "search", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
                return st.intAt(0);
            })
            .result();
    const double indexBytes = double(QFileInfo(index.path()).size());
    ctx.note(QStringLiteral("index size: %1 MB for %2 MB of text (%3x)")
                 .arg(indexBytes / 1e6, 0, 'f', 1)
                 .arg(double(textBytes) / 1e6, 0, 'f', 1)
                 .arg(indexBytes / double(textBytes), 0, 'f', 2));
}

BenchRegistrar reg{"search", &runSearch};

} // namespace
