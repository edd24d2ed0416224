/*
 * A flat list model over notes, one row per note, exposing the note, its id, its selection, a
 * month header and a search snippet through roles. It keeps one selected row, m_selected, which
 * insertByTime and updateAndPlaceByTime shift with the notes, while insertFirst and removeAt leave
 * it to their callers. Month keys are cached per id together with the time they were made from.
 * While keywords are set, snippets are made lazily and cached per id. Partial notes whose hit the
 * held start cannot show are listed by wantingWholeText so that whole-text snippets can be
 * supplied later.
 */
#include "notes/NoteListModel.h"

#include "base/DateUtil.h"
#include "store/NoteDao.h"
#include "store/NoteRepositoryImpl.h"

#include <QDateTime>

NoteListModel::NoteListModel(QList<Note> notes, QObject *parent) : QAbstractListModel(parent), m_notes(std::move(notes))
{
}

int NoteListModel::rowCount(const QModelIndex &parent) const
{
    // Child indexes have no rows, as a flat list requires.
    return parent.isValid() ? 0 : int(m_notes.size());
}

QVariant NoteListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Note &note = noteAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return note.title;
    case NoteRole:
        return QVariant::fromValue(note);
    case IdRole:
        return QVariant::fromValue<qint64>(note.id);
    case SelectedRole:
        // Only the row equal to m_selected reports true; -1 marks none.
        return index.row() == m_selected;
    case MonthHeaderRole:
        return monthHeader(index.row());
    case SnippetRole:
        // Without keywords the role is empty, so views show plain text.
        return m_keywords.isEmpty() ? QVariant() : QVariant::fromValue(snippet(note));
    default:
        return {};
    }
}

// A linear scan that returns the first matching id, or -1.
int NoteListModel::indexOfId(int64_t id) const
{
    const QList<Note> &list = notes();
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).id == id)
            return i;
    }
    return -1;
}

void NoteListModel::setNotes(const QList<Note> &notes)
{
    beginResetModel();
    m_notes = notes;
    // m_months is kept, because monthKey rechecks the cached time before reusing an entry.
    m_snippets.clear();
    endResetModel();
}

void NoteListModel::insertFirst(const Note &note)
{
    // m_selected is not shifted here; insertNote sets it to 0 right after.
    beginInsertRows({}, 0, 0);
    m_notes.prepend(note);
    endInsertRows();
}

int NoteListModel::insertByTime(const Note &note)
{
    const int row = int(NoteDao::placeByTime(m_notes, note));
    beginInsertRows({}, row, row);
    m_notes.insert(row, note);
    // An insert at or above the selected row pushes the selected note down, so the highlight stays
    // on it. With m_selected at -1, nothing changes.
    if (row <= m_selected)
        ++m_selected;
    endInsertRows();
    return row;
}

void NoteListModel::removeAt(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    beginRemoveRows({}, row, row);
    m_notes.removeAt(row);
    endRemoveRows();
}

bool NoteListModel::updateNote(const Note &note)
{
    const int row = indexOfId(note.id);
    if (row < 0)
        return false;
    m_notes[row] = note;
    // The cached snippet is dropped because the content may have changed.
    m_snippets.remove(note.id);
    emitRow(row);
    return true;
}

int NoteListModel::updateAndPlaceByTime(const Note &note)
{
    const int from = indexOfId(note.id);
    if (from < 0)
        return -1;
    // The note may also change the month headers of the rows it leaves and joins: the views lay
    // the whole list out again.
    Q_EMIT layoutAboutToBeChanged();
    m_snippets.remove(note.id);
    m_notes.removeAt(from);
    // The place is found in the list without the note, so `to` is its index in the final list.
    const int to = int(NoteDao::placeByTime(m_notes, note));
    m_notes.insert(to, note);
    // Maps each old row to its new row. For from 1 and to 3, row 1 becomes 3, rows 2 and 3 become
    // 1 and 2, and rows 0 and 4 stay. For from 3 and to 1, rows 1 and 2 become 2 and 3.
    const auto moved = [from, to](int row) {
        if (row == from)
            return to;
        if (from < to && row > from && row <= to)
            return row - 1;
        if (to < from && row >= to && row < from)
            return row + 1;
        return row;
    };
    if (m_selected >= 0 && m_selected < rowCount())
        m_selected = moved(m_selected);
    const QModelIndexList persistent = persistentIndexList();
    for (const QModelIndex &kept : persistent)
        changePersistentIndex(kept, index(moved(kept.row())));
    Q_EMIT layoutChanged();
    return to;
}

