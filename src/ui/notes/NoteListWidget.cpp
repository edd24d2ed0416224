/*
 * Builds the left column of a note page: a title route, then an optional memories card, then a
 * stacked layout that swaps the card list view for an empty-state label. The list's work is left
 * to NoteListController. Its signals drive redraw, scrolling, hit counts and undo offers, and user
 * input from card presses, keys, shortcuts and menus is turned into controller calls. Presses and
 * keys reach the list through an event filter on the view and its viewport, since the view keeps
 * no selection of its own. Answers that arrive later (memories, categories, restores) find their
 * note again by id, because rows may have moved meanwhile.
 */
#include "notes/NoteListWidget.h"

#include "app/AppContext.h"
#include "base/Clock.h"
#include "base/Errors.h"
#include "controls/ConfirmDialogUtil.h"
#include "controls/MessageBar.h"
#include "controls/SaveFailureUtil.h"
#include "image/AppImage.h"
#include "notes/CalendarMonthView.h"
#include "notes/CalendarWidget.h"
#include "notes/MemoriesCard.h"
#include "notes/NoteCardDelegate.h"
#include "notes/NoteListController.h"
#include "notes/NoteListModel.h"
#include "notes/NoteMenuUtil.h"
#include "notes/NoteSearchTitle.h"
#include "notes/NoteTitleRoute.h"
#include "notes/NoteTrash.h"
#include "prefs/NoteHive.h"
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

// Writes one warning line with the operation's name and the error's message; used where a failure
// only needs logging, not a dialog.
void logFailure(const char *what, const std::exception &e)
{
    qWarning().noquote() << QString::fromLatin1(what) + " error = " + errorMessage(e);
}

} // namespace

