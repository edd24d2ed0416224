#include "store/NoteRepositoryImpl.h"

#include "base/Errors.h"
#include "model/WelcomeNote.h"
#include "notetext/NoteImageUtil.h"
#include "store/WritingCount.h"

#include <QHash>

#include <algorithm>

namespace {

// Mood, mood level and place repeat from note to note: the rows a thread reads share one copy of
// each such text instead of holding their own.
QString sharedText(QByteArrayView utf8)
{
    constexpr qsizetype longest = 64;
    constexpr qsizetype kept = 512;
    if (utf8.size() > longest)
        return QString::fromUtf8(utf8);
    thread_local QHash<QByteArray, QString> seen;
    const QByteArray key = QByteArray::fromRawData(utf8.data(), utf8.size());
    if (auto it = seen.constFind(key); it != seen.constEnd())
        return *it;
    if (seen.size() >= kept)
        seen.clear();
    const QString text = QString::fromUtf8(utf8);
    seen.insert(QByteArray(utf8.data(), utf8.size()), text);
    return text;
}

} // namespace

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

Note NoteRowTraits::lightFromRow(const Statement &st)
{
    bool shortened = false;
    Note note = Note::from(st.intAt(Id), st.textAt(Title), cardContent(st.textView(Content), &shortened),
                           st.intAt(CategoryId), int(st.intAt(Weather)), int(st.intAt(WeatherLevel)),
                           sharedText(st.textView(Location)), int(st.intAt(IsRemove)), st.intAt(Time),
                           sharedText(st.textView(Mood)), sharedText(st.textView(MoodLevel)));
    note.partial = shortened;
    // Converted texts keep room for one unit per byte; a list of thousands of cards gives it back.
    note.title.squeeze();
    note.content.squeeze();
    return note;
}

QString NoteRowTraits::cardContent(QByteArrayView utf8, bool *shortened)
{
    // A UTF-16 code unit takes at most three UTF-8 bytes, so these bytes hold more than
    // cardContentUnits whole units whenever the text is longer; a sequence cut at their end
    // decodes past the units kept.
    constexpr qsizetype enough = 3 * (cardContentUnits + 1);
    if (utf8.size() <= enough) {
        const QString whole = QString::fromUtf8(utf8);
        if (whole.size() <= cardContentUnits)
            return whole;
    }
    if (shortened)
        *shortened = true;
    QString out = QString::fromUtf8(utf8.first(qMin(utf8.size(), enough))).left(cardContentUnits);
    // A picture reference lies on one line and starts with "![": its match in the whole text is
    // found from the start of the line of the first "![". The kept units either hold that same
    // match or none, since a match cannot start before it.
    // A match cannot span lines, so only the lines holding a "![" are converted and tried, in order.
    qsizetype mark = utf8.indexOf(QByteArrayView("!["));
    if (mark >= 0 && NoteImageUtil::firstPictureMarkup(out).isEmpty()) {
        while (mark >= 0) {
            const qsizetype lineStart = utf8.first(mark).lastIndexOf('\n') + 1;
            qsizetype lineEnd = utf8.indexOf('\n', mark);
            if (lineEnd < 0)
                lineEnd = utf8.size();
            const QString picture =
                NoteImageUtil::firstPictureMarkup(QString::fromUtf8(utf8.sliced(lineStart, lineEnd - lineStart)));
            if (!picture.isEmpty()) {
                out += QLatin1Char('\n') + picture;
                break;
            }
            mark = utf8.indexOf(QByteArrayView("!["), lineEnd);
        }
    }
    return out;
}

