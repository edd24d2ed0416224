/*
 * Implements the note operations of NoteDao. Most public methods queue a lambda on the DbWorker
 * and hand back its QFuture; the lambda reads through NoteRepositoryImpl, usually by scanning raw
 * rows with a predicate and building notes only from the rows it keeps. A search builds a
 * RowFilter for its conditions and a KeywordMatcher for its words; when the SearchIndex can narrow
 * the keywords, only its candidate ids are read, and each is still checked by the same predicate.
 * Updates and statistics requests compare the worker's issue count before and after queuing to
 * spot back-to-back runs, under their own mutexes. Back-to-back updates skip superseded writes,
 * and back-to-back statistics requests share one read of the rows.
 */
#include "store/NoteDao.h"

#include "base/StartupProfile.h"
#include "notetext/SearchText.h"

#include "base/Clock.h"
#include "base/Errors.h"
#include "model/ConflictCopy.h"
#include "store/DbWorker.h"
#include "store/OnThisDay.h"
#include "store/SearchIndex.h"

#include <QDateTime>
#include <QDebug>

#include <algorithm>
#include <functional>
#include <limits>
#include <string_view>

namespace {

using Col = NoteRowTraits::Column;

// The error that update and updateChecked fail with at once, before anything is queued, when given
// a note's light form.
TypeError partialWrite(const Note &note)
{
    return TypeError(QStringLiteral("note %1 holds only the start of its text and cannot be written").arg(note.id));
}

// Logged when the purge is requested, before the worker runs it, whatever its outcome.
void logDelete(int64_t id)
{
    qInfo().noquote() << "delete = " + QString::number(id);
}

// Matches keywords as a substring of a note's content or title, exactly or under the search's
// reading of Latin letters (SearchText). Valid UTF-8 texts hold a keyword's UTF-8 bytes exactly when
// they hold its characters, so rows are matched without being converted (folded first when the
// keywords hold ASCII); keywords with broken surrogates are compared after conversion.
class KeywordMatcher
{
public:
    // m_searcher is declared after m_utf8 and searches its bytes, so m_utf8 must be built first
    // and never changed afterwards. m_bytesExact is false when the keywords hold broken
    // surrogates. Rows need folding only when the match is not exact and the folded keywords call
    // for folded text.
    KeywordMatcher(const QString &keywords, SearchText::Match match)
        : m_keywords(keywords), m_match(match),
          m_utf8(match == SearchText::Match::Exact ? keywords.toUtf8() : SearchText::foldUtf8(keywords.toUtf8())),
          m_bytesExact(keywords.isValidUtf16()),
          m_foldRows(match != SearchText::Match::Exact && SearchText::needsFoldedText(m_utf8)),
          m_searcher(m_utf8.cbegin(), m_utf8.cend())
    {
    }

    // Empty keywords keep every row; otherwise content is tried first and the title only when the
    // content misses.
    bool matches(const Statement &st) const
    {
        if (m_utf8.isEmpty())
            return true;
        return matches(st.textView(Col::Content)) || matches(st.textView(Col::Title));
    }

    // Whether valid UTF-8 `text` holds the keywords.
    bool matches(QByteArrayView text) const
    {
        // Checked again because RowFilter calls this overload directly for the place, which is
        // often empty.
        if (m_utf8.isEmpty())
            return true;
        if (!m_bytesExact)
            return SearchText::contains(QString::fromUtf8(text), m_keywords, m_match);
        if (m_foldRows)
            return foldedHolds(text);
        return std::search(text.cbegin(), text.cend(), m_searcher) != text.cend();
    }

