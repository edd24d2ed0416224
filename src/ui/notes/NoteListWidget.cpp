#include "notes/NoteListWidget.h"

#include "app/AppContext.h"
#include "base/DiaryLog.h"
#include "base/Errors.h"
#include "controls/ConfirmDialogUtil.h"
#include "controls/SaveFailureUtil.h"
#include "controls/SnakeUtil.h"
#include "editor/NoteWeatherFill.h"
#include "image/AppImage.h"
#include "notes/CalendarMonthView.h"
#include "notes/CalendarWidget.h"
#include "notes/NoteCardDelegate.h"
#include "notes/NoteListModel.h"
#include "notes/NoteMenuUtil.h"
#include "notes/NoteTitleRoute.h"
#include "notes/NoteTrash.h"
#include "store/CategoryDao.h"
#include "store/NoteDao.h"
#include "store/NoteStatistics.h"
#include "theme/Theme.h"

#include <QDateTime>
#include <QDebug>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

void logFailure(const char *what, const std::exception &e)
{
    qWarning().noquote() << QString::fromLatin1(what) + " error = " + errorMessage(e);
}

} // namespace

NoteListWidget::NoteListWidget(const UiContext &ui, const NoteListWrap &wrap, std::function<void()> onBack,
                               QWidget *parent)
    : QWidget(parent), m_ui(ui), m_titleInfo(wrap.titleInfo), m_initType(m_titleInfo.type)
{
    if (!wrap.noteList.isEmpty())
        m_shownId = wrap.noteList.first().id;
    setFixedWidth(NoteCardDelegate::listWidth);
    setObjectName(QStringLiteral("NoteListWidget"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(Theme::qss(QStringLiteral("#NoteListWidget { background: @pageBackground; }")));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 28, 0, 0);
    column->setSpacing(18);

    m_title = new NoteTitleRoute([this](const SearchInfo &data, NoteActionId code) { actionCallback(data, code); },
                                 std::move(onBack), this);
    auto *titleBox = new QVBoxLayout;
    titleBox->setContentsMargins(NoteCardDelegate::sideMargin + 4, 0, NoteCardDelegate::sideMargin, 0);
    titleBox->addWidget(m_title);
    column->addLayout(titleBox);

    m_model = new NoteListModel(wrap.noteList, this);
    m_delegate = new NoteCardDelegate(this);
    m_view = new QListView(this);
    m_view->setModel(m_model);
    m_view->setItemDelegate(m_delegate);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->verticalScrollBar()->setSingleStep(24);
    m_view->setLayoutMode(QListView::Batched);
    m_view->setBatchSize(200);
    m_view->setMouseTracking(true);
    m_view->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_view->setStyleSheet(Theme::qss(
        QStringLiteral("QListView { background: @pageBackground; border: none; outline: none; padding-bottom: 20px; }"
                       "QScrollBar:vertical { background: transparent; width: 8px; margin: 2px; }"
                       "QScrollBar::handle:vertical { background: @divider; border-radius: 2px; min-height: 40px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")));
    m_view->viewport()->installEventFilter(this);
    m_view->installEventFilter(this);

    m_empty = new QLabel(QStringLiteral("没有找到日记"), this);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setStyleSheet(
        QStringLiteral("color: %1; font-size: 15px;").arg(Theme::css(Theme::palette().secondaryText)));

    m_stack = new QStackedLayout;
    m_stack->addWidget(m_view);
    m_stack->addWidget(m_empty);
    column->addLayout(m_stack, 1);

    connect(&AppImage::instance(), &AppImage::imageLoaded, m_view->viewport(), qOverload<>(&QWidget::update));
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &NoteListWidget::notesChanged);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &NoteListWidget::notesChanged);
    connect(m_model, &QAbstractItemModel::modelReset, this, &NoteListWidget::notesChanged);
    connect(&m_ui.trash, &NoteTrash::noteMoved, this, &NoteListWidget::onNoteMoved);
    connect(&m_ui.trash, &NoteTrash::notePurged, this, &NoteListWidget::removeNote);

    // Keys: add and search wherever the page has the focus; Escape leaves the search.
    auto *add = new QShortcut(QKeySequence::New, this);
    add->setContext(Qt::WindowShortcut);
    connect(add, &QShortcut::activated, this, [this] {
        const int type = m_titleInfo.type;
        if (type == NoteTitleInfo::All || type == NoteTitleInfo::CategoryList)
            actionCallback(SearchInfo{}, type == NoteTitleInfo::All ? NoteActionId::Add : NoteActionId::AddToCategory);
    });
    auto *find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WindowShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        const int type = m_titleInfo.type;
        if (type == NoteTitleInfo::All || type == NoteTitleInfo::CategoryList)
            actionCallback(SearchInfo{}, NoteActionId::OpenSearch);
    });
    m_escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(m_escape, &QShortcut::activated, this, [this] {
        if (m_titleInfo.type == NoteTitleInfo::Search)
            actionCallback(SearchInfo{}, NoteActionId::CancelSearch);
    });

    redraw();
}

