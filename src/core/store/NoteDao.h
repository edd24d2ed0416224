#pragma once

#include "model/Note.h"
#include "model/NoteTitleInfo.h"
#include "notetext/SearchText.h"
#include "store/ChangedUnderneath.h"
#include "store/NoteQuery.h"
#include "store/NoteRepositoryImpl.h"
#include "store/NoteStatistics.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>

class DbWorker;
class DiaryChanges;
class SearchIndex;

// The note operations the pages use. List queries read the whole table and filter and sort
// on the database worker, never on the caller's thread.
class NoteDao final
{
public:
    // `changes`, when given, is where writers that bypass the pages announce what they wrote.
    // `index`, when given, narrows searches (SearchIndex).
    NoteDao(DbWorker *worker, NoteRepositoryImpl *repository, DiaryChanges *changes = nullptr,
            SearchIndex *index = nullptr);
    Q_DISABLE_COPY_MOVE(NoteDao)

    // Live notes, newest `time` first (equal times: larger id first).
    QFuture<QList<Note>> getByTimeDesc();
    // Live notes of one category, newest first; -1 gives the notes without a category.
    QFuture<QList<Note>> getByCategory(int64_t categoryId);
    // Notes in the trash, newest `time` first, in the order of getByTimeDesc.
    QFuture<QList<Note>> getTrash();
    // getByTimeDesc in the light form of a note list (NoteRowTraits::lightFromRow): the same notes in
    // the same order, each holding only what its card shows.
    // With `firstWhole` the first note comes whole, ready for the editor that opens on it.
    QFuture<QList<Note>> getCardsByTimeDesc(bool firstWhole = false);
    // The whole note `id`, or nothing when there is none.
    QFuture<std::optional<Note>> getById(int64_t id);
    // How many notes getByTimeDesc and getTrash would give, counted by the database.
    QFuture<int64_t> countLive();
    // The places of live notes, the most recently written first, each once, at most `limit`.
    QFuture<QStringList> recentPlaces(int limit);
    QFuture<int64_t> countTrash();

    // The live notes that `query` keeps, in stored order. The words are matched as SearchText reads
    // them (Latin letters and full-width forms of ASCII without regard to case, everything else
    // exactly; `Match::Exact`: every character as written), in the content or the title. A query of
    // three characters or more is narrowed by the search index when it is current; every note it
    // names is checked again on its row, so the result is the scan's.
    QFuture<QList<Note>> search(const NoteQuery &query);
    // `search` in the light form of a note list: the same notes, same order.
    QFuture<QList<Note>> searchCards(const NoteQuery &query);
    // `search` by words, year and month alone, and restricted to one category.
    QFuture<QList<Note>> search(const QString &keywords, std::optional<int> year, std::optional<int> month,
                                SearchText::Match match = SearchText::Match::LatinCaseless);
    QFuture<QList<Note>> searchCategory(int64_t categoryId, const QString &keywords, std::optional<int> year,
                                        std::optional<int> month,
                                        SearchText::Match match = SearchText::Match::LatinCaseless);
    QFuture<QList<Note>> searchCards(const QString &keywords, std::optional<int> year, std::optional<int> month);
    QFuture<QList<Note>> searchCategoryCards(int64_t categoryId, const QString &keywords, std::optional<int> year,
                                             std::optional<int> month);
    // The notes of `notes` whose content, or else title, contains `keywords` under `match`.
    static QList<Note> filterByKeywords(const QList<Note> &notes, const QString &keywords,
                                        SearchText::Match match = SearchText::Match::LatinCaseless);

    QFuture<int64_t> insert(const Note &note);
    // Inserts `note` in one transaction under its own id, or under one past the largest id when a
    // note already has it (one made elsewhere at the same moment); yields the id stored.
    QFuture<int64_t> insertFresh(const Note &note);
    // Reads the note `id`, lets `change` alter it and writes it back, all in one transaction, so a
    // write made elsewhere between the read and the write cannot be undone by it. Yields the note
    // as stored, or nothing (and nothing written) when there is no note `id`.
    QFuture<std::optional<Note>> change(int64_t id, std::function<void(Note &)> change);
    // Writes the whole note. Updates issued back to back (nothing else issued on the worker between
    // them) are coalesced per note: an update whose note has a newer one waiting completes without
    // writing, so a burst of edits writes only the latest state. Every read still sees every update
    // issued before it. The light form of a note is refused with a TypeError: it would cut the text.
    QFuture<void> update(const Note &note);
    // update() for the note open in the editor: the write is checked against what the editor last
    // loaded or stored (`base`) and settled by the rule of ChangedUnderneath when the row was changed
    // underneath it. Coalesced like update(); a write skipped for a newer one yields Step::Superseded.
    QFuture<ChangedUnderneath::Outcome> updateChecked(const Note &note, std::shared_ptr<ChangedUnderneath::Base> base);
    // The same check without writing a row that still holds the base: what the editor does when the
    // diary changed elsewhere.
    QFuture<ChangedUnderneath::Outcome> settle(const Note &note, std::shared_ptr<ChangedUnderneath::Base> base);
    // Where the note changes made past the pages are announced; null when none was given.
    DiaryChanges *changes() const { return m_changes; }
    // Writes only the category of the note `id`; its other columns stay as stored.
    QFuture<void> setCategory(int64_t id, int64_t categoryId);
    // `delete` in the note API; writes "delete = <id>" to the console.
    QFuture<int> remove(int64_t id);
    QFuture<void> restore(const QList<Note> &notes);

