#include "notes/NoteListController.h"

#include "app/AppContext.h"
#include "base/DiaryLog.h"
#include "base/Errors.h"
#include "editor/NoteWeatherFill.h"
#include "notes/NoteListModel.h"
#include "notes/NoteTrash.h"
#include "store/AppDB.h"
#include "store/CategoryDao.h"
#include "store/NoteDao.h"
#include "store/NoteStatistics.h"

#include <QDebug>

namespace {

void logFailure(const char *what, const std::exception &e)
{
    qWarning().noquote() << QString::fromLatin1(what) + " error = " + errorMessage(e);
}

} // namespace

NoteListController::NoteListController(const UiContext &ui, const NoteListWrap &wrap, QObject *parent)
    : QObject(parent), m_ui(ui), m_titleInfo(wrap.titleInfo), m_initType(m_titleInfo.type),
      m_model(new NoteListModel(wrap.noteList, this))
{
    if (!wrap.noteList.isEmpty())
        m_shownId = wrap.noteList.first().id;
    m_model->setMonthHeaders(showsMonths());
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &NoteListController::notesChanged);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &NoteListController::notesChanged);
    connect(m_model, &QAbstractItemModel::modelReset, this, &NoteListController::notesChanged);
    connect(&m_ui.trash, &NoteTrash::noteMoved, this, &NoteListController::onNoteMoved);
    connect(&m_ui.trash, &NoteTrash::notePurged, this, &NoteListController::removeNote);
    connect(&m_ui.app.db().changes(), &DiaryChanges::changedElsewhere, this, &NoteListController::reloadHome);
}

void NoteListController::reloadHome()
{
    if (m_titleInfo.type != m_initType)
        return; // a search shows what was asked for until it is left
    if (m_initType == NoteTitleInfo::All)
        restoreAll();
    else if (m_initType == NoteTitleInfo::CategoryList)
        restoreCategory();
    else if (isTrash())
        reload(m_ui.app.notes().getTrash(), "reloadTrash");
}

void NoteListController::report(const char *what, const std::exception &e) const
{
    if (m_report)
        m_report(what, e);
    else
        logFailure(what, e);
}

int NoteListController::selectedIndex() const
{
    return m_model->selectedIndex();
}

int NoteListController::shownRow() const
{
    return m_shownId ? m_model->indexOfId(*m_shownId) : -1;
}

void NoteListController::setLoading(bool loading)
{
    m_loading = loading;
    Q_EMIT stateChanged();
}

// The timeline and a category's notes are headed by month; search results and the trash are plain.
bool NoteListController::showsMonths() const
{
    return m_titleInfo.type == NoteTitleInfo::All || m_titleInfo.type == NoteTitleInfo::CategoryList;
}

void NoteListController::setNotes(const QList<Note> &notes)
{
    m_loading = false;
    m_model->setMonthHeaders(showsMonths());
    m_model->setNotes(notes);
    followShownNote();
}

// After a search or reload the highlight marks the note the host shows when it is still listed;
// otherwise the first note is selected and shown, and an empty list leaves the host showing none.
void NoteListController::followShownNote()
{
    const int row = shownRow();
    if (row >= 0) {
        m_model->setSelectedIndex(row);
        Q_EMIT stateChanged();
        return;
    }
    if (m_model->rowCount() == 0) {
        m_shownId.reset();
        m_model->setSelectedIndex(0);
        Q_EMIT stateChanged();
        Q_EMIT selectionCleared();
        return;
    }
    m_shownId = m_model->noteAt(0).id;
    m_model->setSelectedIndex(0);
    Q_EMIT stateChanged();
    Q_EMIT scrollRequested(0, true);
    Q_EMIT noteSelected(0);
}

void NoteListController::actionCallback(const SearchInfo &data, NoteActionId actionIndex)
{
    qCInfo(lcDiary).noquote() << "actionCallback data  = " + data.toString() +
                                     "  actionIndex = " + QString::number(int(actionIndex));
    switch (actionIndex) {
    case NoteActionId::Add:
        insertNote(Note());
        break;
    case NoteActionId::OpenSearch:
        m_titleInfo.type = NoteTitleInfo::Search;
        Q_EMIT stateChanged();
        break;
    case NoteActionId::Search:
        if (m_initType == NoteTitleInfo::All)
            search(data);
        else
            searchCategory(data);
        break;
    case NoteActionId::CancelSearch:
        cancelSearch();
        break;
    case NoteActionId::EmptyTrash:
        cleanAll();
        break;
    case NoteActionId::AddToCategory: {
        Note note;
        note.categoryId = m_titleInfo.categoryId.value_or(-1);
        insertNote(note);
        break;
    }
    }
}

void NoteListController::insertNote(const Note &created)
{
    const Note note = m_ui.weather.prepareNewNote(created);
    m_model->insertFirst(note);
    // The card is shown at once; when the note cannot be stored it is taken back.
    const int64_t id = note.id;
    m_ui.app.notes().insert(note).onFailed(this, [this, id](const std::exception &e) {
        report("insert", e);
        removeNote(id);
        return int64_t(0);
    });
    m_shownId = id;
    m_model->setSelectedIndex(0);
    Q_EMIT stateChanged();
    Q_EMIT scrollRequested(0, true);
    Q_EMIT noteSelected(0);
    Q_EMIT noteCreated(id);
}