    // The keywords as the index holds texts; nothing when the index cannot narrow them (they hold
    // broken surrogates, which only the conversion above compares).
    std::optional<QByteArray> folded() const
    {
        // With Exact, m_utf8 is left unfolded, so it is folded here to match the index; otherwise
        // it is already folded.
        if (!m_bytesExact)
            return std::nullopt;
        return m_match == SearchText::Match::Exact ? SearchText::foldUtf8(m_utf8) : m_utf8;
    }

private:
    // Folds `text` a piece at a time into a buffer kept between rows and stops at the first hit: a hit
    // near the start of a long text is found without folding the rest, and no row allocates.
    bool foldedHolds(QByteArrayView text) const
    {
        // Example: a 2500-byte text folds as [0,1024), [1024,2048) and [2048,2500), each end
        // pushed past continuation bytes.
        constexpr qsizetype piece = 1024;
        // The buffer grows to the longest row seen and is never shrunk, so later rows reuse it.
        if (m_folded.size() < text.size())
            m_folded.resize(text.size());
        char *const out = m_folded.data();
        qsizetype folded = 0;
        qsizetype from = 0;
        while (from < text.size()) {
            qsizetype to = qMin(text.size(), from + piece);
            // Pieces end where a character starts, so each folds as it does within the whole text.
            while (to < text.size() && (static_cast<unsigned char>(text[to]) & 0xC0) == 0x80)
                ++to;
            const qsizetype before = folded;
            folded += SearchText::foldUtf8Into(text.sliced(from, to - from), out + folded);
            // Only what ends in the new piece can be a new hit.
            const char *start = out + qMax<qsizetype>(0, before - (m_utf8.size() - 1));
            const char *end = out + folded;
            if (std::search(start, end, m_searcher) != end)
                return true;
            from = to;
        }
        return false;
    }

    QString m_keywords;
    SearchText::Match m_match;
    QByteArray m_utf8;
    bool m_bytesExact;
    bool m_foldRows;
    std::boyer_moore_horspool_searcher<QByteArray::const_iterator> m_searcher;
    // Mutable scratch for foldedHolds, which is const; its contents are meaningless between calls.
    mutable QByteArray m_folded;
};

// The time window of a search, in local time.
struct SearchWindow
{
    bool none = false;            // nothing can match (a month outside 1..12, a year out of range, no days)
    std::optional<int64_t> start; // included
    std::optional<int64_t> end;   // excluded
    std::optional<int> monthOnly; // the local month, in any year

    // When a year is given, start and end bound the time and monthOnly is unset. monthOnly is used
    // only for a month without a year, and is tested by converting the time to a local date.
    bool contains(int64_t time) const
    {
        if ((start && time < *start) || (end && time >= *end))
            return false;
        if (monthOnly)
            return QDateTime::fromMSecsSinceEpoch(time, Qt::LocalTime).date().month() == *monthOnly;
        return true;
    }

    // Example: year 2023, month 2 gives [dayStart(2023-02-01), dayStart(2023-03-01)). The from/to
    // filters then narrow that range. A `to` of 2023-02-10 sets end to dayStart(2023-02-11),
    // because end is excluded. A `from` of 2023-03-05 would push start past end, so the window
    // becomes none.
    static SearchWindow of(const NoteQuery &q)
    {
        SearchWindow w;
        const std::optional<int> &month = q.month;
        if (month && (*month < 1 || *month > 12)) {
            w.none = true;
            return w;
        }
        if (q.year) {
            // A year without a month starts on January 1 and spans a whole year.
            const QDate first(*q.year, month.value_or(1), 1);
            if (!first.isValid()) {
                w.none = true;
                return w;
            }
            w.start = NoteStatistics::dayStart(first);
            w.end = NoteStatistics::dayStart(month ? first.addMonths(1) : first.addYears(1));
        } else if (month) {
            w.monthOnly = month;
        }
        const SearchFilters &f = q.filters;
        if ((f.from && !f.from->isValid()) || (f.to && !f.to->isValid())) {
            w.none = true;
            return w;
        }
        if (f.from)
            w.start =
                std::max(w.start.value_or(std::numeric_limits<int64_t>::min()), NoteStatistics::dayStart(*f.from));
        if (f.to)
            w.end = std::min(w.end.value_or(std::numeric_limits<int64_t>::max()),
                             NoteStatistics::dayStart(f.to->addDays(1)));
        // An empty or inverted range can match nothing, so the scan is skipped.
        if (w.start && w.end && *w.start >= *w.end)
            w.none = true;
        return w;
    }
};

// The conditions of a query besides its words, on a raw row.
class RowFilter
{
public:
    // Mood texts are turned into UTF-8 once, so each row is compared as raw bytes. An empty place
    // gives a matcher with no keywords, which keeps every row. m_query is held by reference, so
    // the filter must not outlive the query.
    explicit RowFilter(const NoteQuery &q)
        : m_query(q), m_mood(q.filters.mood ? q.filters.mood->toUtf8() : QByteArray()),
          m_moodLevel(q.filters.moodLevel ? q.filters.moodLevel->toUtf8() : QByteArray()),
          m_place(q.filters.place, SearchText::Match::LatinCaseless), m_window(SearchWindow::of(q)),
          m_conflict(ConflictCopy::marker().toUtf8())
    {
    }

