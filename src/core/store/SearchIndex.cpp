/*
 * Keeps a trigram FTS5 index of each note's folded title and content in its own file, attached to
 * the note connection as `search`, so a query yields candidate ids instead of a scan of every
 * note. Temporary triggers on main.note keep the index and the stamp in its state row (note count
 * and largest id) in step with each write. candidatesNow answers only while that stamp matches
 * note.db and returns nullopt otherwise, so callers scan. The index is filled either in batches on
 * the worker (buildBatchNow) or by a thread with its own connection writing search-build.db, which
 * swapNow then renames over the index before replaying the ids written meanwhile. Any failure
 * detaches, deletes and recreates the file, at most mostResets times per opening.
 */
#include "store/SearchIndex.h"

#include "base/Errors.h"
#include "notetext/SearchText.h"
#include "store/DbWorker.h"
#include "store/SqliteDb.h"
#include "store/WalCheckpointer.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QtConcurrent/QtConcurrentRun>

#include <sqlite3.h>

#include <limits>

Q_LOGGING_CATEGORY(lcSearchIndex, "orvalen.search.index")

namespace {

// Written into a new state row; attachNow refuses a file with any other value, and openNow then
// makes the file again.
constexpr int64_t formatVersion = 2;
// Stored in `upto` once the index is whole, so the triggers' `new.id <= upto` test holds for every
// note added afterwards.
constexpr int64_t everyId = std::numeric_limits<int64_t>::max();
// A query's trigrams beyond these narrow the candidates little; the check on the rows does the rest.
constexpr int mostTrigrams = 8;
// How many times one opening of the store makes the index again after a failure.
constexpr int mostResets = 3;

// The tables of an index file; `%1` is the schema the file is attached as.
QStringList schemaSql(const QString &schema)
{
    // The table is contentless with no positions or sizes: it holds only which rowids contain each
    // trigram, so rows cannot be read back and a delete must pass the old text again. It is
    // case-sensitive because the text is already folded. INSERT OR IGNORE leaves an existing state
    // row, and with it an older format, as it is.
    return {
        QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS %1.note_words USING fts5(body, tokenize = 'trigram "
                       "case_sensitive 1', detail = none, content = '', columnsize = 0)")
            .arg(schema),
        // `upto`: the notes with ids up to it are indexed (NULL: none); `built` once every note is, with
        // the stamp of note.db it was current with: how many notes and the largest id. `generation` names
        // the emptying the build under way started from; `recording` while a build runs on a connection of
        // its own, during which the ids of the notes written are kept in note_words_touched.
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1.note_words_state (id INTEGER PRIMARY KEY CHECK (id = 1), format "
                       "INTEGER NOT NULL, upto INTEGER, built INTEGER NOT NULL, notes INTEGER NOT NULL, maxId INTEGER "
                       "NOT NULL, generation INTEGER NOT NULL, recording INTEGER NOT NULL)")
            .arg(schema),
        QStringLiteral("INSERT OR IGNORE INTO %1.note_words_state VALUES (1, %2, NULL, 0, 0, 0, random(), 0)")
            .arg(schema)
            .arg(formatVersion),
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1.note_words_touched (id INTEGER PRIMARY KEY)").arg(schema),
    };
}

// Temporary: they live with the connection and leave note.db's schema as it is.
const char *const triggerSql[] = {
    "CREATE TEMP TRIGGER IF NOT EXISTS search_note_insert AFTER INSERT ON main.note BEGIN "
    "INSERT INTO note_words (rowid, body) SELECT new.id, search_text(new.title, new.content) "
    "WHERE new.id <= (SELECT upto FROM search.note_words_state); "
    "INSERT OR IGNORE INTO note_words_touched SELECT new.id WHERE (SELECT recording FROM search.note_words_state); "
    "UPDATE note_words_state SET notes = notes + 1, maxId = (SELECT coalesce(max(id), 0) FROM main.note); END",
    "CREATE TEMP TRIGGER IF NOT EXISTS search_note_update AFTER UPDATE OF id, title, content ON main.note "
    "WHEN old.id IS NOT new.id OR old.title IS NOT new.title OR old.content IS NOT new.content BEGIN "
    "INSERT INTO note_words (note_words, rowid, body) SELECT 'delete', old.id, search_text(old.title, "
    "old.content) WHERE old.id <= (SELECT upto FROM search.note_words_state); "
    "INSERT INTO note_words (rowid, body) SELECT new.id, search_text(new.title, new.content) "
    "WHERE new.id <= (SELECT upto FROM search.note_words_state); "
    "INSERT OR IGNORE INTO note_words_touched SELECT new.id WHERE (SELECT recording FROM search.note_words_state); "
    "UPDATE note_words_state SET maxId = (SELECT coalesce(max(id), 0) FROM main.note) WHERE old.id IS NOT new.id; END",
    "CREATE TEMP TRIGGER IF NOT EXISTS search_note_delete AFTER DELETE ON main.note BEGIN "
    "INSERT INTO note_words (note_words, rowid, body) SELECT 'delete', old.id, search_text(old.title, "
    "old.content) WHERE old.id <= (SELECT upto FROM search.note_words_state); "
    "INSERT OR IGNORE INTO note_words_touched SELECT old.id WHERE (SELECT recording FROM search.note_words_state); "
    "UPDATE note_words_state SET notes = notes - 1, maxId = (SELECT coalesce(max(id), 0) FROM main.note); END",
};

QByteArrayView textArg(sqlite3_value *value)
{
    // SQL NULL gives a null pointer and so an empty view, which folds like an empty string.
    const auto *data = reinterpret_cast<const char *>(sqlite3_value_text(value));
    return data ? QByteArrayView(data, sqlite3_value_bytes(value)) : QByteArrayView();
}

// search_text(title, content): the text the index holds for a note.
void searchTextFunction(sqlite3_context *context, int, sqlite3_value **args)
{
    const QByteArray text = SearchIndex::indexedText(textArg(args[0]), textArg(args[1]));
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because `text` is freed when the function
    // returns.
    sqlite3_result_text(context, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

// The code points of valid UTF-8, each as its bytes.
QList<QByteArrayView> codePoints(QByteArrayView utf8)
{
    QList<QByteArrayView> out;
    qsizetype start = 0;
    // A code point begins at each byte that is not a continuation byte (10xxxxxx). For example,
    // "a" followed by a three-byte character gives two views, of 1 and 3 bytes. The views point
    // into `utf8`, so its buffer must outlive them.
    for (qsizetype i = 1; i <= utf8.size(); ++i) {
        if (i == utf8.size() || (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
            out.append(utf8.sliced(start, i - start));
            start = i;
        }
    }
    return out;
}

// An FTS5 query that every text holding `folded` matches: some of its trigrams, each one quoted term.
QByteArray matchExpression(const QList<QByteArrayView> &chars)
{
    // candidatesNow calls this only with at least shortestQuery code points. For 12 code points
    // there are 10 trigrams and 8 are taken, starting at k*9/7: 0, 1, 2, 3, 5, 6, 7, 9.
    const qsizetype trigrams = chars.size() - 2;
    const qsizetype taken = qMin<qsizetype>(trigrams, mostTrigrams);
    QByteArray out;
    for (qsizetype k = 0; k < taken; ++k) {
        // Spread over the whole query, its first and last trigrams included.
        const qsizetype at = taken == 1 ? 0 : k * (trigrams - 1) / (taken - 1);
        QByteArray term;
        for (qsizetype c = at; c < at + 3; ++c)
            term += chars[c].toByteArray();
        if (!out.isEmpty())
            out += " AND ";
        // A quoted term is an FTS5 string, so operators and punctuation in it are matched as text;
        // an embedded quote is doubled. The terms are ANDed because any text holding the whole
        // query holds every one of its trigrams.
        out += '"' + term.replace('"', "\"\"") + '"';
    }
    return out;
}

} // namespace

SearchIndex::SearchIndex(DbWorker *worker, SqliteDb *db) : m_worker(worker), m_db(db) {}

SearchIndex::~SearchIndex()
{
    // Joins the builder thread, whose lambda captures `this`, before the object goes.
    stopBuilder();
}

void SearchIndex::removeFiles(const QString &path)
{
    // Removes the database file and its WAL and shared-memory files; a file that is not there is
    // ignored.
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
}

// The old index (hundreds of megabytes for a large diary) is renamed aside at once and deleted on a pool
// thread: freeing its blocks can take long on a busy disk, and the worker serves typing. Leftovers of a
// process that ended first go with the next ones.
void SearchIndex::retireFiles(const QString &path)
{
    // The leftovers are listed before the rename, so the file retired now is added only by a
    // rename that succeeds. A file that cannot be renamed, such as an absent -wal, is removed in
    // place.
    const QDir dir(QFileInfo(path).path());
    const QString stem = QStringLiteral("search-old-");
    const QStringList leftovers = dir.entryList({stem + QStringLiteral("*")}, QDir::Files);
    const QString retired =
        dir.filePath(stem + QString::number(QDateTime::currentMSecsSinceEpoch()) + QStringLiteral(".db"));
    QStringList doomed;
    for (const QString &name : leftovers)
        doomed << dir.filePath(name);
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (QFile::rename(path + suffix, retired + suffix))
            doomed << retired + suffix;
        else
            QFile::remove(path + suffix);
    }
    (void)QtConcurrent::run([doomed] {
        for (const QString &file : doomed)
            QFile::remove(file);
    });
}

QByteArray SearchIndex::indexedText(QByteArrayView title, QByteArrayView content)
{
    // The newline separates title and content, so any trigram spanning the boundary contains it.
    QByteArray text = SearchText::foldUtf8(title);
    text += '\n';
    text += SearchText::foldUtf8(content);
    return text;
}

void SearchIndex::openNow(const QString &databaseDir, bool readOnly)
{
    // search_text is registered before the attach because the triggers and swapNow call it on this
    // connection. A writable store that cannot attach starts over with an empty file, while a
    // read-only store keeps scanning.
    m_path = QDir(databaseDir).filePath(fileName());
    m_readOnly = readOnly;
    sqlite3_create_function_v2(m_db->handle(), "search_text", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               &searchTextFunction, nullptr, nullptr, nullptr);
    if (!attachNow(readOnly) && !readOnly)
        resetNow();
}

void SearchIndex::closeNow()
{
    detachNow();
}

bool SearchIndex::attachNow(bool readOnly)
{
    // A read-only store never tries to attach an index file that is not there.
    if (readOnly && !QFileInfo::exists(m_path))
        return false;
    try {
        m_db->prepare(QStringLiteral("ATTACH DATABASE ? AS search")).bind(1, m_path).exec();
        m_attached = true;
        if (!readOnly) {
            m_db->exec(QStringLiteral("PRAGMA search.journal_mode = WAL"));
            m_db->exec(QStringLiteral("PRAGMA search.synchronous = NORMAL"));
            for (const QString &sql : schemaSql(QStringLiteral("search")))
                m_db->exec(sql);
        }
        // This runs after the schema is made: a new file gets formatVersion from the insert, and
        // an older file keeps its own row and fails here.
        Statement st = m_db->prepare(QStringLiteral("SELECT format FROM search.note_words_state"));
        if (!st.step() || st.intAt(0) != formatVersion)
            throw DatabaseError(QStringLiteral("the search index has another format"));
        if (!readOnly) {
            // Triggers go only on a writable connection and only after the format check. Insert
            // and update index a note only when its id is at most `upto`; a NULL upto indexes
            // nothing, and higher ids wait for the build. While `recording` is set, each trigger
            // adds the id to note_words_touched. The notes and maxId columns follow main.note, so
            // the stamp currentNow compares stays matching.
            for (const char *sql : triggerSql)
                m_db->exec(QString::fromUtf8(sql));
        }
        return true;
    } catch (const OrvalenError &e) {
        qCInfo(lcSearchIndex).noquote() << "search index not usable:" << e.message();
        // A failed attach is undone entirely, triggers included, and the caller sees false.
        detachNow();
        return false;
    }
}

void SearchIndex::detachNow()
{
    if (!m_attached)
        return;
    // The flag is cleared first, so a failed detach still leaves the store treating the index as
    // gone.
    m_attached = false;
    try {
        // The triggers name the search tables, so they go before the detach.
        m_db->exec(QStringLiteral("DROP TRIGGER IF EXISTS temp.search_note_insert; "
                                  "DROP TRIGGER IF EXISTS temp.search_note_update; "
                                  "DROP TRIGGER IF EXISTS temp.search_note_delete"));
        m_db->exec(QStringLiteral("DETACH DATABASE search"));
    } catch (const OrvalenError &e) {
        qCWarning(lcSearchIndex).noquote() << "cannot detach the search index:" << e.message();
    }
}

void SearchIndex::resetNow()
{
    detachNow();
    // A file that fails again each time it is made (a full disk) is left alone: searches scan.
    if (m_readOnly || ++m_resets > mostResets)
        return;
    removeFiles(m_path);
    // rebuildLater only schedules when the background build is on; otherwise the index fills
    // through buildBatch.
    if (attachNow(false))
        rebuildLater();
}

bool SearchIndex::currentNow()
{
    // A read-only store tries the attach again on every call.
    if (!m_attached) {
        // A store opened read-only finds an index made meanwhile.
        if (!m_readOnly || !attachNow(true))
            return false;
    }
    // A file deleted while attached is made again.
    if (!QFileInfo::exists(m_path)) {
        resetNow();
        return false;
    }
    Statement state = m_db->prepare(QStringLiteral("SELECT built, notes, maxId FROM search.note_words_state"));
    // `built` is 0 while filling, and searches scan until it is 1.
    if (!state.step() || state.intAt(0) != 1)
        return false;
    const int64_t notes = state.intAt(1);
    const int64_t maxId = state.intAt(2);
    Statement count = m_db->prepare(QStringLiteral("SELECT count(*) FROM main.note"));
    Statement largest = m_db->prepare(QStringLiteral("SELECT coalesce(max(id), 0) FROM main.note"));
    // The index answers only when the count and largest id of main.note equal the stamp in its
    // state.
    if (count.step() && largest.step() && count.intAt(0) == notes && largest.intAt(0) == maxId)
        return true;
    // Written by something that did not keep the index: build it again.
    if (!m_readOnly) {
        // dropNow empties the index and starts a new generation in one transaction before the
        // rebuild.
        m_db->transaction([this] { dropNow(); });
        rebuildLater();
    }
    return false;
}

std::optional<QList<int64_t>> SearchIndex::candidatesNow(const QByteArray &foldedKeywords)
{
    // Scan is stored first, and Index only once the index has answered, so m_lastPath reflects the
    // last query's real path.
    m_lastPath.store(Path::Scan);
    const QList<QByteArrayView> chars = codePoints(foldedKeywords);
    // A query too short to hold enough trigrams goes straight to the scan.
    if (chars.size() < shortestQuery)
        return std::nullopt;
    try {
        if (!currentNow())
            return std::nullopt;
        QList<int64_t> ids;
        Statement st = m_db->prepare(
            QStringLiteral("SELECT rowid FROM search.note_words WHERE note_words MATCH ? ORDER BY rowid"));
        st.bindText(1, matchExpression(chars));
        while (st.step())
            ids.append(st.intAt(0));
        m_lastPath.store(Path::Index);
        return ids;
    } catch (const OrvalenError &e) {
        qCInfo(lcSearchIndex).noquote() << "search index unreadable, made again:" << e.message();
        // Any SQLite error while querying makes a new file, and this search scans.
        resetNow();
        return std::nullopt;
    }
}

void SearchIndex::dropNow()
{
    if (!m_attached)
        return;
    // 'delete-all' is the FTS5 command that empties a contentless table.
    m_db->exec(QStringLiteral("INSERT INTO search.note_words (note_words) VALUES ('delete-all')"));
    // A new generation: a build started before this is of no use any more.
    m_db->exec(QStringLiteral(
        "UPDATE search.note_words_state SET built = 0, upto = NULL, recording = 0, generation = random()"));
    // Ids recorded for the old generation are of no use to the next build.
    m_db->exec(QStringLiteral("DELETE FROM search.note_words_touched"));
}

void SearchIndex::rebuildLater()
{
    scheduleBuild();
}

void SearchIndex::setBackgroundBuild(bool on)
{
    // Turning the flag off stops only future starts; stopBuild also stops a running thread.
    m_build.store(on);
    if (on)
        scheduleBuild();
}

void SearchIndex::stopBuild()
{
    m_build.store(false);
    stopBuilder();
}

void SearchIndex::stopBuilder()
{
    // The mutex orders this join with startBuilderNow's replacement of m_builder. The stop flag
    // stays set until the next start clears it.
    std::lock_guard lock(m_builderMutex);
    m_stopBuilder.store(true);
    if (m_builder.joinable())
        m_builder.join();
}

void SearchIndex::scheduleBuild()
{
    if (m_build.load())
        m_worker->run([this] { startBuilderNow(); });
}

QString SearchIndex::buildPath() const
{
    // The build file lies beside the index, so swapNow's rename stays within one directory.
    return QDir(QFileInfo(m_path).path()).filePath(QStringLiteral("search-build.db"));
}

void SearchIndex::startBuilderNow()
{
    if (!m_build.load() || !m_attached || m_readOnly || m_building.load())
        return;
    try {
        Statement state =
            m_db->prepare(QStringLiteral("SELECT built, generation, recording FROM search.note_words_state"));
        // A whole index needs no build.
        if (!state.step() || state.intAt(0) == 1)
            return;
        const int64_t generation = state.intAt(1);
        // Recording already on means a build of this generation began before, so its build file is
        // resumed rather than removed.
        const bool fresh = state.intAt(2) == 0;
        if (fresh) {
            // From here on every note written is recorded, so the build misses none written after it
            // read past it.
            m_db->transaction([this] {
                m_db->exec(QStringLiteral("DELETE FROM search.note_words_touched"));
                m_db->exec(QStringLiteral("UPDATE search.note_words_state SET recording = 1"));
            });
        }
        // The previous thread has cleared m_building, so the join here waits only for it to finish
        // exiting.
        std::lock_guard lock(m_builderMutex);
        if (m_builder.joinable())
            m_builder.join();
        m_stopBuilder.store(false);
        // Set before the thread starts, so startBuilderNow and swapNow called meanwhile return at
        // once.
        m_building.store(true);
        m_builder = std::thread([this, notePath = m_db->path(), path = buildPath(), generation, fresh] {
            buildOnOwnConnection(notePath, path, generation, fresh);
        });
    } catch (const OrvalenError &e) {
        qCInfo(lcSearchIndex).noquote() << "search index build not started:" << e.message();
    }
}

void SearchIndex::buildOnOwnConnection(const QString &notePath, const QString &path, int64_t generation, bool fresh)
{
    bool whole = false;
    try {
        SqliteDb db;
        // A resumed build keeps its file and goes on after its `upto`.
        if (fresh)
            removeFiles(path);
        db.open(path, OpenMode::ReadWrite);
        db.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        // A killed process loses nothing the system has; a file damaged by a power cut is made again.
        db.exec(QStringLiteral("PRAGMA synchronous = OFF"));
        for (const QString &sql : schemaSql(QStringLiteral("main")))
            db.exec(sql);
        // note.db is read through this connection's own attach, not through the worker's
        // connection.
        db.prepare(QStringLiteral("ATTACH DATABASE ? AS diary")).bind(1, notePath).exec();
        bool sameGeneration = false;
        {
            Statement state = db.prepare(QStringLiteral("SELECT generation FROM note_words_state"));
            sameGeneration = state.step() && state.intAt(0) == generation;
        }
        // A build file of another generation is emptied and restamped, so no note of an earlier
        // index is mixed in.
        if (!sameGeneration) {
            db.transaction([&db, generation] {
                db.exec(QStringLiteral("INSERT INTO note_words (note_words) VALUES ('delete-all')"));
                db.prepare(QStringLiteral("UPDATE note_words_state SET generation = ?, upto = NULL, built = 0"))
                    .bind(1, generation)
                    .exec();
            });
        }
        // Each chunk commits its rows together with `upto`, so a stopped or killed build resumes
        // after the last committed chunk.
        for (bool more = true; more && !m_stopBuilder.load();) {
            more = false;
            db.transaction([&] {
                Statement state = db.prepare(QStringLiteral("SELECT upto FROM note_words_state"));
                state.step();
                // A NULL upto starts before every id.
                const int64_t after = state.isNull(0) ? std::numeric_limits<int64_t>::min() : state.intAt(0);
                const int limit = qMax(1, m_chunkNotes.load());
                Statement rows = db.prepare(
                    QStringLiteral("SELECT id, title, content FROM diary.note WHERE id > ? ORDER BY id LIMIT ?"));
                rows.bind(1, after).bind(2, int64_t(limit));
                int taken = 0;
                int64_t last = after;
                while (!m_stopBuilder.load() && rows.step()) {
                    last = rows.intAt(0);
                    const auto text = [&rows](int column) {
                        return rows.isNull(column) ? QByteArrayView() : rows.textView(column);
                    };
                    Statement one = db.prepare(QStringLiteral("INSERT INTO note_words (rowid, body) VALUES (?, ?)"));
                    one.bind(1, last).bindText(2, indexedText(text(1), text(2))).exec();
                    ++taken;
                }
                if (taken > 0)
                    db.prepare(QStringLiteral("UPDATE note_words_state SET upto = ?")).bind(1, last).exec();
                // A chunk shorter than the limit means the ids ran out. With a limit of 500 and
                // 1200 notes, the chunks are 500, 500 and 200, and the third sets `whole`. A stop
                // leaves `more` set and `whole` false.
                more = taken == limit || m_stopBuilder.load();
                whole = !more;
            });
            // m_afterChunk, when set, is called after each chunk.
            if (m_afterChunk)
                m_afterChunk();
        }
        if (whole)
            db.exec(QStringLiteral("UPDATE note_words_state SET built = 1"));
        // Truncating the WAL into the main file matters because swapNow renames only the main
        // file.
        sqlite3_wal_checkpoint_v2(db.handle(), "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        db.close();
    } catch (const OrvalenError &e) {
        qCInfo(lcSearchIndex).noquote() << "search index build failed, made again later:" << e.message();
        // The partial file is discarded. Recording stays on, so the next start opens a new file
        // whose random generation differs and gets emptied and restamped.
        removeFiles(path);
        whole = false;
    }
    // Cleared before posting swapNow, which returns while a build is running.
    m_building.store(false);
    if (whole)
        m_worker->run([this] { swapNow(); });
}

void SearchIndex::swapNow()
{
    if (!m_attached || m_readOnly || m_building.load())
        return;
    const QString path = buildPath();
    if (!QFileInfo::exists(path))
        return;
    try {
        QList<int64_t> touched;
        bool usable = false;
        m_db->prepare(QStringLiteral("ATTACH DATABASE ? AS fresh")).bind(1, path).exec();
        try {
            // The build is used only if it is whole, has the live index's generation, the live
            // index was not completed meanwhile by batches, and recording ran for the whole build,
            // so the touched ids cover every write.
            Statement built = m_db->prepare(QStringLiteral(
                "SELECT f.built = 1 AND f.generation = s.generation AND s.built = 0 AND s.recording = 1 FROM "
                "fresh.note_words_state AS f, search.note_words_state AS s"));
            usable = built.step() && built.intAt(0) == 1;
            Statement ids = m_db->prepare(QStringLiteral("SELECT id FROM search.note_words_touched"));
            // The ids are read now, because the file holding them is replaced below.
            while (usable && ids.step())
                touched.append(ids.intAt(0));
        } catch (const OrvalenError &) {
            usable = false;
        }
        m_db->exec(QStringLiteral("DETACH DATABASE fresh"));
        if (!usable) {
            // An unusable build file is deleted and another build is scheduled.
            removeFiles(path);
            scheduleBuild();
            return;
        }
        // The old files are moved aside before the rename, and attachNow puts the triggers back on
        // the new file.
        detachNow();
        retireFiles(m_path);
        // If either step fails, the store starts over from an empty index.
        if (!QFile::rename(path, m_path) || !attachNow(false)) {
            resetNow();
            return;
        }
        // The notes written during the build hold their current texts too; a text the build read
        // before it changed stays beside it, which costs a candidate and never a hit.
        m_db->transaction([this, &touched] {
            for (const int64_t id : std::as_const(touched))
                m_db->prepare(QStringLiteral("INSERT INTO search.note_words (rowid, body) SELECT id, "
                                             "search_text(title, content) FROM main.note WHERE id = ?"))
                    .bind(1, id)
                    .exec();
            m_db->exec(QStringLiteral("DELETE FROM search.note_words_touched"));
            // The built file's state still holds the build's values, so upto and the note.db stamp
            // are set here.
            m_db->exec(
                QStringLiteral(
                    "UPDATE search.note_words_state SET built = 1, recording = 0, upto = %1, notes = (SELECT count(*) "
                    "FROM main.note), maxId = (SELECT coalesce(max(id), 0) FROM main.note)")
                    .arg(everyId));
        });
        // A swapped-in index ends the run of failures.
        m_resets = 0;
    } catch (const OrvalenError &e) {
        qCInfo(lcSearchIndex).noquote() << "search index not swapped in, made again:" << e.message();
        resetNow();
    }
}

QFuture<bool> SearchIndex::buildBatch()
{
    // The worker runs the batch, and the future carries whether more remains.
    return m_worker->run([this] { return buildBatchNow(); });
}

QFuture<bool> SearchIndex::isCurrent()
{
    return m_worker->run([this] {
        try {
            return currentNow();
        } catch (const OrvalenError &) {
            // An error in the check counts as not current.
            return false;
        }
    });
}

bool SearchIndex::buildBatchNow()
{
    if (!m_attached || m_readOnly)
        return false;
    bool more = false;
    try {
        m_db->transaction([this, &more] {
            Statement state = m_db->prepare(QStringLiteral("SELECT built, upto FROM search.note_words_state"));
            if (!state.step() || state.intAt(0) == 1)
                return;
            const int64_t after = state.isNull(1) ? std::numeric_limits<int64_t>::min() : state.intAt(1);
            // A batch takes 1 to batchNotes notes and stops early once its time budget is spent;
            // each batch takes at least one note.
            const int limit = qBound(1, m_batchLimit.load(), batchNotes);
            const int budgetMs = m_batchMs.load();
            QElapsedTimer clock;
            clock.start();
            Statement rows = m_db->prepare(
                QStringLiteral("SELECT id, title, content FROM main.note WHERE id > ? ORDER BY id LIMIT ?"));
            rows.bind(1, after).bind(2, int64_t(limit));
            int taken = 0;
            int64_t last = after;
            while (rows.step()) {
                last = rows.intAt(0);
                const auto text = [&rows](int column) {
                    return rows.isNull(column) ? QByteArrayView() : rows.textView(column);
                };
                m_db->prepare(QStringLiteral("INSERT INTO search.note_words (rowid, body) VALUES (?, ?)"))
                    .bind(1, last)
                    .bindText(2, indexedText(text(1), text(2)))
                    .exec();
                ++taken;
                if (clock.elapsed() >= budgetMs)
                    break;
            }
            // More remains when the batch was full or was cut short by the budget. With a limit of
            // 200 and the budget spent after 50 notes, upto becomes the 50th id. A batch that
            // finds no ids marks the index whole.
            if (taken == limit || (taken > 0 && clock.elapsed() >= budgetMs)) {
                m_db->prepare(QStringLiteral("UPDATE search.note_words_state SET upto = ?")).bind(1, last).exec();
                more = true;
                return;
            }
            m_resets = 0;
            // Every note is in: the stamp of note.db the index is current with.
            m_db->exec(
                QStringLiteral("UPDATE search.note_words_state SET built = 1, upto = %1, notes = (SELECT count(*) FROM "
                               "main.note), maxId = (SELECT coalesce(max(id), 0) FROM main.note)")
                    .arg(everyId));
        });
    } catch (const OrvalenError &e) {
        qCInfo(lcSearchIndex).noquote() << "search index build failed, made again:" << e.message();
        resetNow();
        return false;
    }
    // Runs after every batch, whatever its outcome.
    checkpointNow();
    return more;
}

void SearchIndex::checkpointNow()
{
    // The worker is busy for the whole build, so its idle checkpoint never runs meanwhile.
    if (QFileInfo(m_path + QStringLiteral("-wal")).size() <= WalCheckpointer::limitBytes)
        return;
    sqlite3 *handle = m_db->handle();
    // A zero busy timeout makes the checkpoint give up rather than wait on busy readers, and the
    // usual timeout is restored afterwards.
    sqlite3_busy_timeout(handle, 0);
    sqlite3_wal_checkpoint_v2(handle, "search", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    sqlite3_busy_timeout(handle, SqliteDb::busyTimeoutMs);
}
