/*
 * load reads the time once, works out the 30-day window, and asks the DAO for the notes of the
 * calendar year or years the window touches. On a pool thread it joins those results,
 * textsInWindow keeps the titles and contents of live notes inside the window that are not the
 * unchanged welcome note, and topWords segments and counts them. window and textsInWindow take the
 * time as an argument, so the searches and the filter use the same instant.
 */
#include "stats/WordCloudUtil.h"

#include "base/Clock.h"
#include "model/Note.h"
#include "model/WelcomeNote.h"
#include "stats/WordSegmenter.h"
#include "store/NoteDao.h"
#include "store/NoteStatistics.h"

#include <QHash>
#include <QtConcurrent>

#include <algorithm>

QList<WordCount> WordCloudUtil::topWords(const QStringList &texts, int limit)
{
    // The segmenter is made per call, so each call works on its own ICU iterator.
    WordSegmenter segmenter;
    // `index` maps each word to its slot in `counts`, which stays in first-met order; stable_sort
    // then keeps that order among equal counts.
    QHash<QString, int> index;
    QList<WordCount> counts;
    for (const QString &text : texts) {
        for (const QString &word : segmenter.words(text)) {
            auto it = index.find(word);
            if (it == index.end()) {
                index.insert(word, int(counts.size()));
                counts.append({word, 1});
            } else {
                ++counts[*it].count;
            }
        }
    }
    std::stable_sort(counts.begin(), counts.end(),
                     [](const WordCount &a, const WordCount &b) { return a.count > b.count; });
    // A negative limit empties the list through max(0, limit); a limit at or above the number of
    // words leaves the list whole.
    if (counts.size() > limit)
        counts.resize(std::max(0, limit));
    return counts;
}

QPair<int64_t, int64_t> WordCloudUtil::window(int64_t nowMs)
{
    const QDate today = NoteStatistics::today(nowMs);
    // Example: days = 30 and today June 30 gives a start at midnight of June 1 (today − 29) and an
    // end at midnight of July 1, both local.
    return {NoteStatistics::dayStart(today.addDays(1 - days)), NoteStatistics::dayStart(today.addDays(1))};
}

QStringList WordCloudUtil::textsInWindow(const QList<Note> &notes, int64_t nowMs)
{
    const auto [start, end] = window(nowMs);
    QStringList texts;
    for (const Note &note : notes) {
        // The window is half-open: a note stamped exactly at `end` belongs to tomorrow and is left
        // out.
        if (note.isRemove == 0 && note.time >= start && note.time < end &&
            !WelcomeNote::isUnchanged(note.title, note.content)) {
            texts.append(note.title);
            texts.append(note.content);
        }
    }
    return texts;
}

QFuture<QList<WordCount>> WordCloudUtil::load(NoteDao &dao)
{
    const int64_t now = Clock::nowMs();
    const auto [start, end] = window(now);
    const int firstYear = QDateTime::fromMSecsSinceEpoch(start).date().year();
    // `end` is the next midnight, which on Dec 31 already falls in the next year; `end - 1` is the
    // last millisecond inside the window. Example: today Jan 10, 2025 gives firstYear 2024 and
    // lastYear 2025.
    const int lastYear = QDateTime::fromMSecsSinceEpoch(end - 1).date().year();
    // The search reads only the rows of a calendar year into notes; the window lies in one year, or in
    // two in early January. Both searches are issued now; the counting waits for them on a pool thread.
    QFuture<QList<Note>> first = dao.search(QString(), firstYear, std::nullopt);
    std::optional<QFuture<QList<Note>>> second;
    if (lastYear != firstYear)
        second = dao.search(QString(), lastYear, std::nullopt);
    // result() blocks this pool thread, not the caller, until the second search ends; a failed
    // search rethrows there and fails the returned future, and a failed first search skips the
    // continuation and passes its failure on.
    return first.then(QtFuture::Launch::Async, [now, second](QList<Note> list) {
        if (second)
            list += second->result();
        return topWords(textsInWindow(list, now));
    });
}