    bool none() const { return m_window.none; }

    // Only live rows pass. The && chain stops at the first failed condition, and the integer tests
    // come before the text comparisons.
    bool keeps(const Statement &st) const
    {
        const SearchFilters &f = m_query.filters;
        return st.intAt(Col::IsRemove) == 0 &&
               (!m_query.categoryId || st.intAt(Col::CategoryId) == *m_query.categoryId) &&
               m_window.contains(st.intAt(Col::Time)) && (!f.mood || st.textView(Col::Mood) == m_mood) &&
               (!f.moodLevel || st.textView(Col::MoodLevel) == m_moodLevel) &&
               (!f.weather || st.intAt(Col::Weather) == *f.weather) &&
               (!f.weatherLevel || st.intAt(Col::WeatherLevel) == *f.weatherLevel) &&
               m_place.matches(st.textView(Col::Location)) &&
               (!f.conflictCopies || st.textView(Col::Title).contains(m_conflict));
    }

private:
    const NoteQuery &m_query;
    QByteArray m_mood;
    QByteArray m_moodLevel;
    KeywordMatcher m_place;
    SearchWindow m_window;
    QByteArray m_conflict;
};

} // namespace

// `changes` and `index` may be null; m_index is checked before each use.
NoteDao::NoteDao(DbWorker *worker, NoteRepositoryImpl *repository, DiaryChanges *changes, SearchIndex *index)
    : m_worker(worker), m_repository(repository), m_changes(changes), m_index(index)
{
}

// Example: two notes with time 5 and ids 3 and 7 sort with 7 first; different times sort the
// larger time first.
bool NoteDao::isNewer(const Note &a, const Note &b)
{
    return a.time != b.time ? a.time > b.time : a.id > b.id;
}

void NoteDao::sortByTimeDesc(QList<Note> &notes)
{
    std::sort(notes.begin(), notes.end(), &NoteDao::isNewer);
}

// Linear scan; yields notes.size() when `note` is older than all. Example: times [9,5,2] and a
// note of time 5 whose id is larger than the stored one gives 1; a smaller id gives 2.
qsizetype NoteDao::placeByTime(const QList<Note> &notes, const Note &note)
{
    const auto at = std::find_if(notes.cbegin(), notes.cend(), [&note](const Note &n) { return isNewer(note, n); });
    return at - notes.cbegin();
}

// The predicate keeps only live rows; sorting happens afterwards on the worker, not in the
// database.
QFuture<QList<Note>> NoteDao::getByTimeDesc()
{
    return m_worker->run([repo = m_repository] {
        QList<Note> notes = repo->allNowWhere([](const Statement &st) { return st.intAt(Col::IsRemove) == 0; },
                                              &NoteRowTraits::fromRow, repo->countFromIndexNow(0));
        sortByTimeDesc(notes);
        return notes;
    });
}

// Profiling marks bracket the read and the sort. If the first note's row vanished before the
// reread, it stays in its light form.
QFuture<QList<Note>> NoteDao::getCardsByTimeDesc(bool firstWhole)
{
    return m_worker->run([repo = m_repository, firstWhole] {
        StartupProfile::mark("cards: query starts");
        QList<Note> notes = repo->allNowWhere([](const Statement &st) { return st.intAt(Col::IsRemove) == 0; },
                                              &NoteRowTraits::lightFromRow, repo->countFromIndexNow(0));
        StartupProfile::mark("cards: rows read");
        sortByTimeDesc(notes);
        StartupProfile::mark("cards: sorted");
        if (firstWhole && !notes.isEmpty() && notes.first().partial) {
            if (std::optional<Note> whole = repo->getByIdNow(notes.first().id))
                notes.first() = *whole;
        }
        return notes;
    });
}