    // "删除" in a note list of mode `listType`: in the trash list the note's row is purged; in any
    // other list the note's `isRemove` is written 1 (its other columns stay as stored), which moves
    // it to the trash. Takes a note list's light form as well as a whole note.
    QFuture<void> deleteFromList(Note note, NoteTitleInfo::Type listType);
    // Takes the note `id` out of the trash: writes its `isRemove` 0, its other columns (time,
    // category) stay as stored, so it returns to its place in the lists.
    QFuture<void> untrash(int64_t id);
    // Empties the trash list: purges the notes `ids` one at a time, in the given order. Stops at the
    // first failure, which the future carries; the notes purged before it stay purged.
    QFuture<void> purgeAll(const QList<int64_t> &ids);

    // The writing statistics over the live notes (the unchanged welcome note left out), each note
    // counted by WritingCount, "now" read from Clock when called; windows are
    // whole local days (see NoteStatistics). Requests issued back to back (nothing else issued on the
    // worker between them) while the earlier ones still wait share one read of the live notes.
    QFuture<int> getTodayWordCount();
    QFuture<int> getCurWeekWordCount();
    QFuture<int> getPreWeekWordCount();
    QFuture<StatSeries> getLast30WordCount();
    QFuture<StatSeries> get10Week();
    QFuture<StatSeries> get12Month();
    // The years from the first with notes to this one (NoteStatistics::years).
    QFuture<StatSeries> get10Year();
    // Writing totals per bucket [bounds[k], bounds[k+1]), labelled by `label(k, bounds[k])`.
    QFuture<StatSeries> getFunctionList(const QList<int64_t> &bounds, std::function<QString(int, int64_t)> label);
    // Notes per mood over the local days of `spanMs` (whole days) ending today, first-met order.
    QFuture<MoodCounts> getEmoji(int64_t spanMs);
    QFuture<QStringList> getTop3Emoji(int64_t spanMs);
    // Every figure of the statistics page and the `stats` command from one read of the live notes.
    QFuture<StatisticsSnapshot> getStatisticsSnapshot();

    NoteRepositoryImpl *noteRepository() const { return m_repository; }
    DbWorker *worker() const { return m_worker; }

    // The order of the list queries, shared with the search results (run on the worker).
    static void sortByTimeDesc(QList<Note> &notes);
    // True when `a` comes before `b` in that order.
    static bool isNewer(const Note &a, const Note &b);
    // Where `note` goes in `notes`, a list in that order: before the first note it is newer than.
    static qsizetype placeByTime(const QList<Note> &notes, const Note &note);

private:
    QFuture<int> _getWeekWordCount(bool current);
    QFuture<void> setRemoved(int64_t id, int isRemove);
    QList<Note> searchNow(const NoteQuery &query, bool cards);
    template <typename F> auto statistics(F &&compute);
    // Runs `write(skip)` on the worker as one of a run of back-to-back updates of note `id`; `skip`
    // is true when a newer update of the same note waits behind it.
    template <typename W> auto coalesced(int64_t id, W &&write);

    DbWorker *m_worker;
    NoteRepositoryImpl *m_repository;
    DiaryChanges *m_changes;
    SearchIndex *m_index;

    // The current run of back-to-back updates: per note id, the flag that tells its waiting update
    // to skip; m_runEnd is the worker's issue count right after the run's last update.
    QMutex m_updateMutex;
    QHash<int64_t, std::shared_ptr<std::atomic<bool>>> m_updateRun;
    uint64_t m_runEnd = 0;

    // The current run of back-to-back statistics requests still waiting in the worker's queue, and
    // the rows its first request reads (filled on the worker, used only there); m_statRunEnd as m_runEnd.
    struct StatRun
    {
        std::optional<QList<NoteStatRow>> rows;
        int waiting = 0; // requests of the run not yet finished (under m_statMutex)
    };
    QMutex m_statMutex;
    std::shared_ptr<StatRun> m_statRun;
    uint64_t m_statRunEnd = 0;

public:
    // The writing of each local day of one calendar month: day of the month (1..31) to the WritingCount
    // of the live notes timed that day, counted as every figure of the statistics is (the unchanged
    // welcome note counts 0). A day with live notes is present even when they are empty; a month
    // outside 1..12 gives nothing.
    QFuture<QMap<int, int64_t>> getMonthDayCounts(int year, int month);
    static QMap<int, int64_t> monthDayCounts(const QList<NoteStatRow> &rows, int year, int month);

    // "那年今日" of the local date `today`: the live notes of its month and day in earlier years
    // (OnThisDay::pick), in the light form of a note list, the most recent year first.
    QFuture<QList<Note>> getOnThisDay(QDate today);
    // The whole notes of `ids` that exist, in the order of `ids`.
    QFuture<QList<Note>> getByIds(const QList<int64_t> &ids);
};