int NoteListWidget::selectedIndex() const
{
    return m_model->selectedIndex();
}

QMenu *NoteListWidget::openMenu() const
{
    return m_menu;
}

void NoteListWidget::redraw()
{
    m_title->setTitleInfo(m_titleInfo);
    m_stack->setCurrentWidget(m_model->rowCount() == 0 && !m_loading ? static_cast<QWidget *>(m_empty) : m_view);
    m_view->viewport()->update();
}

void NoteListWidget::setLoading(bool loading)
{
    m_loading = loading;
    redraw();
}

void NoteListWidget::setNotes(const QList<Note> &notes)
{
    m_loading = false;
    m_model->setNotes(notes);
    followShownNote();
}

int NoteListWidget::shownRow() const
{
    return m_shownId ? m_model->indexOfId(*m_shownId) : -1;
}

// After a search or reload the highlight marks the note the host shows when it is still listed;
// otherwise the first note is selected and shown, and an empty list leaves the host showing none.
void NoteListWidget::followShownNote()
{
    const int row = shownRow();
    if (row >= 0) {
        m_model->setSelectedIndex(row);
        redraw();
        return;
    }
    if (m_model->rowCount() == 0) {
        m_shownId.reset();
        m_model->setSelectedIndex(0);
        redraw();
        Q_EMIT selectionCleared();
        return;
    }
    m_shownId = m_model->noteAt(0).id;
    m_model->setSelectedIndex(0);
    redraw();
    m_view->scrollToTop();
    Q_EMIT onNoteSelected(0);
}

