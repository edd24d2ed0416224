#pragma once

#include "model/Note.h"
#include "store/BaseRepository.h"
#include "store/NoteStatistics.h"
#include "store/WritingCounts.h"

#include <atomic>
#include <functional>
#include <optional>

struct NoteRowTraits
{
    // Positions of the read columns in a row.
    enum Column { Id, Title, Content, CategoryId, Weather, WeatherLevel, Location, IsRemove, Time, Mood, MoodLevel };

    static QString table() { return QStringLiteral("note"); }
    static QStringList columns();     // the twelve columns of the map form
    static QStringList readColumns(); // the eleven columns a row is read from
    static Note fromRow(const Statement &st);
    // The light form of a row for a note list (`partial` set when it differs from the note): the
    // whole content when it has at most `cardContentUnits` UTF-16 code units, else its first
    // `cardContentUnits` units, followed, when the first picture of the note lies beyond them, by a
    // line holding that picture's reference; every other field as stored.
    static Note lightFromRow(const Statement &st);
    // The content of the light form; `shortened` tells whether it differs from the whole text.
    static QString cardContent(QByteArrayView utf8, bool *shortened = nullptr);
    // More than any note card reads of a note's text.
    static constexpr int cardContentUnits = 256;
    // Binds the twelve columns of the map form, in its order, as the map form would; yields 12.
    static int bindAll(Statement &st, const Note &note);
    // Throws TypeError unless every read column holds a value of its kind.
    static void checkRow(const Statement &st);
};

using NoteRepository = BaseRepository<Note, NoteRowTraits>;

// The only code that issues SQL for the `note` table.
class NoteRepositoryImpl final : public NoteRepository
{
public:
    using NoteRepository::NoteRepository;

    // Where liveStatRowsNow finds the notes' counts kept since an earlier read; none: every note is counted.
    void setWritingCounts(WritingCounts *counts) { m_counts = counts; }

    // Reads the whole table like allNow() but turns only the rows that `keep` accepts into notes, in
    // stored order; `keep` sees the raw row (NoteRowTraits::Column positions). Every row is still
    // checked, so a row with NULL in a read column fails the read whether it is kept or not.
    // `make` turns a kept row into a note (the whole note unless told otherwise).
    // `expected` is how many rows `keep` accepts when that is known (room is made for them at once).
    template <typename Keep, typename Make = Note (*)(const Statement &)>
    QList<Note> allNowWhere(Keep &&keep, Make make = &NoteRowTraits::fromRow, qsizetype expected = 0)
    {
        QList<Note> out;
        out.reserve(expected);
        Statement st = m_db->prepare(m_selectSql);
        while (st.step()) {
            if (keep(st))
                out.append(make(st));
            else
                NoteRowTraits::checkRow(st);
        }
        return out;
    }

    // allNowWhere over the notes `ids` only, in the order given; an id without a note is passed over.
    template <typename Keep, typename Make = Note (*)(const Statement &)>
    QList<Note> idsNowWhere(const QList<int64_t> &ids, Keep &&keep, Make make = &NoteRowTraits::fromRow)
    {
        QList<Note> out;
        const QString sql = m_selectSql + QStringLiteral(" WHERE id = ?");
        // One read transaction for every look-up, not one each: the file is locked and unlocked once.
        m_db->readSnapshot([&] {
            for (const int64_t id : ids) {
                Statement st = m_db->prepare(sql);
                st.bind(1, id);
                if (!st.step())
                    continue;
                if (keep(st))
                    out.append(make(st));
                else
                    NoteRowTraits::checkRow(st);
            }
        });
        return out;
    }

    // How many notes are live (or in the trash, for 1), read from the index of `isRemove` and
    // `time`; 0 when the file has no such index (a file opened read-only).
    qsizetype countFromIndexNow(int isRemove);
    // The places of live notes, the most recently written first, each once.
    QStringList recentPlacesNow(int limit);

    // Hands the live notes to `each`, whole, one at a time in getByTimeDesc's order (newest `time`
    // first, equal times larger id first); only one note is held at a time.
    void forEachLiveNow(const std::function<void(const Note &)> &each);
    // The same for every note: the live ones first, then those in the trash in the same order.
    void forEachNoteNow(const std::function<void(const Note &)> &each);
    // Every note, trashed ones too, in the order of their ids: one pass over the table, nothing sorted
    // or held. `each` must not write note.db.
    void forEachByIdNow(const std::function<void(const Note &)> &each);
    // The live notes timed in [from, to), in the light form of a note list, newest first (equal times:
    // larger id first); read through the index of `isRemove` and `time`.
    QList<Note> liveCardsBetweenNow(int64_t from, int64_t to);
    // The time of the oldest live note, or nothing when there is none.
    std::optional<int64_t> oldestLiveTimeNow();
    // The note with `id`, whole, or nothing when there is none.
    std::optional<Note> getByIdNow(int64_t id);
    // `preferred` when no note has that id, else one past the largest id: a note made elsewhere in
    // the same millisecond never takes another's id.
    int64_t freeIdNow(int64_t preferred);
    // Write one column of the note `id` (no row: nothing happens).
    void setRemovedNow(int64_t id, int isRemove);
    void setCategoryNow(int64_t id, int64_t categoryId);

    // The live notes as the statistics need them, newest first (equal times: larger id first).
    // With `writing` each row carries its WritingCount and the welcome note, while it still holds its
    // first texts, is left out: it is not the user's writing. With `keepWelcome` as well, that note stays,
    // counting 0, for a view that shows which days hold notes.
    QList<NoteStatRow> liveStatRowsNow(bool writing = false, bool keepWelcome = false);
    // How many times liveStatRowsNow has read the table.
    int statReads() const { return m_statReads.load(); }

    // UTF-16 code units of valid UTF-8 text, counted without converting it.
    static int utf16Length(QByteArrayView utf8);

private:
    // Hands the notes whose ids `orderSql` selects to `each`, whole, one at a time in its order.
    void forEachInOrderNow(const QString &orderSql, const std::function<void(const Note &)> &each);

    std::atomic<int> m_statReads{0};
    WritingCounts *m_counts = nullptr;
};