NoteListWidget::NoteListWidget(const UiContext &ui, const NoteListWrap &wrap, std::function<void()> onBack,
                               QWidget *parent)
    : QWidget(parent), m_ui(ui), m_controller(new NoteListController(ui, wrap, this))
{
    // As wide as the cards want, narrower only when the window leaves the editor too little room.
    setMinimumWidth(NoteCardDelegate::listMinWidth);
    setMaximumWidth(NoteCardDelegate::listWidth);
    setObjectName(QStringLiteral("NoteListWidget"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(Theme::qss(QStringLiteral("#NoteListWidget { background: @pageBackground; }")));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 28, 0, 0);
    column->setSpacing(18);

    // Bar actions of every title mode come back through actionCallback, which hands them to the
    // controller.
    m_title = new NoteTitleRoute([this](const SearchInfo &data, NoteActionId code) { actionCallback(data, code); },
                                 std::move(onBack), this);
    auto *titleBox = new QVBoxLayout;
    titleBox->setContentsMargins(NoteCardDelegate::sideMargin + 4, 0, NoteCardDelegate::sideMargin, 0);
    titleBox->addWidget(m_title);
    column->addLayout(titleBox);

    m_delegate = new NoteCardDelegate(m_ui.images, this);
    m_view = new QListView(this);
    m_view->setModel(model());
    m_view->setItemDelegate(m_delegate);
    m_view->setFrameShape(QFrame::NoFrame);
    // The highlighted row is the controller's, changed through selectNote; the view itself selects
    // nothing.
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->verticalScrollBar()->setSingleStep(24);
    // In batched mode the view places 200 rows per pass, so visualRect of a row past the placed
    // batches is invalid for a while; scrollToRow relies on that to defer its scroll.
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
    // The viewport gets the mouse presses and the view gets the key presses; eventFilter handles
    // both.
    m_view->viewport()->installEventFilter(this);
    m_view->installEventFilter(this);

    // Shown by redraw in place of the view when the list has no rows and is not loading.
    m_empty = new QLabel(QStringLiteral("没有找到日记"), this);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setStyleSheet(
        QStringLiteral("color: %1; font-size: 15px;").arg(Theme::css(Theme::palette().secondaryText)));

    m_memories = new MemoriesCard(this);
    m_memories->hide();
    auto *memoriesBox = new QVBoxLayout;
    memoriesBox->setContentsMargins(NoteCardDelegate::sideMargin, 0, NoteCardDelegate::sideMargin, 0);
    memoriesBox->addWidget(m_memories);
    column->addLayout(memoriesBox);
    connect(m_memories, &MemoriesCard::closeRequested, this, &NoteListWidget::closeMemories);
    // A note on the memories card is selected only while it is in the current list; otherwise
    // indexOfId answers -1 and the choice is ignored.
    connect(m_memories, &MemoriesCard::noteChosen, this, [this](int64_t id) {
        const int row = model()->indexOfId(id);
        if (row >= 0)
            selectNote(row);
    });

    m_stack = new QStackedLayout;
    m_stack->addWidget(m_view);
    m_stack->addWidget(m_empty);
    column->addLayout(m_stack, 1);

    // Any loaded image repaints the whole viewport, not only the cards that use it.
    connect(&m_ui.images, &AppImage::imageLoaded, m_view->viewport(), qOverload<>(&QWidget::update));
    // The scroll to a card not laid out yet waits for the layout, which ends by setting the range.
    connect(m_view->verticalScrollBar(), &QScrollBar::rangeChanged, this, &NoteListWidget::scrollToPending);

    // Failures inside the controller are reported with this widget as the parent of the report.
    m_controller->setFailureReport(
        [this](const char *what, const std::exception &e) { SaveFailureUtil::report(this, what, e); });
    connect(m_controller, &NoteListController::noteSelected, this, &NoteListWidget::onNoteSelected);
    connect(m_controller, &NoteListController::notesChanged, this, &NoteListWidget::notesChanged);
    connect(m_controller, &NoteListController::selectionCleared, this, &NoteListWidget::selectionCleared);
    connect(m_controller, &NoteListController::noteAltered, this, &NoteListWidget::noteAltered);
    connect(m_controller, &NoteListController::stateChanged, this, &NoteListWidget::redraw);
    connect(m_controller, &NoteListController::scrollRequested, this, &NoteListWidget::scrollToRow);
    // The hit count is shown only while the title's bar is a search bar; in any other mode it is
    // dropped.
    connect(m_controller, &NoteListController::searchFound, this, [this](int count) {
        if (auto *bar = qobject_cast<NoteSearchTitle *>(m_title->bar()))
            bar->showHitCount(count);
    });
    connect(m_controller, &NoteListController::movedToTrash, this, &NoteListWidget::offerUndo);

    // Keys: add and search wherever the page has the focus; Escape leaves the search.
    auto *add = new QShortcut(QKeySequence::New, this);
    // Window-wide, so New works wherever the focus is in the window, but only in the all-notes
    // list (plain add) or a category list (add to that category).
    add->setContext(Qt::WindowShortcut);
    connect(add, &QShortcut::activated, this, [this] {
        const int type = titleInfo().type;
        if (type == NoteTitleInfo::All || type == NoteTitleInfo::CategoryList)
            actionCallback(SearchInfo{}, type == NoteTitleInfo::All ? NoteActionId::Add : NoteActionId::AddToCategory);
    });
    auto *find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WindowShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        const int type = titleInfo().type;
        if (type == NoteTitleInfo::All || type == NoteTitleInfo::CategoryList)
            actionCallback(SearchInfo{}, NoteActionId::OpenSearch);
    });
    m_escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Limited to this widget and its children, so Escape elsewhere in the window is left alone; it
    // acts only while a search is shown.
    m_escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(m_escape, &QShortcut::activated, this, [this] {
        if (titleInfo().type == NoteTitleInfo::Search)
            actionCallback(SearchInfo{}, NoteActionId::CancelSearch);
    });

    // Notes that come or go may be memories of today.
    connect(m_controller, &NoteListController::notesChanged, this, &NoteListWidget::refreshMemories);
    // Checks the date every 60 seconds; started only for the all-notes list, the one list that
    // offers memories.
    m_dayWatch = new QTimer(this);
    m_dayWatch->setObjectName(QStringLiteral("dayWatch"));
    m_dayWatch->setInterval(60 * 1000);
    connect(m_dayWatch, &QTimer::timeout, this, &NoteListWidget::followTheDay);
    if (initType() == NoteTitleInfo::All)
        m_dayWatch->start();

    redraw();
    refreshMemories();
}

bool NoteListWidget::offersMemories() const
{
    // The list must have been opened as all-notes and still be in that mode: a search changes the
    // title's type and so hides the card.
    return initType() == NoteTitleInfo::All && titleInfo().type == NoteTitleInfo::All;
}