int NoteRowTraits::bindAll(Statement &st, const Note &n)
{
    st.bind(1, n.id).bind(2, n.title).bind(3, n.content).bind(4, n.categoryId).bind(5, int64_t(n.weather));
    st.bind(6, int64_t(n.weatherLevel)).bind(7, n.location).bind(8, int64_t(n.isRemove)).bind(9, n.time);
    st.bind(10, n.mood).bind(11, n.moodLevel).bind(12, int64_t(n.contentType));
    return 12;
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

QList<NoteStatRow> NoteRepositoryImpl::liveStatRowsNow(bool writing, bool keepWelcome)
{
    m_statReads.fetch_add(1);
    QList<NoteStatRow> out;
    // The few mood codes and levels, each decoded once and shared between rows.
    QList<QPair<QByteArray, QString>> words;
    auto shared = [&words](QByteArrayView bytes) -> const QString & {
        auto it = std::find_if(words.cbegin(), words.cend(), [&](const auto &w) { return w.first == bytes; });
        if (it == words.cend()) {
            words.append({bytes.toByteArray(), QString::fromUtf8(bytes)});
            it = words.cend() - 1;
        }
        return it->second;
    };
    static const QByteArray welcomeTitle = WelcomeNote::title().toUtf8();
    static const QByteArray welcomeContent = WelcomeNote::content().toUtf8();
    // The counts of the notes unchanged since an earlier read are kept; only the others are counted.
    const QHash<int64_t, WritingCounts::Kept> kept =
        writing && m_counts ? m_counts->keptNow() : QHash<int64_t, WritingCounts::Kept>();
    QList<std::pair<int64_t, WritingCounts::Kept>> counted;
    Statement st = m_db->prepare(m_selectSql);
    while (st.step()) {
        NoteRowTraits::checkRow(st);
        if (st.intAt(NoteRowTraits::IsRemove) != 0)
            continue;
        const QByteArrayView title = st.textView(NoteRowTraits::Title);
        const QByteArrayView content = st.textView(NoteRowTraits::Content);
        NoteStatRow row{st.intAt(NoteRowTraits::Id),
                        st.intAt(NoteRowTraits::Time),
                        utf16Length(content),
                        utf16Length(title),
                        shared(st.textView(NoteRowTraits::Mood)),
                        shared(st.textView(NoteRowTraits::MoodLevel))};
        if (writing) {
            // Only a row of the welcome note's byte lengths is worth decoding to compare.
            if (title.size() == welcomeTitle.size() && content.size() == welcomeContent.size() &&
                WelcomeNote::isUnchanged(QString::fromUtf8(title), QString::fromUtf8(content))) {
                if (keepWelcome)
                    out.append(row);
                continue;
            }
            const int64_t bytes = title.size() + content.size();
            const auto known = kept.constFind(row.id);
            if (known != kept.constEnd() && known->bytes == bytes) {
                row.written = known->written;
            } else {
                row.written = WritingCount::countUtf8(title) + WritingCount::countUtf8(content);
                counted.append({row.id, WritingCounts::Kept{bytes, row.written}});
            }
        }
        out.append(row);
    }
    if (m_counts)
        m_counts->keepNow(counted);
    std::sort(out.begin(), out.end(), [](const NoteStatRow &a, const NoteStatRow &b) {
        return a.time != b.time ? a.time > b.time : a.id > b.id;
    });
    return out;
}

std::optional<Note> NoteRepositoryImpl::getByIdNow(int64_t id)
{
    Statement st = m_db->prepare(m_selectSql + QStringLiteral(" WHERE id = ?"));
    st.bind(1, id);
    if (!st.step())
        return std::nullopt;
    return NoteRowTraits::fromRow(st);
}

int64_t NoteRepositoryImpl::freeIdNow(int64_t preferred)
{
    Statement taken = m_db->prepare(QStringLiteral("SELECT 1 FROM `note` WHERE id = ?"));
    taken.bind(1, preferred);
    if (!taken.step())
        return preferred;
    Statement largest = m_db->prepare(QStringLiteral("SELECT max(id) FROM `note`"));
    largest.step();
    return largest.intAt(0) + 1;
}

void NoteRepositoryImpl::setRemovedNow(int64_t id, int isRemove)
{
    Statement st = m_db->prepare(QStringLiteral("UPDATE OR FAIL `note` SET `isRemove` = ? WHERE id = ?"));
    st.bind(1, int64_t(isRemove)).bind(2, id).exec();
}

void NoteRepositoryImpl::setCategoryNow(int64_t id, int64_t categoryId)
{
    Statement st = m_db->prepare(QStringLiteral("UPDATE OR FAIL `note` SET `categoryId` = ? WHERE id = ?"));
    st.bind(1, categoryId).bind(2, id).exec();
}

void NoteRepositoryImpl::forEachLiveNow(const std::function<void(const Note &)> &each)
{
    forEachInOrderNow(QStringLiteral("SELECT id FROM `note` WHERE `isRemove` = 0 ORDER BY `time` DESC, id DESC"), each);
}

void NoteRepositoryImpl::forEachNoteNow(const std::function<void(const Note &)> &each)
{
    forEachInOrderNow(QStringLiteral("SELECT id FROM `note` ORDER BY `isRemove` <> 0, `time` DESC, id DESC"), each);
}

void NoteRepositoryImpl::forEachByIdNow(const std::function<void(const Note &)> &each)
{
    Statement st = m_db->prepare(m_selectSql + QStringLiteral(" ORDER BY id"));
    while (st.step())
        each(NoteRowTraits::fromRow(st));
}

void NoteRepositoryImpl::forEachInOrderNow(const QString &orderSql, const std::function<void(const Note &)> &each)
{
    // The order comes from the ids alone: sorting whole rows would hold every text in the sorter.
    QList<int64_t> ids;
    Statement order = m_db->prepare(orderSql);
    while (order.step())
        ids.append(order.intAt(0));
    for (const int64_t id : std::as_const(ids)) {
        if (const std::optional<Note> note = getByIdNow(id))
            each(*note);
    }
}

QStringList NoteRepositoryImpl::recentPlacesNow(int limit)
{
    Statement st =
        m_db->prepare(QStringLiteral("SELECT `location` FROM `note` WHERE `isRemove` = 0 AND trim(`location`) <> '' "
                                     "GROUP BY trim(`location`) ORDER BY max(`time`) DESC LIMIT ?"));
    st.bind(1, int64_t(limit));
    QStringList places;
    while (st.step())
        places << st.textAt(0).trimmed();
    return places;
}

QList<Note> NoteRepositoryImpl::liveCardsBetweenNow(int64_t from, int64_t to)
{
    Statement st = m_db->prepare(m_selectSql + QStringLiteral(" WHERE `isRemove` = 0 AND `time` >= ? AND `time` < ? "
                                                              "ORDER BY `time` DESC, `id` DESC"));
    st.bind(1, from).bind(2, to);
    QList<Note> out;
    while (st.step()) {
        NoteRowTraits::checkRow(st);
        out.append(NoteRowTraits::lightFromRow(st));
    }
    return out;
}

std::optional<int64_t> NoteRepositoryImpl::oldestLiveTimeNow()
{
    Statement st = m_db->prepare(QStringLiteral("SELECT min(`time`) FROM `note` WHERE `isRemove` = 0"));
    if (!st.step() || st.isNull(0))
        return std::nullopt;
    return st.intAt(0);
}

qsizetype NoteRepositoryImpl::countFromIndexNow(int isRemove)
{
    try {
        Statement st = m_db->prepare(
            QStringLiteral("SELECT count(*) FROM `note` INDEXED BY `note_isRemove_time` WHERE `isRemove` = ?"));
        st.bind(1, int64_t(isRemove));
        return st.step() ? qsizetype(st.intAt(0)) : 0;
    } catch (const OrvalenError &) {
        return 0;
    }
}