void NoteListWidget::actionCallback(const SearchInfo &data, NoteActionId actionIndex)
{
    qCInfo(lcDiary).noquote() << "actionCallback data  = " + data.toString() +
                                     "  actionIndex = " + QString::number(int(actionIndex));
    switch (actionIndex) {
    case NoteActionId::Add:
        insertNote(Note());
        break;
    case NoteActionId::OpenSearch:
        m_titleInfo.type = NoteTitleInfo::Search;
        redraw();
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

void NoteListWidget::insertNote(const Note &created)
{
    const Note note = m_ui.weather.prepareNewNote(created);
    m_model->insertFirst(note);
    // The card is shown at once; when the note cannot be stored it is taken back.
    const int64_t id = note.id;
    m_ui.app.notes().insert(note).onFailed(this, [this, id](const std::exception &e) {
        SaveFailureUtil::report(this, "insert", e);
        removeNote(id);
        return int64_t(0);
    });
    m_shownId = id;
    m_model->setSelectedIndex(0);
    redraw();
    m_view->scrollToTop();
    Q_EMIT onNoteSelected(0);
}

void NoteListWidget::search(const SearchInfo &info)
{
    searchWith(m_ui.app.notes().searchCards(info.keywords, info.year, info.month), "search");
}

void NoteListWidget::searchCategory(const SearchInfo &info)
{
    searchWith(
        m_ui.app.notes().searchCategoryCards(m_titleInfo.categoryId.value_or(-1), info.keywords, info.year, info.month),
        "searchCategory");
}

// Search results come in stored order; the list shows them newest first, as its home mode does.
void NoteListWidget::searchWith(QFuture<QList<Note>> query, const char *what)
{
    std::move(query)
        .then([](QList<Note> notes) {
            NoteDao::sortByTimeDesc(notes);
            return notes;
        })
        .then(this, [this](const QList<Note> &notes) { setNotes(notes); })
        .onFailed(this, [what](const std::exception &e) { logFailure(what, e); });
}

void NoteListWidget::cancelSearch()
{
    qInfo().noquote() << "initType = " + QString::number(m_initType);
    if (m_initType == NoteTitleInfo::CategoryList)
        restoreCategory();
    else if (m_initType == NoteTitleInfo::All)
        restoreAll();
}

void NoteListWidget::restoreAll()
{
    m_ui.app.notes()
        .getCardsByTimeDesc()
        .then(this,
              [this](const QList<Note> &notes) {
                  m_titleInfo.type = m_initType;
                  setNotes(notes);
              })
        .onFailed(this, [](const std::exception &e) { logFailure("restoreAll", e); });
}

void NoteListWidget::restoreCategory()
{
    m_ui.app.notes()
        .getByCategory(m_titleInfo.categoryId.value_or(-1))
        .then(this,
              [this](const QList<Note> &notes) {
                  m_titleInfo.type = m_initType;
                  setNotes(notes);
              })
        .onFailed(this, [](const std::exception &e) { logFailure("restoreCategory", e); });
}

// The list empties once every shown note is purged.
void NoteListWidget::cleanAll()
{
    QList<int64_t> ids;
    for (const Note &note : m_model->notes())
        ids.append(note.id);
    m_ui.app.notes().purgeAll(ids).then(this, [this] { setNotes({}); }).onFailed(this, [](const std::exception &e) {
        logFailure("cleanAll", e);
    });
}

void NoteListWidget::selectAfterRemoval(int row)
{
    const int count = m_model->rowCount();
    const int next = row < count ? row : count - 1;
    if (next >= 0)
        m_shownId = m_model->noteAt(next).id;
    m_model->setSelectedIndex(next);
    redraw();
    Q_EMIT onNoteSelected(next);
}

void NoteListWidget::removeNote(int64_t id)
{
    const int at = m_model->indexOfId(id);
    if (at < 0)
        return;
    m_model->removeAt(at);
    selectAfterRemoval(at);
}

void NoteListWidget::alterNote(int64_t id, const std::function<void(Note &)> &change)
{
    const int row = m_model->indexOfId(id);
    if (row < 0)
        return;
    Note note = m_model->noteAt(row);
    change(note);
    m_model->updateNote(note);
    Q_EMIT noteAltered(note);
}

void NoteListWidget::requestDelete(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    if (m_initType != NoteTitleInfo::Trash) {
        deleteNoteAt(row);
        return;
    }
    const Note &note = m_model->noteAt(row);
    const int64_t id = note.id;
    ConfirmDialogUtil::showConfirmDialog(
        this, QStringLiteral("删除"),
        QStringLiteral("删除「%1」后无法恢复，确定删除吗？").arg(NoteCardDelegate::titleText(note)),
        [this, id](bool confirmed) {
            if (confirmed)
                deleteNoteAt(m_model->indexOfId(id));
        });
}

void NoteListWidget::deleteNoteAt(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const int64_t id = m_model->noteAt(row).id;
    qCInfo(lcDiary).noquote() << "delete title = " + m_model->noteAt(row).title;
    // The card goes once the change is stored (onNoteMoved, removeNote).
    if (m_initType == NoteTitleInfo::Trash) {
        m_ui.trash.purge(m_model->noteAt(row)).onFailed(this, [this](const std::exception &e) {
            SaveFailureUtil::report(this, "delete", e);
        });
        return;
    }
    // The editor showing this note takes the flag at once, so that its next save keeps it.
    alterNote(id, [](Note &n) { n.isRemove = 1; });
    const Note note = m_model->noteAt(row);
    m_ui.trash.moveToTrash(note)
        .then(this, [this, note] { offerUndo(note); })
        .onFailed(this, [this, id](const std::exception &e) {
            SaveFailureUtil::report(this, "delete", e);
            alterNote(id, [](Note &n) { n.isRemove = 0; });
        });
}

// "撤销" works from any page while the bar shows: the note is stored back first, and this list,
// when still open, then shows it again.
void NoteListWidget::offerUndo(const Note &note)
{
    QPointer<NoteListWidget> self(this);
    QPointer<QWidget> window(this->window());
    // The trash outlives the window, so the undo works after this list has gone.
    NoteTrash *trash = &m_ui.trash;
    SnakeUtil::show(this, QStringLiteral("已移到回收站"), QStringLiteral("撤销"), [self, window, note, trash] {
        trash->restore(note)
            .then(trash,
                  [self, id = note.id] {
                      if (self)
                          self->selectNote(self->m_model->indexOfId(id));
                  })
            .onFailed(trash, [window](const std::exception &e) { SaveFailureUtil::report(window, "restore", e); });
    });
}

void NoteListWidget::restoreNote(const Note &note)
{
    m_ui.trash.restore(note).onFailed(this,
                                      [this](const std::exception &e) { SaveFailureUtil::report(this, "restore", e); });
}

bool NoteListWidget::belongsHere(const Note &note) const
{
    if ((note.isRemove != 0) != (m_initType == NoteTitleInfo::Trash))
        return false;
    if (m_initType == NoteTitleInfo::CategoryList)
        return note.categoryId == m_titleInfo.categoryId.value_or(-1);
    return true;
}

// A note that comes back takes its place by time, even in a search's results: it was listed
// there when it left (a move is undone from the list that made it).
void NoteListWidget::onNoteMoved(const Note &note)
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

void NoteListWidget::changeCategory(int row, int64_t categoryId)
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
        .then(this, [this] { redraw(); })
        .onFailed(this, [this, id, before, categoryId](const std::exception &e) {
            SaveFailureUtil::report(this, "changeCategory", e);
            alterNote(id, [before, categoryId](Note &n) {
                if (n.categoryId == categoryId)
                    n.categoryId = before;
            });
        });
}

void NoteListWidget::selectNote(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    qCInfo(lcDiary).noquote() << "buildNoteItem note = " + m_model->noteAt(row).toString();
    m_shownId = m_model->noteAt(row).id;
    m_model->setSelectedIndex(row);
    scrollToRow(row, false);
    redraw();
    Q_EMIT onNoteSelected(row);
}

// A long list is laid out in batches, and a card whose batch has not come yet has no place to
// scroll to (QListView::scrollTo then does nothing): the scroll waits for it, a turn of the event
// loop at a time. A later choice replaces a waiting one. The view scrolls by pixel.
void NoteListWidget::scrollToRow(int row, bool atTop, int turnsLeft)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const int ticket = ++m_scrollTicket;
    const QRect card = m_view->visualRect(m_model->index(row));
    if (!card.isValid()) {
        if (turnsLeft > 0)
            QTimer::singleShot(0, this, [this, row, atTop, turnsLeft, ticket] {
                if (ticket == m_scrollTicket)
                    scrollToRow(row, atTop, turnsLeft - 1);
            });
        return;
    }
    const QRect area = m_view->viewport()->rect();
    QScrollBar *bar = m_view->verticalScrollBar();
    if (atTop || card.top() < area.top())
        bar->setValue(bar->value() + card.top() - area.top());
    else if (card.bottom() > area.bottom())
        bar->setValue(bar->value() + qMin(card.bottom() - area.bottom(), card.top() - area.top()));
}