// Read on the database worker; an answer overtaken by a later request is dropped.
void NoteListWidget::refreshMemories()
{
    if (initType() != NoteTitleInfo::All)
        return;
    const QDate today = NoteStatistics::today(Clock::nowMs());
    // Each request takes a new token. An answer whose token is no longer current was overtaken by
    // a later request or by closeMemories, and is dropped.
    const int token = ++m_memoriesToken;
    // Closed earlier today: nothing is read. The card is emptied, and m_memoriesDay is set so
    // followTheDay stays quiet until the date changes.
    if (m_ui.app.hive().getMemoriesClosedDay() == today) {
        m_memoriesDay = today;
        m_memories->setMemories({}, today);
        redraw();
        return;
    }
    m_ui.app.notes()
        .getOnThisDay(today)
        .then(this,
              [this, token, today](const QList<Note> &notes) {
                  if (token != m_memoriesToken)
                      return;
                  m_memoriesDay = today;
                  m_memories->setMemories(notes, today);
                  redraw();
              })
        .onFailed(this, [](const std::exception &e) { logFailure("memories", e); });
}

void NoteListWidget::followTheDay()
{
    // At 00:00:30 the date differs from m_memoriesDay and a new read starts. m_memoriesDay changes
    // only when an answer arrives, so a slow read may be asked for again a minute later; the newer
    // token then wins.
    if (NoteStatistics::today(Clock::nowMs()) != m_memoriesDay)
        refreshMemories();
}

// Closed for the rest of the day: the day is kept with the window's settings.
void NoteListWidget::closeMemories()
{
    // Drops any read still on its way, so a late answer cannot bring the card back.
    ++m_memoriesToken;
    const QDate today = NoteStatistics::today(Clock::nowMs());
    // A failure to store the day is only logged. The card still closes now, but a later read will
    // not find the day stored.
    try {
        m_ui.app.hive().putMemoriesClosedDay(today);
    } catch (const std::exception &e) {
        logFailure("memories closed", e);
    }
    m_memories->setMemories({}, today);
    redraw();
}

QSize NoteListWidget::sizeHint() const
{
    // Always as wide as the cards; the height is whatever the layout asks.
    return {NoteCardDelegate::listWidth, QWidget::sizeHint().height()};
}

NoteListModel *NoteListWidget::model() const
{
    return m_controller->model();
}

int NoteListWidget::initType() const
{
    return m_controller->initType();
}

const NoteTitleInfo &NoteListWidget::titleInfo() const
{
    return m_controller->titleInfo();
}

int NoteListWidget::selectedIndex() const
{
    return m_controller->selectedIndex();
}

bool NoteListWidget::isLoading() const
{
    return m_controller->isLoading();
}

void NoteListWidget::setLoading(bool loading)
{
    m_controller->setLoading(loading);
}

void NoteListWidget::setNotes(const QList<Note> &notes)
{
    m_controller->setNotes(notes);
}

void NoteListWidget::actionCallback(const SearchInfo &data, NoteActionId actionIndex)
{
    m_controller->actionCallback(data, actionIndex);
}

void NoteListWidget::showConflictCopies()
{
    // The search is opened first, so that the bar is then the search bar and can take the
    // conflict-copies filter; any other bar is left as it is.
    m_controller->actionCallback({}, NoteActionId::OpenSearch);
    if (auto *bar = qobject_cast<NoteSearchTitle *>(m_title->bar()))
        bar->showConflictCopies();
}

void NoteListWidget::selectNote(int row)
{
    m_controller->selectNote(row);
}

void NoteListWidget::restoreNote(const Note &note)
{
    m_controller->restoreNote(note);
}

QMenu *NoteListWidget::openMenu() const
{
    // m_menu is guarded, and menus delete themselves on close, so this answers null once the menu
    // has closed.
    return m_menu;
}

void NoteListWidget::redraw()
{
    m_title->setTitleInfo(titleInfo());
    // While loading, an empty list keeps the blank view rather than the "nothing found" label.
    const bool empty = model()->rowCount() == 0 && !isLoading();
    m_stack->setCurrentWidget(empty ? static_cast<QWidget *>(m_empty) : m_view);
    m_memories->setVisible(offersMemories() && m_memories->memoryCount() > 0);
    m_view->viewport()->update();
}

void NoteListWidget::requestDelete(int row)
{
    // Rows out of range, such as -1 from shownRow when no note is shown, are ignored.
    if (row < 0 || row >= model()->rowCount())
        return;
    // Outside the trash the note is moved at once, and the undo comes afterwards through
    // movedToTrash and offerUndo.
    if (!m_controller->isTrash()) {
        m_controller->deleteNoteAt(row);
        return;
    }
    const Note &note = model()->noteAt(row);
    // The id is kept instead of the row: the list may change while the dialog is open, so the row
    // is looked up again on confirmation.
    const int64_t id = note.id;
    ConfirmDialogUtil::showConfirmDialog(
        this, QStringLiteral("删除"),
        QStringLiteral("删除「%1」后无法恢复，确定删除吗？").arg(NoteCardDelegate::titleText(note)),
        [this, id](bool confirmed) {
            if (confirmed)
                m_controller->deleteNoteAt(model()->indexOfId(id));
        });
}