QFuture<std::optional<Note>> NoteDao::getById(int64_t id)
{
    return m_worker->run([repo = m_repository, id] { return repo->getByIdNow(id); });
}

// Whole notes, not cards; the category is compared on the raw row before a note is built.
QFuture<QList<Note>> NoteDao::getByCategory(int64_t categoryId)
{
    return m_worker->run([repo = m_repository, categoryId] {
        QList<Note> notes = repo->allNowWhere([categoryId](const Statement &st) {
            return st.intAt(Col::IsRemove) == 0 && st.intAt(Col::CategoryId) == categoryId;
        });
        sortByTimeDesc(notes);
        return notes;
    });
}

QFuture<QList<Note>> NoteDao::getTrash()
{
    return m_worker->run([repo = m_repository] {
        QList<Note> notes = repo->allNowWhere([](const Statement &st) { return st.intAt(Col::IsRemove) == 1; },
                                              &NoteRowTraits::fromRow, repo->countFromIndexNow(1));
        sortByTimeDesc(notes);
        return notes;
    });
}

// Counted by the repository with a SQL condition rather than a scan of the rows.
QFuture<int64_t> NoteDao::countLive()
{
    return m_repository->count(QStringLiteral("`isRemove` = 0"));
}

QFuture<QStringList> NoteDao::recentPlaces(int limit)
{
    return m_worker->run([repo = m_repository, limit] { return repo->recentPlacesNow(limit); });
}

QFuture<int64_t> NoteDao::countTrash()
{
    return m_repository->count(QStringLiteral("`isRemove` = 1"));
}

QFuture<int64_t> NoteDao::insert(const Note &note)
{
    return m_repository->insert(note);
}

// The free id is chosen and used in one transaction, so no other insert can take it in between.
QFuture<int64_t> NoteDao::insertFresh(const Note &note)
{
    return m_worker->run([repo = m_repository, note] {
        Note fresh = note;
        repo->database().transaction([&] {
            fresh.id = repo->freeIdNow(note.id);
            repo->insertNow(fresh);
        });
        return fresh.id;
    });
}

// The id is written back after `change`, so the callback cannot redirect the write to another row.
QFuture<std::optional<Note>> NoteDao::change(int64_t id, std::function<void(Note &)> change)
{
    return m_worker->run([repo = m_repository, id, change = std::move(change)] {
        std::optional<Note> note;
        repo->database().transaction([&] {
            note = repo->getByIdNow(id);
            if (!note)
                return;
            change(*note);
            note->id = id;
            repo->updateNow(*note);
        });
        return note;
    });
}

// Example: update A of note 5 sees before=10 and after=11, and m_runEnd becomes 11. Update B of
// note 5 then sees before=11 and after=12, so A's flag is set and A skips its write when it runs.
// Any other task issued in between makes before differ from m_runEnd, which starts a new run.
// after != before+1 catches a task queued by another thread between the two reads. The mutex keeps
// the counts and the map consistent across callers.
template <typename W> auto NoteDao::coalesced(int64_t id, W &&write)
{
    QMutexLocker lock(&m_updateMutex);
    auto superseded = std::make_shared<std::atomic<bool>>(false);
    const uint64_t before = m_worker->issued();
    auto done = m_worker->run([superseded, write = std::forward<W>(write)] { return write(superseded->load()); });
    const uint64_t after = m_worker->issued();
    // Coalesce only when this update directly follows the run's last one in the worker's queue.
    if (before != m_runEnd || after != before + 1)
        m_updateRun.clear();
    else if (const auto previous = m_updateRun.value(id))
        previous->store(true);
    m_updateRun.insert(id, superseded);
    m_runEnd = after;
    return done;
}

// Nothing is queued for a light note, so the current run of updates is left untouched.
QFuture<void> NoteDao::update(const Note &note)
{
    if (note.partial)
        return QtFuture::makeExceptionalFuture<void>(partialWrite(note));
    return coalesced(note.id, [repo = m_repository, note](bool skip) {
        if (!skip)
            repo->updateNow(note);
    });
}

