#include "store/NoteRepositoryImpl.h"

#include <algorithm>

QStringList NoteRowTraits::columns()
{
    return {"id",       "title",    "content", "categoryId", "weather",   "weatherLevel",
            "location", "isRemove", "time",    "mood",       "moodLevel", "contentType"};
}

QStringList NoteRowTraits::readColumns()
{
    return {"id",       "title",    "content", "categoryId", "weather",  "weatherLevel",
            "location", "isRemove", "time",    "mood",       "moodLevel"};
}

Note NoteRowTraits::fromRow(const Statement &st)
{
    return Note::from(st.intAt(Id), st.textAt(Title), st.textAt(Content), st.intAt(CategoryId), int(st.intAt(Weather)),
                      int(st.intAt(WeatherLevel)), st.textAt(Location), int(st.intAt(IsRemove)), st.intAt(Time),
                      st.textAt(Mood), st.textAt(MoodLevel));
}

void NoteRowTraits::checkRow(const Statement &st)
{
    for (int c : {Id, CategoryId, Weather, WeatherLevel, IsRemove, Time})
        st.intAt(c);
    for (int c : {Title, Content, Location, Mood, MoodLevel})
        st.textView(c);
}

int NoteRepositoryImpl::utf16Length(QByteArrayView utf8)
{
    // Every byte that does not continue a sequence starts a code point; a four-byte sequence
    // (lead byte 0xF0 and above) is a surrogate pair.
    int units = 0;
    for (const char ch : utf8) {
        const auto b = static_cast<unsigned char>(ch);
        units += (b & 0xC0) != 0x80;
        units += b >= 0xF0;
    }
    return units;
}

QList<NoteStatRow> NoteRepositoryImpl::liveStatRowsNow()
{
    QList<NoteStatRow> out;
    QList<QPair<QByteArray, QString>> moods; // the few mood codes, shared between rows
    Statement st = m_db->prepare(m_selectSql);
    while (st.step()) {
        NoteRowTraits::checkRow(st);
        if (st.intAt(NoteRowTraits::IsRemove) != 0)
            continue;
        const QByteArrayView moodBytes = st.textView(NoteRowTraits::Mood);
        auto it = std::find_if(moods.cbegin(), moods.cend(), [&](const auto &m) { return m.first == moodBytes; });
        if (it == moods.cend()) {
            moods.append({moodBytes.toByteArray(), QString::fromUtf8(moodBytes)});
            it = moods.cend() - 1;
        }
        out.append({st.intAt(NoteRowTraits::Id), st.intAt(NoteRowTraits::Time),
                    utf16Length(st.textView(NoteRowTraits::Content)), utf16Length(st.textView(NoteRowTraits::Title)),
                    it->second});
    }
    std::sort(out.begin(), out.end(), [](const NoteStatRow &a, const NoteStatRow &b) {
        return a.time != b.time ? a.time > b.time : a.id > b.id;
    });
    return out;
}