// "撤销" works from any page while the bar shows: the note is stored back first, and this list,
// when still open, then shows it again.
void NoteListWidget::offerUndo(const Note &note)
{
    // The bar's action may run after this list or its window is gone; the guarded pointers turn
    // into null then, and the selection is skipped.
    QPointer<NoteListController> list(m_controller);
    QPointer<QWidget> window(this->window());
    // The trash outlives the window, so the undo works after this list has gone.
    NoteTrash *trash = &m_ui.trash;
    MessageBar::show(this, QStringLiteral("已移到回收站"), QStringLiteral("撤销"), [list, window, note, trash] {
        // The continuations are bound to the trash, which outlives the window, so the chain still
        // runs after the list has closed.
        trash->restore(note)
            .then(trash,
                  [list, id = note.id] {
                      if (list)
                          list->selectNote(list->model()->indexOfId(id));
                  })
            .onFailed(trash, [window](const std::exception &e) { SaveFailureUtil::report(window, "restore", e); });
    });
}

void NoteListWidget::scrollToRow(int row, bool atTop)
{
    // A new request drops any pending one, so only the latest scroll waits for the layout.
    m_pendingScroll.reset();
    if (row < 0 || row >= model()->rowCount())
        return;
    const QRect card = m_view->visualRect(model()->index(row));
    if (!card.isValid()) {
        // A long list is laid out in batches, and a card whose batch has not come yet has no place
        // to scroll to: the scroll waits for the layout.
        m_pendingScroll = PendingScroll{model()->noteAt(row).id, atTop};
        return;
    }
    const QRect area = m_view->viewport()->rect();
    QScrollBar *bar = m_view->verticalScrollBar();
    // With the viewport's top at 0: atTop and a card at 120 scroll by +120, and a card at -40
    // scrolls by -40. A card from 450 to 650 under a bottom of 599 scrolls by min(51, 450) = 51. A
    // card from 300 to 1000 scrolls by only 300, so a card taller than the view shows its top.
    if (atTop || card.top() < area.top())
        bar->setValue(bar->value() + card.top() - area.top());
    else if (card.bottom() > area.bottom())
        bar->setValue(bar->value() + qMin(card.bottom() - area.bottom(), card.top() - area.top()));
}

// The view sets the scroll bar's range each time its layout grows, last when every card is placed.
void NoteListWidget::scrollToPending()
{
    if (!m_pendingScroll)
        return;
    const int row = model()->indexOfId(m_pendingScroll->id);
    // The awaited note left the list, so there is nothing to wait for.
    if (row < 0) {
        m_pendingScroll.reset();
        return;
    }
    // Still not placed: the request stays until a later range change.
    if (m_view->visualRect(model()->index(row)).isValid())
        scrollToRow(row, m_pendingScroll->atTop);
}

void NoteListWidget::onCardPressed(int row, QMouseEvent *event)
{
    // Every press reads the categories, so that "修改分类" offers the current ones.
    m_categories = m_controller->categories();
    // A left press selects the note. Other presses go to the menu, which opens only for a real
    // right press; otherwise the call answers null and m_menu becomes null.
    if (event->button() == Qt::LeftButton) {
        selectNote(row);
        return;
    }
    // The id and the press position are captured, so a later choice finds the note even if rows
    // moved, and the category menu opens where the first menu did.
    const int64_t id = model()->noteAt(row).id;
    const QPoint at = event->globalPosition().toPoint();
    using Choice = NoteMenuUtil::Choice;
    const bool inTrash = m_controller->isTrash();
    m_menu = NoteMenuUtil::showNoteOperationMenu(this, event, inTrash, [this, id, at](Choice choice) {
        const int current = model()->indexOfId(id);
        // The note left the list while the menu was open.
        if (current < 0)
            return;
        switch (choice) {
        case Choice::Delete:
            requestDelete(current);
            break;
        case Choice::Restore:
            restoreNote(model()->noteAt(current));
            break;
        case Choice::ChangeCategory:
            // The operation menu goes away before the category menu takes its place.
            if (m_menu)
                m_menu->close();
            // The category menu opens once the categories from the press have been read, and it
            // replaces m_menu. Its choice looks up the note's row again when it is made.
            m_categories
                .then(this,
                      [this, id, at](const QList<Category> &categories) {
                          m_menu =
                              NoteMenuUtil::showCategoryListMenu(this, at, categories, [this, id](int64_t categoryId) {
                                  m_controller->changeCategory(model()->indexOfId(id), categoryId);
                              });
                      })
                .onFailed(this, [](const std::exception &e) { logFailure("categories", e); });
            break;
        }
    });
}