QFuture<ChangedUnderneath::Outcome> NoteDao::updateChecked(const Note &note,
                                                           std::shared_ptr<ChangedUnderneath::Base> base)
{
    if (note.partial)
        return QtFuture::makeExceptionalFuture<ChangedUnderneath::Outcome>(partialWrite(note));
    // A skipped write reads nothing and reports only Superseded.
    return coalesced(note.id, [repo = m_repository, note, base](bool skip) {
        if (skip)
            return ChangedUnderneath::Outcome{ChangedUnderneath::Step::Superseded, std::nullopt, std::nullopt};
        return ChangedUnderneath::applyNow(*repo, *base, note);
    });
}

QFuture<ChangedUnderneath::Outcome> NoteDao::settle(const Note &note, std::shared_ptr<ChangedUnderneath::Base> base)
{
    // Not coalesced: it neither skips nor marks a waiting update. Being issued on the worker, it
    // ends the current update run.
    return m_worker->run(
        [repo = m_repository, note, base] { return ChangedUnderneath::applyNow(*repo, *base, note, false); });
}

QFuture<int> NoteDao::remove(int64_t id)
{
    logDelete(id);
    return m_repository->remove(id);
}

// The rebuild is requested only when the transaction returned without throwing.
QFuture<void> NoteDao::restore(const QList<Note> &notes)
{
    return m_worker->run([repo = m_repository, index = m_index, notes] {
        // Every note is replaced: the search index is built again afterwards, not row by row now.
        repo->database().transaction([&] {
            if (index)
                index->dropNow();
            repo->replaceAllNow(notes);
        });
        if (index)
            index->rebuildLater();
    });
}

QFuture<void> NoteDao::deleteFromList(Note note, NoteTitleInfo::Type listType)
{
    if (listType == NoteTitleInfo::Trash) {
        // The worker's count of purged rows is not part of this operation's result.
        return remove(note.id).then(QtFuture::Launch::Sync, [](int) {});
    }
    // Only the isRemove column is written, so the note keeps its time and category for a later
    // untrash.
    return setRemoved(note.id, 1);
}

QFuture<void> NoteDao::untrash(int64_t id)
{
    return setRemoved(id, 0);
}

QFuture<void> NoteDao::setRemoved(int64_t id, int isRemove)
{
    return m_worker->run([repo = m_repository, id, isRemove] { repo->setRemovedNow(id, isRemove); });
}

QFuture<void> NoteDao::setCategory(int64_t id, int64_t categoryId)
{
    return m_worker->run([repo = m_repository, id, categoryId] { repo->setCategoryNow(id, categoryId); });
}

// Each purge stands alone with no enclosing transaction; every id is logged just before its row is
// removed.
QFuture<void> NoteDao::purgeAll(const QList<int64_t> &ids)
{
    return m_worker->run([repo = m_repository, ids] {
        for (const int64_t id : ids) {
            logDelete(id);
            repo->removeNow(id);
        }
    });
}

// Works on notes already in memory, converting each text; the input order is kept and the index is
// not used.
QList<Note> NoteDao::filterByKeywords(const QList<Note> &notes, const QString &keywords, SearchText::Match match)
{
    QList<Note> out;
    for (const Note &n : notes)
        if (SearchText::contains(n.content, keywords, match) || SearchText::contains(n.title, keywords, match))
            out.append(n);
    return out;
}

// Runs on the worker.
QList<Note> NoteDao::searchNow(const NoteQuery &query, bool cards)
{
    const RowFilter filter(query);
    // Logged only for year-and-month queries whose window is not empty.
    if (query.year && query.month && !filter.none())
        qInfo().noquote() << "now = " + QString::number(Clock::nowMs() % 1000) + ", startTime = " +
                                 QString::number(NoteStatistics::dayStart(QDate(*query.year, *query.month, 1)));
    if (filter.none())
        return {};
    const KeywordMatcher matcher(query.keywords, query.match);
    const auto keep = [&](const Statement &st) { return filter.keeps(st) && matcher.matches(st); };
    const auto make = cards ? &NoteRowTraits::lightFromRow : &NoteRowTraits::fromRow;
    const std::optional<QByteArray> folded = matcher.folded();
    // The index is consulted only when the keywords can be folded. When candidatesNow yields
    // nothing, every row is scanned instead; either path applies `keep` to each row.
    if (m_index && folded) {
        if (const std::optional<QList<int64_t>> ids = m_index->candidatesNow(*folded))
            return m_repository->idsNowWhere(*ids, keep, make);
    }
    return m_repository->allNowWhere(keep, make);
}

