#pragma once

#include "stats/WordCount.h"

#include <QFuture>
#include <QList>
#include <QStringList>

#include <cstdint>

class NoteDao;
struct Note;

// The words of the word cloud: the most frequent words of the notes written in the last 30 days.
class WordCloudUtil final
{
public:
    static constexpr int maxWords = 30;
    static constexpr int days = 30;

    // The `limit` most frequent words of `texts`, most frequent first; equal counts keep the order in
    // which the words were first met.
    static QList<WordCount> topWords(const QStringList &texts, int limit = maxWords);
    // The window of the cloud at `nowMs`: from the local midnight 29 days before today up to the
    // next local midnight.
    static QPair<int64_t, int64_t> window(int64_t nowMs);
    // The titles and contents of the live `notes` inside the window at `nowMs`; the welcome note, while
    // it holds its first texts, is not the user's writing and is left out.
    static QStringList textsInWindow(const QList<Note> &notes, int64_t nowMs);

    // Reads the window's notes through `dao` and counts their words on a pool thread (neither the
    // caller's thread nor the database worker); "now" is read from Clock when called.
    static QFuture<QList<WordCount>> load(NoteDao &dao);
};