void NoteListWidget::onCardPressed(int row, QMouseEvent *event)
{
    // Every press reads the categories, so that "修改分类" offers the current ones.
    m_categories = m_ui.app.categories().getByTimeDesc();
    if (event->button() == Qt::LeftButton) {
        selectNote(row);
        return;
    }
    const int64_t id = m_model->noteAt(row).id;
    const QPoint at = event->globalPosition().toPoint();
    using Choice = NoteMenuUtil::Choice;
    const bool inTrash = m_initType == NoteTitleInfo::Trash;
    m_menu = NoteMenuUtil::showNoteOperationMenu(this, event, inTrash, [this, id, at](Choice choice) {
        const int current = m_model->indexOfId(id);
        if (current < 0)
            return;
        switch (choice) {
        case Choice::Delete:
            requestDelete(current);
            break;
        case Choice::Restore:
            restoreNote(m_model->noteAt(current));
            break;
        case Choice::ChangeCategory:
            // The operation menu goes away before the category menu takes its place.
            if (m_menu)
                m_menu->close();
            m_categories
                .then(this,
                      [this, id, at](const QList<Category> &categories) {
                          m_menu =
                              NoteMenuUtil::showCategoryListMenu(this, at, categories, [this, id](int64_t categoryId) {
                                  changeCategory(m_model->indexOfId(id), categoryId);
                              });
                      })
                .onFailed(this, [](const std::exception &e) { logFailure("categories", e); });
            break;
        }
    });
}