QFuture<QList<Note>> NoteDao::search(const NoteQuery &query)
{
    // Captures `this`, so the NoteDao must outlive the queued search.
    return m_worker->run([this, query] { return searchNow(query, false); });
}

QFuture<QList<Note>> NoteDao::searchCards(const NoteQuery &query)
{
    return m_worker->run([this, query] { return searchNow(query, true); });
}

QFuture<QList<Note>> NoteDao::search(const QString &keywords, std::optional<int> year, std::optional<int> month,
                                     SearchText::Match match)
{
    return search(NoteQuery{keywords, match, year, month, std::nullopt, {}});
}

QFuture<QList<Note>> NoteDao::searchCategory(int64_t categoryId, const QString &keywords, std::optional<int> year,
                                             std::optional<int> month, SearchText::Match match)
{
    return search(NoteQuery{keywords, match, year, month, categoryId, {}});
}

// Card searches always use LatinCaseless.
QFuture<QList<Note>> NoteDao::searchCards(const QString &keywords, std::optional<int> year, std::optional<int> month)
{
    return searchCards(NoteQuery{keywords, SearchText::Match::LatinCaseless, year, month, std::nullopt, {}});
}

QFuture<QList<Note>> NoteDao::searchCategoryCards(int64_t categoryId, const QString &keywords, std::optional<int> year,
                                                  std::optional<int> month)
{
    return searchCards(NoteQuery{keywords, SearchText::Match::LatinCaseless, year, month, categoryId, {}});
}

// Statistics: read the live notes on the worker, then aggregate there with "now" taken at the call.
// A request that directly follows another in the worker's queue joins its run and uses the rows
// the run's first request read: nothing that could change them ran in between.
template <typename F> auto NoteDao::statistics(F &&compute)
{
    // "Now" is taken at the call, so a request queued behind long work still computes for the
    // moment it was asked.
    const int64_t now = Clock::nowMs();
    // Which run the request belongs to is known only once it is queued; the worker reads it under
    // the same lock, so it waits for the decision.
    auto slot = std::make_shared<std::shared_ptr<StatRun>>();
    QMutexLocker lock(&m_statMutex);
    const uint64_t before = m_worker->issued();
    auto future = m_worker->run([this, slot, now, compute = std::forward<F>(compute)] {
        std::shared_ptr<StatRun> run;
        {
            QMutexLocker runLock(&m_statMutex);
            run = *slot;
        }
        // Only the run's first request to execute reads the rows; the others reuse them.
        if (!run->rows)
            run->rows = m_repository->liveStatRowsNow(true);
        auto result = compute(*run->rows, now);
        // The last waiting request of the run lets its rows go; a later request reads again.
        QMutexLocker runLock(&m_statMutex);
        // waiting is incremented by callers under this mutex, so it is decremented under it too.
        if (--run->waiting == 0)
            run->rows.reset();
        return result;
    });
    const uint64_t after = m_worker->issued();
    // Example: A, B and C issued back to back give one run with waiting 3. A reads the rows, B and
    // C reuse them, and C's decrement to 0 drops them. A request arriving after the run has
    // finished (waiting 0) starts a new run.
    if (!m_statRun || m_statRun->waiting == 0 || before != m_statRunEnd || after != before + 1)
        m_statRun = std::make_shared<StatRun>();
    ++m_statRun->waiting;
    *slot = m_statRun;
    m_statRunEnd = after;
    return future;
}

QFuture<int> NoteDao::getTodayWordCount()
{
    return statistics(&NoteStatistics::todayWordCount);
}

// Chooses the current or the previous week's counter; both share the statistics path.
QFuture<int> NoteDao::_getWeekWordCount(bool current)
{
    return statistics(current ? &NoteStatistics::curWeekWordCount : &NoteStatistics::preWeekWordCount);
}

QFuture<int> NoteDao::getCurWeekWordCount()
{
    return _getWeekWordCount(true);
}