void NoteListModel::setMonthHeaders(bool shown)
{
    if (shown == m_monthHeaders)
        return;
    Q_EMIT layoutAboutToBeChanged();
    m_monthHeaders = shown;
    Q_EMIT layoutChanged();
}

QString NoteListModel::monthTitle(int64_t time)
{
    return DateUtil::format(time, QStringLiteral("yyyy年M月"));
}

int NoteListModel::monthKey(const Note &note) const
{
    const auto known = m_months.constFind(note.id);
    // A cache hit counts only when the time matches, so an edited time recomputes the key.
    if (known != m_months.constEnd() && known->first == note.time)
        return known->second;
    const QDate day = QDateTime::fromMSecsSinceEpoch(note.time).date();
    // Months count on without a break: December of year Y gives 12Y+11 and the next January gives
    // 12Y+12.
    const int key = day.year() * 12 + day.month() - 1;
    m_months.insert(note.id, {note.time, key});
    return key;
}

QString NoteListModel::monthHeader(int row) const
{
    if (!m_monthHeaders)
        return {};
    const Note &note = noteAt(row);
    // Row 0 always gets a header; a later row gets one only when its month differs from the row
    // above.
    if (row > 0 && monthKey(noteAt(row - 1)) == monthKey(note))
        return {};
    return monthTitle(note.time);
}

void NoteListModel::setSelectedIndex(int row)
{
    if (row == m_selected)
        return;
    const int old = m_selected;
    m_selected = row;
    // Both rows repaint; emitRow skips out-of-range rows such as -1.
    emitRow(old);
    emitRow(row);
}

void NoteListModel::emitRow(int row)
{
    if (row >= 0 && row < rowCount())
        Q_EMIT dataChanged(index(row), index(row));
}

void NoteListModel::setSearchKeywords(const QString &keywords)
{
    if (keywords == m_keywords)
        return;
    m_keywords = keywords;
    m_snippets.clear();
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0), index(rowCount() - 1), {SnippetRole});
}

namespace {

// The start of the text a light row holds (it may add a picture's line after it).
QStringView heldStart(const Note &note)
{
    return QStringView(note.content).left(NoteRowTraits::cardContentUnits);
}

} // namespace

SearchSnippet::Snippet NoteListModel::snippet(const Note &note) const
{
    const auto known = m_snippets.constFind(note.id);
    if (known != m_snippets.constEnd())
        return *known;
    // A partial note holds only the start of its text, so its snippet comes from that start.
    const SearchSnippet::Snippet made = note.partial ? SearchSnippet::make(heldStart(note), m_keywords, true)
                                                     : SearchSnippet::make(note.content, m_keywords);
    m_snippets.insert(note.id, made);
    return made;
}

QList<int64_t> NoteListModel::wantingWholeText() const
{
    QList<int64_t> ids;
    if (m_keywords.isEmpty())
        return ids;
    // Room for the text after the first hit, as the snippet shows it.
    constexpr int room = 2 * SearchSnippet::characters;
    for (const Note &note : m_notes) {
        if (!note.partial)
            continue;
        const QList<SearchSnippet::Hit> hits = SearchSnippet::find(heldStart(note), m_keywords);
        // With held length L and room R, a note is listed when it has no hit in its start or its
        // first hit ends after L−R.
        if (hits.isEmpty() || hits.first().start + hits.first().length > NoteRowTraits::cardContentUnits - room)
            ids.append(note.id);
    }
    return ids;
}

void NoteListModel::setWholeTextSnippets(const QString &keywords,
                                         const QHash<int64_t, SearchSnippet::Snippet> &snippets)
{
    // The read is asynchronous; results for keywords that are no longer current are dropped.
    if (keywords != m_keywords)
        return;
    for (auto it = snippets.cbegin(); it != snippets.cend(); ++it) {
        const int row = indexOfId(it.key());
        if (row < 0)
            continue;
        m_snippets.insert(it.key(), it.value());
        Q_EMIT dataChanged(index(row), index(row), {SnippetRole});
    }
}