bool NoteListWidget::eventFilter(QObject *watched, QEvent *event)
{
    // Every press on the viewport is consumed. Only a press inside a card's painted rectangle
    // (cardRect) acts; the gaps between cards do nothing.
    if (watched == m_view->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex index = m_view->indexAt(mouse->position().toPoint());
        if (index.isValid()) {
            const QRect card = NoteCardDelegate::cardRect(m_view->visualRect(index), index);
            if (card.contains(mouse->position().toPoint())) {
                // Gives the view the focus, so the keys below reach this filter.
                m_view->setFocus(Qt::MouseFocusReason);
                onCardPressed(index.row(), mouse);
            }
        }
        return true;
    }
    // Releases and double clicks are consumed too, so the view never sees any part of a click.
    if (watched == m_view->viewport() &&
        (event->type() == QEvent::MouseButtonDblClick || event->type() == QEvent::MouseButtonRelease))
        return true;
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const int count = model()->rowCount();
        const int current = selectedIndex();
        switch (key->key()) {
        case Qt::Key_Up:
            // Up stops at the first row: from row 0, qBound(0, -1, count - 1) gives 0.
            selectNote(qBound(0, current - 1, count - 1));
            return true;
        case Qt::Key_Down:
            // A highlight of -1, or one past the end after a reload, moves Down to row 0.
            // Otherwise it moves to the next row, capped at the last: with 5 rows, row 4 stays 4.
            selectNote(current < 0 || current >= count ? 0 : qMin(current + 1, count - 1));
            return true;
        case Qt::Key_Home:
            selectNote(0);
            return true;
        case Qt::Key_End:
            selectNote(count - 1);
            return true;
        case Qt::Key_Delete:
            // Delete acts on the note shown, not on the highlighted row; requestDelete ignores -1.
            requestDelete(m_controller->shownRow());
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

CalendarWidget *NoteListWidget::openCalendar(QWidget *anchor)
{
    const int shown = m_controller->shownRow();
    // The calendar opens on the local day of the shown note, or on no day when none is shown.
    const QDate day = shown >= 0 ? QDateTime::fromMSecsSinceEpoch(model()->noteAt(shown).time).date() : QDate();
    auto *calendar = new CalendarWidget(m_ui, day, this);
    connect(calendar, &CalendarWidget::daySelected, this, &NoteListWidget::jumpToDay);
    calendar->adjustSize();
    // Under the anchor, right-aligned with it, but never left of the list's cards.
    const QPoint cards = mapToGlobal(QPoint(NoteCardDelegate::sideMargin, 80));
    // The calendar's right edge lines up with the anchor's right edge, 6 pixels below it: with an
    // anchor 40 wide and a calendar 300 wide, x is the anchor's global left minus 260.
    QPoint at = anchor ? anchor->mapToGlobal(QPoint(anchor->width() - calendar->width(), anchor->height() + 6)) : cards;
    at.setX(qMax(at.x(), cards.x()));
    if (const QScreen *screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // Kept on the screen's free area; qMax keeps the left or top edge when the calendar is
        // larger than the area.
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
    // The newest row dated on or before `day`, or -1 when every note is newer.
    const int best = m_controller->newestRowUpTo(day);
    if (best < 0) {
        MessageBar::show(this, QStringLiteral("这一天及以前都没有日记"));
        return {};
    }
    const QDate reached = QDateTime::fromMSecsSinceEpoch(model()->noteAt(best).time).date();
    // An earlier day was reached, and the message names it.
    if (reached != day)
        MessageBar::show(this,
                         QStringLiteral("这一天没有日记，已跳到 ") + reached.toString(QStringLiteral("yyyy年M月d日")));
    selectNote(best);
    // Scrolled with atTop, so the day's newest note comes to the top of the view.
    scrollToRow(best, true);
    return reached;
}