void NoteListController::search(const SearchInfo &info)
{
    searchWith(m_ui.app.notes().searchCards(queryOf(info, std::nullopt)), info.keywords, "search");
}

void NoteListController::searchCategory(const SearchInfo &info)
{
    searchWith(m_ui.app.notes().searchCards(queryOf(info, m_titleInfo.categoryId.value_or(-1))), info.keywords,
               "searchCategory");
}

NoteQuery NoteListController::queryOf(const SearchInfo &info, std::optional<int64_t> categoryId)
{
    NoteQuery query;
    query.keywords = info.keywords;
    query.year = info.year;
    query.month = info.month;
    query.categoryId = categoryId;
    query.filters = info.filters;
    return query;
}

// Search results come in stored order; the list shows them newest first, as its home mode does.
void NoteListController::searchWith(QFuture<QList<Note>> query, const QString &keywords, const char *what)
{
    std::move(query)
        .then([](QList<Note> notes) {
            NoteDao::sortByTimeDesc(notes);
            return notes;
        })
        .then(this,
              [this, keywords](const QList<Note> &notes) {
                  // The cards show their snippets from the first painting on.
                  setSearchKeywords(keywords.trimmed().isEmpty() ? QString() : keywords);
                  setNotes(notes);
                  readWholeTextSnippets();
                  Q_EMIT searchFound(int(notes.size()));
              })
        .onFailed(this, [what](const std::exception &e) { logFailure(what, e); });
}

const QString &NoteListController::searchKeywords() const
{
    return m_model->searchKeywords();
}

void NoteListController::setSearchKeywords(const QString &keywords)
{
    const bool changed = m_model->searchKeywords() != keywords;
    m_model->setSearchKeywords(keywords);
    if (changed)
        Q_EMIT searchKeywordsChanged(keywords);
}

// The snippets are made where the texts are read, and only for a bounded number of results: the
// rest show the start of their text.
void NoteListController::readWholeTextSnippets()
{
    const QList<int64_t> ids = m_model->wantingWholeText().mid(0, wholeTextReads);
    if (ids.isEmpty())
        return;
    const QString keywords = m_model->searchKeywords();
    m_ui.app.notes()
        .getByIds(ids)
        .then([keywords](const QList<Note> &notes) {
            QHash<int64_t, SearchSnippet::Snippet> snippets;
            for (const Note &note : notes)
                snippets.insert(note.id, SearchSnippet::make(note.content, keywords));
            return snippets;
        })
        .then(this,
              [this, keywords](const QHash<int64_t, SearchSnippet::Snippet> &snippets) {
                  m_model->setWholeTextSnippets(keywords, snippets);
              })
        .onFailed(this, [](const std::exception &e) { logFailure("snippets", e); });
}

void NoteListController::cancelSearch()
{
    qInfo().noquote() << "initType = " + QString::number(m_initType);
    if (m_initType == NoteTitleInfo::CategoryList)
        restoreCategory();
    else if (m_initType == NoteTitleInfo::All)
        restoreAll();
}

void NoteListController::restoreAll()
{
    reload(m_ui.app.notes().getCardsByTimeDesc(), "restoreAll");
}

void NoteListController::restoreCategory()
{
    reload(m_ui.app.notes().getByCategory(m_titleInfo.categoryId.value_or(-1)), "restoreCategory");
}

// The home mode's notes, read again: the list returns to that mode.
void NoteListController::reload(QFuture<QList<Note>> query, const char *what)
{
    std::move(query)
        .then(this,
              [this](const QList<Note> &notes) {
                  m_titleInfo.type = m_initType;
                  setSearchKeywords(QString());
                  setNotes(notes);
              })
        .onFailed(this, [what](const std::exception &e) { logFailure(what, e); });
}

// The list empties once every shown note is purged.
void NoteListController::cleanAll()
{
    QList<int64_t> ids;
    for (const Note &note : m_model->notes())
        ids.append(note.id);
    m_ui.app.notes().purgeAll(ids).then(this, [this] { setNotes({}); }).onFailed(this, [](const std::exception &e) {
        logFailure("cleanAll", e);
    });
}

void NoteListController::selectAfterRemoval(int row)
{
    const int count = m_model->rowCount();
    const int next = row < count ? row : count - 1;
    if (next >= 0)
        m_shownId = m_model->noteAt(next).id;
    m_model->setSelectedIndex(next);
    Q_EMIT stateChanged();
    Q_EMIT noteSelected(next);
}

void NoteListController::removeNote(int64_t id)
{
    const int at = m_model->indexOfId(id);
    if (at < 0)
        return;
    m_model->removeAt(at);
    // A note dropped after the user left it takes no choice with it: the shown note keeps the
    // highlight.
    if (m_dropping.remove(id) && m_shownId != id) {
        if (const int shown = shownRow(); shown >= 0) {
            m_model->setSelectedIndex(shown);
            Q_EMIT stateChanged();
            return;
        }
    }
    selectAfterRemoval(at);
}