bool NoteListWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex index = m_view->indexAt(mouse->position().toPoint());
        if (index.isValid()) {
            const QRect card = NoteCardDelegate::cardRect(m_view->visualRect(index), index.row());
            if (card.contains(mouse->position().toPoint())) {
                m_view->setFocus(Qt::MouseFocusReason);
                onCardPressed(index.row(), mouse);
            }
        }
        return true;
    }
    if (watched == m_view->viewport() &&
        (event->type() == QEvent::MouseButtonDblClick || event->type() == QEvent::MouseButtonRelease))
        return true;
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const int count = m_model->rowCount();
        const int current = selectedIndex();
        switch (key->key()) {
        case Qt::Key_Up:
            selectNote(qBound(0, current - 1, count - 1));
            return true;
        case Qt::Key_Down:
            selectNote(current < 0 || current >= count ? 0 : qMin(current + 1, count - 1));
            return true;
        case Qt::Key_Home:
            selectNote(0);
            return true;
        case Qt::Key_End:
            selectNote(count - 1);
            return true;
        case Qt::Key_Delete:
            requestDelete(shownRow());
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

CalendarWidget *NoteListWidget::openCalendar(QWidget *anchor)
{
    const int shown = shownRow();
    const QDate day = shown >= 0 ? QDateTime::fromMSecsSinceEpoch(m_model->noteAt(shown).time).date() : QDate();
    auto *calendar = new CalendarWidget(m_ui, day, this);
    connect(calendar, &CalendarWidget::daySelected, this, &NoteListWidget::jumpToDay);
    calendar->adjustSize();
    // Under the anchor, right-aligned with it, but never left of the list's cards.
    const QPoint cards = mapToGlobal(QPoint(NoteCardDelegate::sideMargin, 80));
    QPoint at = anchor ? anchor->mapToGlobal(QPoint(anchor->width() - calendar->width(), anchor->height() + 6)) : cards;
    at.setX(qMax(at.x(), cards.x()));
    if (const QScreen *screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        at.setX(qBound(area.left(), at.x(), qMax(area.left(), area.right() - calendar->width())));
        at.setY(qBound(area.top(), at.y(), qMax(area.top(), area.bottom() - calendar->height())));
    }
    calendar->move(at);
    calendar->show();
    calendar->monthView()->setFocus();
    return calendar;
}

QDate NoteListWidget::jumpToDay(QDate day)
{
    if (!day.isValid())
        return {};
    // The list need not be in time order (a changed date does not move a card), so every row is
    // looked at: the newest note before the end of that day is that day's newest, or else the
    // newest of the nearest earlier day with notes.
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
    if (best < 0) {
        SnakeUtil::show(this, QStringLiteral("这一天及以前都没有日记"));
        return {};
    }
    const QDate reached = QDateTime::fromMSecsSinceEpoch(m_model->noteAt(best).time).date();
    if (reached != day)
        SnakeUtil::show(this,
                        QStringLiteral("这一天没有日记，已跳到 ") + reached.toString(QStringLiteral("yyyy年M月d日")));
    selectNote(best);
    scrollToRow(best, true);
    return reached;
}