QFuture<int> NoteDao::getPreWeekWordCount()
{
    return _getWeekWordCount(false);
}

QFuture<StatSeries> NoteDao::getLast30WordCount()
{
    return statistics(&NoteStatistics::last30);
}

QFuture<StatSeries> NoteDao::get10Week()
{
    return statistics(&NoteStatistics::tenWeeks);
}

QFuture<StatSeries> NoteDao::get12Month()
{
    return statistics(&NoteStatistics::twelveMonths);
}

QFuture<StatSeries> NoteDao::get10Year()
{
    return statistics(&NoteStatistics::years);
}

// bounds and label are copied into the task; the time of the call is not used.
QFuture<StatSeries> NoteDao::getFunctionList(const QList<int64_t> &bounds, std::function<QString(int, int64_t)> label)
{
    return statistics([bounds, label](const QList<NoteStatRow> &rows, int64_t) {
        return NoteStatistics::functionList(rows, bounds, label);
    });
}

// The span is converted to whole days at the call, not on the worker.
QFuture<MoodCounts> NoteDao::getEmoji(int64_t spanMs)
{
    const int days = NoteStatistics::spanDays(spanMs);
    return statistics(
        [days](const QList<NoteStatRow> &rows, int64_t now) { return NoteStatistics::emoji(rows, now, days); });
}

QFuture<QStringList> NoteDao::getTop3Emoji(int64_t spanMs)
{
    const int days = NoteStatistics::spanDays(spanMs);
    return statistics([days](const QList<NoteStatRow> &rows, int64_t now) {
        return NoteStatistics::top3(NoteStatistics::emoji(rows, now, days));
    });
}

QFuture<StatisticsSnapshot> NoteDao::getStatisticsSnapshot()
{
    return statistics(&NoteStatistics::snapshot);
}

// Reads its own rows on each call instead of joining a statistics run.
QFuture<QMap<int, int64_t>> NoteDao::getMonthDayCounts(int year, int month)
{
    return m_worker->run(
        [repo = m_repository, year, month] { return monthDayCounts(repo->liveStatRowsNow(true, true), year, month); });
}

// Example: 2024-02 counts rows in [dayStart(2024-02-01), dayStart(2024-03-01)); a row on 14
// February local time adds its written count to days[14]. operator[] creates the day even when the
// count added is 0. An invalid year/month pair gives an empty map.
QMap<int, int64_t> NoteDao::monthDayCounts(const QList<NoteStatRow> &rows, int year, int month)
{
    QMap<int, int64_t> days;
    const QDate first(year, month, 1);
    if (!first.isValid())
        return days;
    const int64_t start = NoteStatistics::dayStart(first);
    const int64_t end = NoteStatistics::dayStart(first.addMonths(1));
    for (const NoteStatRow &row : rows)
        if (row.time >= start && row.time < end)
            days[QDateTime::fromMSecsSinceEpoch(row.time, Qt::LocalTime).date().day()] += row.written;
    return days;
}

// The oldest live note bounds how far back the years go. With no live notes or an invalid date,
// the result is empty. The cards of every earlier day are collected, and OnThisDay::pick decides
// which are kept and in what order.
QFuture<QList<Note>> NoteDao::getOnThisDay(QDate today)
{
    return m_worker->run([repo = m_repository, today] {
        QList<Note> notes;
        const std::optional<int64_t> oldest = repo->oldestLiveTimeNow();
        if (!oldest || !today.isValid())
            return notes;
        const int firstYear = QDateTime::fromMSecsSinceEpoch(*oldest, Qt::LocalTime).date().year();
        for (const OnThisDay::Day &day : OnThisDay::earlierDays(today, firstYear))
            notes += repo->liveCardsBetweenNow(day.start, day.end);
        return OnThisDay::pick(notes, today);
    });
}

// Each id is read separately with no enclosing transaction; ids with no note are skipped.
QFuture<QList<Note>> NoteDao::getByIds(const QList<int64_t> &ids)
{
    return m_worker->run([repo = m_repository, ids] {
        QList<Note> notes;
        for (const int64_t id : ids) {
            if (std::optional<Note> note = repo->getByIdNow(id))
                notes.append(std::move(*note));
        }
        return notes;
    });
}