void NoteListController::dropNote(const Note &note)
{
    m_dropping.insert(note.id);
    m_ui.trash.purge(note).onFailed(&m_ui.trash, [id = note.id](const std::exception &e) { logFailure("drop", e); });
}

void NoteListController::takeStoredNote(const Note &note)
{
    const int row = m_model->indexOfId(note.id);
    if (row < 0)
        return;
    if (m_model->noteAt(row).time == note.time) {
        m_model->updateNote(note);
        return;
    }
    const int placed = m_model->updateAndPlaceByTime(note);
    Q_EMIT stateChanged();
    if (m_shownId == note.id)
        Q_EMIT scrollRequested(placed, false);
}

void NoteListController::alterNote(int64_t id, const std::function<void(Note &)> &change)
{
    const int row = m_model->indexOfId(id);
    if (row < 0)
        return;
    Note note = m_model->noteAt(row);
    change(note);
    m_model->updateNote(note);
    Q_EMIT noteAltered(note);
}

void NoteListController::deleteNoteAt(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const int64_t id = m_model->noteAt(row).id;
    qCInfo(lcDiary).noquote() << "delete title = " + m_model->noteAt(row).title;
    // The card goes once the change is stored (onNoteMoved, removeNote).
    if (isTrash()) {
        m_ui.trash.purge(m_model->noteAt(row)).onFailed(this, [this](const std::exception &e) { report("delete", e); });
        return;
    }
    // The editor showing this note takes the flag at once, so that its next save keeps it.
    alterNote(id, [](Note &n) { n.isRemove = 1; });
    const Note note = m_model->noteAt(row);
    m_ui.trash.moveToTrash(note)
        .then(this, [this, note] { Q_EMIT movedToTrash(note); })
        .onFailed(this, [this, id](const std::exception &e) {
            report("delete", e);
            alterNote(id, [](Note &n) { n.isRemove = 0; });
        });
}

void NoteListController::restoreNote(const Note &note)
{
    m_ui.trash.restore(note).onFailed(this, [this](const std::exception &e) { report("restore", e); });
}

bool NoteListController::belongsHere(const Note &note) const
{
    if ((note.isRemove != 0) != isTrash())
        return false;
    if (m_initType == NoteTitleInfo::CategoryList)
        return note.categoryId == m_titleInfo.categoryId.value_or(-1);
    return true;
}

// A note that comes back takes its place by time, even in a search's results: it was listed
// there when it left (a move is undone from the list that made it).
void NoteListController::onNoteMoved(const Note &note)
{
    const bool listed = m_model->indexOfId(note.id) >= 0;
    if (!belongsHere(note)) {
        if (listed)
            removeNote(note.id);
        return;
    }
    if (listed) {
        alterNote(note.id, [&note](Note &n) { n.isRemove = note.isRemove; });
        return;
    }
    m_model->insertByTime(note);
    // An editor still showing the note (the last card of a list leaves it there) takes its new state.
    Q_EMIT noteAltered(note);
    followShownNote();
}

void NoteListController::changeCategory(int row, int64_t categoryId)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const int64_t id = m_model->noteAt(row).id;
    const int64_t before = m_model->noteAt(row).categoryId;
    // The list's note and the editor's take the new category before it is stored, so that no later
    // save of either writes the old one back.
    alterNote(id, [categoryId](Note &n) { n.categoryId = categoryId; });
    m_ui.app.notes()
        .setCategory(id, categoryId)
        .then(this, [this] { Q_EMIT stateChanged(); })
        .onFailed(this, [this, id, before, categoryId](const std::exception &e) {
            report("changeCategory", e);
            alterNote(id, [before, categoryId](Note &n) {
                if (n.categoryId == categoryId)
                    n.categoryId = before;
            });
        });
}

void NoteListController::selectNote(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    qCInfo(lcDiary).noquote() << "buildNoteItem note = " + m_model->noteAt(row).toString();
    m_shownId = m_model->noteAt(row).id;
    m_model->setSelectedIndex(row);
    Q_EMIT scrollRequested(row, false);
    Q_EMIT stateChanged();
    Q_EMIT noteSelected(row);
}

QFuture<QList<Category>> NoteListController::categories() const
{
    return m_ui.app.categories().getByTimeDesc();
}

// Every row is looked at, so that the answer does not rest on the list's order: the newest note
// before the end of that day is that day's newest, or else the newest of the nearest earlier day
// with notes.
int NoteListController::newestRowUpTo(QDate day) const
{
    if (!day.isValid())
        return -1;
    const int64_t dayEnd = NoteStatistics::dayStart(day.addDays(1));
    int best = -1;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const Note &note = m_model->noteAt(row);
        if (note.time >= dayEnd)
            continue;
        if (best < 0) {
            best = row;
            continue;
        }
        const Note &kept = m_model->noteAt(best);
        if (note.time > kept.time || (note.time == kept.time && note.id > kept.id))
            best = row;
    }
    return best;
}
