#pragma once

#include "model/Note.h"
#include "store/BaseRepository.h"
#include "store/NoteStatistics.h"

struct NoteRowTraits
{
    // Positions of the read columns in a row.
    enum Column { Id, Title, Content, CategoryId, Weather, WeatherLevel, Location, IsRemove, Time, Mood, MoodLevel };

    static QString table() { return QStringLiteral("note"); }
    static QStringList columns();     // the twelve columns of the map form
    static QStringList readColumns(); // the eleven columns a row is read from
    static Note fromRow(const Statement &st);
    // Throws TypeError unless every read column holds a value of its kind.
    static void checkRow(const Statement &st);
};

using NoteRepository = BaseRepository<Note, NoteRowTraits>;

// The only code that issues SQL for the `note` table.
class NoteRepositoryImpl final : public NoteRepository
{
public:
    using NoteRepository::NoteRepository;

    // Reads the whole table like allNowWhere() but turns only the rows that `keep` accepts into notes;
    // `keep` sees the raw row (NoteRowTraits::Column positions). Every row is still checked, so a row
    // with NULL in a read column fails the read whether it is kept or not.
    template <typename Keep> QList<Note> allNowWhere(Keep &&keep)
    {
        QList<Note> out;
        Statement st = m_db->prepare(m_selectSql);
        while (st.step()) {
            if (keep(st))
                out.append(NoteRowTraits::fromRow(st));
            else
                NoteRowTraits::checkRow(st);
        }
        return out;
    }

    // The live notes as the statistics need them, newest first (equal times: larger id first).
    QList<NoteStatRow> liveStatRowsNow();

    // UTF-16 code units of valid UTF-8 text, counted without converting it.
    static int utf16Length(QByteArrayView utf8);
};
