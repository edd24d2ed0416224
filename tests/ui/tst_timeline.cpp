/*
 * Drives the note page through Qt Test. Each test function builds a TimelineWidget, a TrashWidget
 * or a whole MainWindow over a fresh AppInstanceFixture store, then acts through mouse clicks,
 * keys or the list's actionCallback. It checks the list model, the highlight, the editor and the
 * stored rows against each other. init makes the store before each test, and cleanup tears down in
 * a fixed order: it closes any popup, destroys the widget in m_window, waits until BusyTracker
 * reports nothing pending, and only then drops the store. Tests that build a MainWindow keep it in
 * a local unique_ptr and reset it, then flush deferred deletes, before returning. Many checks wait
 * on the store's worker, because writes and reloads finish asynchronously.
 */
#include "AppInstanceFixture.h"
#include "LocalHttpServer.h"
#include "PngBytes.h"
#include "Records.h"

#include "base/BusyTracker.h"
#include "base/Clock.h"
#include "controls/IconButton.h"
#include "controls/MessageBar.h"
#include "editor/MarkdownEditorWrapWidget.h"
#include "editor/MarkdownPreviewWidget.h"
#include "image/AppImage.h"
#include "model/Category.h"
#include "notes/MemoriesCard.h"
#include "notes/NoteCardDelegate.h"
#include "notes/NoteListController.h"
#include "notes/NoteListModel.h"
#include "notes/NoteListWidget.h"
#include "notes/NoteNormalTitle.h"
#include "notes/NoteSearchTitle.h"
#include "notes/NoteTitleRoute.h"
#include "notes/TimelineWidget.h"
#include "notes/TrashWidget.h"
#include "notetext/SearchText.h"
#include "paths/AppPath.h"
#include "prefs/NoteHive.h"
#include "shell/HomeLeftPanel.h"
#include "shell/HomeNavButton.h"
#include "shell/HomePage.h"
#include "shell/MainWindow.h"
#include "state/SettingProvider.h"
#include "state/UserProvider.h"
#include "store/AppDB.h"
#include "theme/Palette.h"
#include "theme/Theme.h"

#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include <memory>

// The note page: the editor follows the list's highlight, the trash page, and the card pictures.
class TestTimeline : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void opensOnNewestNote_highlightedAndInEditor();
    void selectingAnotherCard_givesAFreshEditorForIt();
    void editorChange_redrawsTheCardWithNewTitle();
    void emptyList_editorNotEditableUntilANoteExists();
    void trash_startsOnItsOwnFirstNote_andKeepsItWhenEmptied();
    void trashRoundTrip_inTheWindow_everyPageFollowsAtOnce();
    void lastNoteTrashed_restoredFromTheEditorBar_isEditableAgain();
    void cardPictures_loadFromAssetsFilesAndNetwork();
    void searchThenPages_timelineReopensAsAllNotes_data();
    void searchThenPages_timelineReopensAsAllNotes();
    void changeCategory_ofTheEditedNote_survivesTheNextKeystroke();
    void highlight_followsTheEditorNoteThroughSearchesAndReloads();
    void lightRows_editorReadsTheWholeNote_andCardChangesKeepIt();
    void dateChange_movesTheCardToItsPlaceAtOnce_data();
    void dateChange_movesTheCardToItsPlaceAtOnce();
    void newNoteLeftBlank_isDeletedForGood_data();
    void newNoteLeftBlank_isDeletedForGood();
    void newNoteLeftBlank_withThePageOrWindow_data();
    void newNoteLeftBlank_withThePageOrWindow();
    void searchHits_highlightedInThePreview_untilTheSearchIsLeft_data();
    void searchHits_highlightedInThePreview_untilTheSearchIsLeft();
    void memories_offerEarlierYears_openOnClick_closeForTheDay();

private:
    // Wraps the notes in a NoteListWrap titled as the all-notes list and shows the page at
    // 1200×800. Resetting m_window destroys any page made earlier in the same test, so a second
    // call starts on a new page.
    TimelineWidget *makeTimeline(const QList<Note> &notes);
    // Polls QApplication::activePopupWidget until it is a QMenu, and that menu's objectName
    // matches unless name is empty. Returns null if qWaitFor runs out of time (5 s by default).
    static QMenu *waitForMenu(const QString &name);

    // Created in init for every test and destroyed last in cleanup, after the widget that uses it.
    std::unique_ptr<AppInstanceFixture> m_store;
    // Holds the top-level widget under test. Replacing or resetting it deletes the widget it held.
    std::unique_ptr<QWidget> m_window;
};

void TestTimeline::init()
{
    m_store = std::make_unique<AppInstanceFixture>();
}

void TestTimeline::cleanup()
{
    // A context menu left open by a test is closed first, so it does not outlive the page it
    // belongs to.
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    m_window.reset();
    // Whatever BusyTracker still counts, such as card pictures being loaded, must finish while the
    // store still exists.
    QTRY_COMPARE(BusyTracker::pending(), 0);
    m_store.reset();
}

TimelineWidget *TestTimeline::makeTimeline(const QList<Note> &notes)
{
    NoteListWrap wrap;
    wrap.titleInfo.title = QStringLiteral("全部日记");
    wrap.noteList = notes;
    auto *page = new TimelineWidget(m_store->ui(), wrap);
    m_window.reset(page);
    page->resize(1200, 800);
    page->show();
    return page;
}

QMenu *TestTimeline::waitForMenu(const QString &name)
{
    QMenu *menu = nullptr;
    const bool open = QTest::qWaitFor([&] {
        menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        return menu && (name.isEmpty() || menu->objectName() == name);
    });
    return open ? menu : nullptr;
}

void TestTimeline::opensOnNewestNote_highlightedAndInEditor()
{
    // The second argument orders the notes: the one added with 1 is listed before the one added
    // with 9, so row 0 holds notes.first().
    const QList<Note> notes{m_store->addNote(QStringLiteral("最新"), 1), m_store->addNote(QStringLiteral("旧"), 9)};
    TimelineWidget *page = makeTimeline(notes);
    QCOMPARE(page->noteList()->selectedIndex(), 0);
    QVERIFY(page->editor());
    QCOMPARE(page->editor()->noteId(), notes.first().id);
    QVERIFY(page->isEditorEditable());
}

void TestTimeline::selectingAnotherCard_givesAFreshEditorForIt()
{
    const QList<Note> notes{m_store->addNote(QStringLiteral("a"), 1), m_store->addNote(QStringLiteral("b"), 2)};
    TimelineWidget *page = makeTimeline(notes);
    QPointer<MarkdownEditorWrapWidget> first = page->editor();
    QListView *view = page->noteList()->view();
    const QModelIndex row1 = page->noteList()->model()->index(1);
    const QRect item = view->visualRect(row1);
    // The click lands on the centre of the card's rect, which NoteCardDelegate::cardRect derives
    // from the row's item rect, not on the bare item rect.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, NoteCardDelegate::cardRect(item, row1).center());
    QVERIFY(page->editor() != first.data());
    QCOMPARE(page->editor()->noteId(), notes.at(1).id);
    QVERIFY(page->isEditorEditable());
    // The QPointer turns null once the first editor is deleted. QTRY waits, in case the deletion
    // is deferred to the event loop.
    QTRY_VERIFY(!first); // the old editor is gone

    // Tapping the same card again keeps the editor (same note).
    MarkdownEditorWrapWidget *second = page->editor();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, NoteCardDelegate::cardRect(item, row1).center());
    QCOMPARE(page->editor(), second);
}

void TestTimeline::editorChange_redrawsTheCardWithNewTitle()
{
    const QList<Note> notes{m_store->addNote(QStringLiteral("旧标题"), 1), m_store->addNote(QStringLiteral("x"), 2)};
    TimelineWidget *page = makeTimeline(notes);
    Note changed = page->editor()->note();
    changed.title = QStringLiteral("新标题");
    changed.content = QStringLiteral("新的内容");
    // The spy proves that the edit redraws exactly one row (one dataChanged), and row 1 keeps its
    // title.
    QSignalSpy rows(page->noteList()->model(), &QAbstractItemModel::dataChanged);
    Q_EMIT page->editor()->noteChanged(changed);
    QCOMPARE(page->noteList()->model()->noteAt(0).title, QStringLiteral("新标题"));
    QCOMPARE(page->noteList()->model()->noteAt(0).content, QStringLiteral("新的内容"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(page->noteList()->model()->noteAt(1).title, QStringLiteral("x"));
}

void TestTimeline::emptyList_editorNotEditableUntilANoteExists()
{
    TimelineWidget *page = makeTimeline({});
    QVERIFY(page->editor());
    QVERIFY(!page->isEditorEditable());
    QVERIFY(page->noteList()->emptyLabel()->isVisible());
    // The id of the placeholder editor shown for an empty list, kept to prove that Add switches
    // the editor to a different note.
    const int64_t blank = page->editor()->noteId();
    QCOMPARE(m_store->allNotes().size(), 0);

    // Add puts the new note at row 0 and opens it for writing at once. The stored copy arrives
    // later, hence the QTRY on allNotes.
    page->noteList()->actionCallback(SearchInfo{}, NoteActionId::Add);
    QVERIFY(page->isEditorEditable());
    QVERIFY(page->editor()->noteId() != blank);
    QCOMPARE(page->editor()->noteId(), page->noteList()->model()->noteAt(0).id);
    QTRY_COMPARE(m_store->allNotes().size(), 1);

    // Trashing the only note leaves the editor on it, no longer writable.
    const int64_t id = page->editor()->noteId();
    // deleteNoteAt(0) moves the last note to the trash. The model empties, but the editor keeps
    // that note's id and stops being writable.
    page->noteList()->controller()->deleteNoteAt(0);
    QTRY_COMPARE(page->noteList()->model()->rowCount(), 0);
    QCOMPARE(page->editor()->noteId(), id);
    QVERIFY(!page->isEditorEditable());
}

void TestTimeline::trash_startsOnItsOwnFirstNote_andKeepsItWhenEmptied()
{
    // A last argument of 1 adds the note already trashed, so the trash lists t1 and t2 but never
    // live. t1 (5) sorts before t2 (6).
    const Note live = m_store->addNote(QStringLiteral("还在"), 0);
    const Note t1 = m_store->addNote(QStringLiteral("废纸一"), 5, {}, 1);
    const Note t2 = m_store->addNote(QStringLiteral("废纸二"), 6, {}, 1);
    auto *trash = new TrashWidget(m_store->ui());
    m_window.reset(trash);
    trash->resize(1200, 800);
    trash->show();
    // The trash page loads its notes asynchronously. isLoaded gates every check on its rows.
    QTRY_VERIFY(trash->isLoaded());
    TimelineWidget *page = trash->timeline();
    NoteListWidget *list = page->noteList();
    QCOMPARE(list->model()->rowCount(), 2);
    QCOMPARE(list->selectedIndex(), 0);
    // The editor shows the highlighted trashed note, never the live one.
    QCOMPARE(page->editor()->noteId(), list->model()->noteAt(0).id);
    QVERIFY(page->editor()->noteId() != live.id);
    QVERIFY(page->isEditorEditable());

    list->selectNote(1);
    QCOMPARE(page->editor()->noteId(), list->model()->noteAt(1).id);

    // Purging the remaining cards leaves the editor on what it showed.
    list->controller()->deleteNoteAt(0);
    QTRY_COMPARE(list->model()->rowCount(), 1);
    const int64_t last = list->model()->noteAt(0).id;
    QCOMPARE(page->editor()->noteId(), last);
    list->controller()->deleteNoteAt(0);
    QTRY_COMPARE(list->model()->rowCount(), 0);
    QCOMPARE(page->editor()->noteId(), last);
    QVERIFY(!page->isEditorEditable());
    const QList<Note> all = m_store->allNotes();
    QCOMPARE(all.size(), 1);
    QCOMPARE(all.first().id, live.id);
    // t1 and t2 matter only as stored rows; their ids are never compared.
    Q_UNUSED(t1)
    Q_UNUSED(t2)
}

// The timeline's last card goes to the trash and the editor stays on it, read-only under its bar; the
// bar's "恢复" brings the card back and makes the note editable again.
void TestTimeline::lastNoteTrashed_restoredFromTheEditorBar_isEditableAgain()
{
    const Note only = m_store->addNote(QStringLiteral("唯一"), 10, QStringLiteral("只有这篇"));
    TimelineWidget *page = makeTimeline({only});
    NoteListWidget *list = page->noteList();
    list->selectNote(0);
    QTRY_COMPARE(page->editor()->noteId(), only.id);
    // requestDelete goes through the list rather than the controller, so the editor's trash bar is
    // what shows the removed state.
    list->requestDelete(0);
    QTRY_COMPARE(list->model()->rowCount(), 0);
    MarkdownEditorWrapWidget *editor = page->editor();
    QTRY_VERIFY(!editor->trashBar()->isHidden());
    QTest::mouseClick(editor->restoreButton(), Qt::LeftButton);
    QTRY_COMPARE(list->model()->rowCount(), 1);
    QTRY_VERIFY(editor->trashBar()->isHidden());
    QVERIFY(!editor->contentField()->isReadOnly());
    // The restore is checked in the store too: getById returns an optional, and the note's
    // isRemove must be back to 0.
    QCOMPARE(m_store->db().noteDao().getById(only.id).result()->isRemove, 0);
}

// In the window: the Delete key moves a note to the trash, which lists it newest first; the
// timeline opened next never shows it; 撤销 from the trash page brings it back; in the trash the
// editor shows it read-only, and its bar's "恢复" returns it to the timeline at its own time.
void TestTimeline::trashRoundTrip_inTheWindow_everyPageFollowsAtOnce()
{
    using Records::idsOf;
    // Stored oldest first, so that the stored order is not the newest-first order.
    const Note older = m_store->addNote(QStringLiteral("早就删了"), 50, QStringLiteral("旧"), 1);
    m_store->addNote(QStringLiteral("三"), 30);
    const Note two = m_store->addNote(QStringLiteral("二"), 20, QStringLiteral("第二篇"));
    m_store->addNote(QStringLiteral("一"), 10);

    SettingProvider settings(m_store->hive());
    UserProvider user(m_store->hive());
    auto window = std::make_unique<MainWindow>(m_store->ui(), &settings, &user);
    window->resize(1280, 800);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    HomePage *home = window->homePage();
    const auto timeline = [home] { return qobject_cast<TimelineWidget *>(home->currentPage()); };
    const auto trash = [home] { return qobject_cast<TrashWidget *>(home->currentPage()); };
    const auto go = [home](const QString &entry) {
        HomeNavButton *button = home->panel()->entryButton(entry);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    };
    const auto trashIds = [&trash] { return idsOf(trash()->timeline()->noteList()->model()->notes()); };
    // Four rows: the three live notes and the welcome note. older was stored already trashed, so
    // it is not listed.
    QTRY_VERIFY(timeline() && timeline()->noteList()->model()->rowCount() == 4); // with the welcome note
    const QList<int64_t> live = idsOf(timeline()->noteList()->model()->notes());
    QList<int64_t> withoutTwo = live;
    withoutTwo.removeOne(two.id);

    NoteListWidget *list = timeline()->noteList();
    list->selectNote(list->model()->indexOfId(two.id));
    // The window is made active and the view gets focus; otherwise the Delete key below would not
    // reach the list.
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    list->view()->setFocus();
    QTest::keyClick(list->view(), Qt::Key_Delete);
    QTRY_COMPARE(idsOf(list->model()->notes()), withoutTwo);
    QCOMPARE(MessageBar::lastMessage(), QStringLiteral("已移到回收站"));
    // The undo button is found by objectName in the window and the pointer is kept, so it can be
    // pressed after the page that made the move has been replaced.
    auto *undo = window->findChild<QPushButton *>(QStringLiteral("snakeAction"));
    QVERIFY(undo);

    go(QStringLiteral("回收站"));
    QTRY_VERIFY(trash() && trash()->isLoaded());
    // The trash lists newest first: two (20) comes before older (50), the reverse of the order
    // they were stored in.
    QCOMPARE(trashIds(), (QList<int64_t>{two.id, older.id}));
    // The timeline opens without the note before its own reload arrives.
    go(QStringLiteral("时光轴"));
    QVERIFY(timeline());
    // A plain QCOMPARE, not QTRY: the timeline must already leave the note out when it opens.
    QCOMPARE(idsOf(timeline()->noteList()->model()->notes()), withoutTwo);

    // 撤销 still works after the page that made the move is gone; the open timeline takes it back.
    go(QStringLiteral("回收站"));
    QTRY_VERIFY(trash() && trash()->isLoaded());
    QCOMPARE(undo->text(), QStringLiteral("撤销"));
    undo->click();
    QTRY_COMPARE(trashIds(), QList<int64_t>{older.id});
    go(QStringLiteral("时光轴"));
    // After the undo, the timeline shows the original order again, two included.
    QCOMPARE(idsOf(timeline()->noteList()->model()->notes()), live);

    // Again to the trash, where the editor shows it read-only until its bar's "恢复".
    QTRY_VERIFY(timeline()->noteList()->model()->indexOfId(two.id) >= 0);
    list = timeline()->noteList();
    list->requestDelete(list->model()->indexOfId(two.id));
    QTRY_COMPARE(idsOf(timeline()->noteList()->model()->notes()), withoutTwo);
    go(QStringLiteral("回收站"));
    QTRY_VERIFY(trash() && trash()->isLoaded());
    QCOMPARE(trashIds(), (QList<int64_t>{two.id, older.id}));
    TimelineWidget *trashPage = trash()->timeline();
    QTRY_COMPARE(trashPage->editor()->noteId(), two.id);
    MarkdownEditorWrapWidget *editor = trashPage->editor();
    QVERIFY(!editor->trashBar()->isHidden());
    QVERIFY(editor->contentField()->isReadOnly());
    QTest::mouseClick(editor->restoreButton(), Qt::LeftButton);
    QTRY_COMPARE(trashIds(), QList<int64_t>{older.id});
    // After the restore, the trash editor moves on to older. older is still trashed, so the bar
    // stays shown.
    QTRY_COMPARE(trashPage->editor()->noteId(), older.id);
    QVERIFY(!trashPage->editor()->trashBar()->isHidden());
    const std::optional<Note> stored = m_store->db().noteDao().getById(two.id).result();
    QVERIFY(stored);
    QCOMPARE(stored->isRemove, 0);
    // The restored note keeps its time and content, which is why the timeline and the store list
    // it back in its old place.
    QCOMPARE(stored->time, two.time);
    QCOMPARE(stored->content, two.content);
    go(QStringLiteral("时光轴"));
    QCOMPARE(idsOf(timeline()->noteList()->model()->notes()), live);
    QTRY_COMPARE(idsOf(m_store->db().noteDao().getByTimeDesc().result()), live);
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestTimeline::cardPictures_loadFromAssetsFilesAndNetwork()
{
    // The picture cache is emptied, so every banner below is loaded during this test and the
    // failed URL is recorded afresh.
    m_store->ui().images.clear();
    QFile assetFile(AppPath::getImageDir() + QStringLiteral("red.png"));
    QVERIFY(assetFile.open(QIODevice::WriteOnly));
    assetFile.write(pngBytes(Qt::red, {64, 40}));
    assetFile.close();
    const QString plainPath = m_store->dir().filePath(QStringLiteral("green.png"));
    QFile plain(plainPath);
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.write(pngBytes(Qt::green, {64, 40}));
    plain.close();
    LocalHttpServer server;
    // Only /blue.png is served. /none.png gets no content, so that card's picture must fail.
    server.serve(QStringLiteral("/blue.png"), pngBytes(Qt::blue, {64, 40}), "image/png");

    const QList<Note> notes{
        m_store->addNote(QStringLiteral("assets"), 1, QStringLiteral("图\n![](assets:///image/red.png)")),
        m_store->addNote(QStringLiteral("file"), 2, QStringLiteral("![g](%1)").arg(plainPath)),
        m_store->addNote(QStringLiteral("http"), 3, QStringLiteral("![b](%1)").arg(server.url("/blue.png"))),
        m_store->addNote(QStringLiteral("missing"), 4, QStringLiteral("![m](%1)").arg(server.url("/none.png"))),
        m_store->addNote(QStringLiteral("none"), 5, QStringLiteral("no picture")),
    };
    TimelineWidget *page = makeTimeline(notes);
    NoteListWidget *list = page->noteList();
    QListView *view = list->view();
    // Scrolling to the bottom and back lays out every card, so each one's picture is requested.
    // Each wait lets those loads finish.
    view->scrollToBottom();
    QTRY_COMPARE(BusyTracker::pending(), 0);
    view->scrollToTop();
    QTRY_COMPARE(BusyTracker::pending(), 0);

    // Cards with a picture are taller by the banner.
    const QStyleOptionViewItem option;
    // Row 1 (file picture) and row 4 (no picture) differ in height by exactly the banner height at
    // the card's maximum width.
    const int withPicture = list->delegate()->sizeHint(option, list->model()->index(1)).height();
    const int without = list->delegate()->sizeHint(option, list->model()->index(4)).height();
    QCOMPARE(withPicture - without, NoteCardDelegate::pictureHeight(NoteCardDelegate::cardMaxWidth));

    const QString missing = server.url("/none.png");
    view->scrollTo(list->model()->index(3), QAbstractItemView::PositionAtTop);
    // The missing picture is recorded as failed. At least two requests reached the server: the
    // blue picture and the missing one.
    QTRY_VERIFY(m_store->ui().images.hasFailed(missing));
    QVERIFY(server.requestCount() >= 2);

    // The banner of each card shows its own picture.
    const QList<std::pair<int, QColor>> expected{{0, Qt::red}, {1, Qt::green}, {2, Qt::blue}};
    for (const auto &[row, colour] : expected) {
        view->scrollTo(list->model()->index(row), QAbstractItemView::PositionAtTop);
        QTRY_COMPARE(BusyTracker::pending(), 0);
        const QModelIndex index = list->model()->index(row);
        const QRect card = NoteCardDelegate::cardRect(view->visualRect(index), index);
        // Probes the horizontal centre of the card, halfway down its banner. For example, a card
        // whose top is 10 and whose banner is 100 px high is probed at y = 60.
        const QPoint probe(card.center().x(), card.top() + NoteCardDelegate::pictureHeight(card.width()) / 2);
        QTRY_COMPARE(view->viewport()->grab().toImage().pixelColor(probe), QColor(colour));
    }
}

// Two routes away from a search: straight to 时光轴, or through 分类 first.
void TestTimeline::searchThenPages_timelineReopensAsAllNotes_data()
{
    QTest::addColumn<QStringList>("route");
    QTest::addRow("search, then 时光轴") << QStringList{QStringLiteral("时光轴")};
    QTest::addRow("search, then 分类, then 时光轴") << QStringList{QStringLiteral("分类"), QStringLiteral("时光轴")};
}

void TestTimeline::searchThenPages_timelineReopensAsAllNotes()
{
    QFETCH(QStringList, route);
    // Stored oldest first, so that the stored order is not the newest-first order.
    m_store->addNote(QStringLiteral("最早"), 30);
    Note filed;
    filed.title = QStringLiteral("有分类");
    // Twenty minutes before now, between the notes added with 30 and 10. The id equals the time,
    // and category 7 files it under a category.
    filed.time = Clock::nowMs() - 20 * 60 * 1000;
    filed.id = filed.time;
    filed.categoryId = 7;
    m_store->insert(filed);
    m_store->addNote(QStringLiteral("最新"), 10);
    // Stored already trashed, so the timeline below counts four rows: three live notes and the
    // welcome note.
    m_store->addNote(QStringLiteral("废纸"), 5, {}, 1);

    SettingProvider settings(m_store->hive());
    UserProvider user(m_store->hive());
    auto window = std::make_unique<MainWindow>(m_store->ui(), &settings, &user);
    window->resize(1280, 800);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    HomePage *home = window->homePage();
    const auto timeline = [this, home] { return qobject_cast<TimelineWidget *>(home->currentPage()); };
    // Waits for the database worker, lets queued events run, then flushes deferred deletions, so
    // the page state reflects every answer so far.
    const auto settled = [&] {
        m_store->db().worker().waitForDone();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    QTRY_VERIFY(timeline() && timeline()->noteList()->model()->rowCount() == 4); // with the welcome note

    auto *normal = qobject_cast<NoteNormalTitle *>(timeline()->noteList()->titleRoute()->bar());
    QVERIFY(normal);
    QTest::mouseClick(normal->searchButton(), Qt::LeftButton);
    QVERIFY(qobject_cast<NoteSearchTitle *>(timeline()->noteList()->titleRoute()->bar()));
    // The page that holds the search. Each route must destroy it, which nulls the QPointer, and
    // open a fresh timeline.
    QPointer<TimelineWidget> searched = timeline();
    for (const QString &entry : route) {
        HomeNavButton *button = home->panel()->entryButton(entry);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QTRY_VERIFY(!searched && timeline());
    settled();
    TimelineWidget *page = timeline();
    QVERIFY(page);
    NoteListWidget *list = page->noteList();
    // The reopened page is the all-notes list, both in the list and in what the home page keeps
    // for it, not the earlier search.
    QCOMPARE(list->initType(), int(NoteTitleInfo::All));
    QCOMPARE(home->allNoteListWrap().titleInfo.type, int(NoteTitleInfo::All));
    auto *bar = qobject_cast<NoteNormalTitle *>(list->titleRoute()->bar());
    QVERIFY(bar);

    // The add button and Ctrl+N both add a note (the first one is written in, so that it stays when
    // the second is made).
    const int count = list->model()->rowCount();
    QTest::mouseClick(bar->addButton(), Qt::LeftButton);
    QCOMPARE(list->model()->rowCount(), count + 1);
    // The first new note gets a title. A new note left blank is deleted when another is made, and
    // the count below expects both to stay.
    page->editor()->titleField()->setText(QStringLiteral("先写一篇"));
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    QTRY_VERIFY(QApplication::activeWindow() == window.get());
    list->view()->setFocus();
    QTest::keyClick(list->view(), Qt::Key_N, Qt::ControlModifier);
    QTRY_COMPARE(list->model()->rowCount(), count + 2);
    // A new note is written at once: the cursor waits in its title, and Enter goes on to the text.
    QTRY_COMPARE(QApplication::focusWidget(), page->editor()->titleField());
    QTest::keyClick(page->editor()->titleField(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(page->editor()->contentField()));

    // An empty search lists every live note, newest first; Esc returns to the all-notes bar.
    QTest::mouseClick(bar->searchButton(), Qt::LeftButton);
    auto *search = qobject_cast<NoteSearchTitle *>(list->titleRoute()->bar());
    QVERIFY(search);
    settled();
    // The expected result of an empty search: every live note in the store, newest first,
    // including both new ones.
    const QList<int64_t> live = Records::idsOf(m_store->db().noteDao().getByTimeDesc().result());
    QCOMPARE(live.size(), count + 2);
    QTest::keyClick(search->field(), Qt::Key_Return);
    QTRY_COMPARE(Records::idsOf(list->model()->notes()), live);
    QTest::keyClick(search->field(), Qt::Key_Escape);
    QTRY_VERIFY(qobject_cast<NoteNormalTitle *>(list->titleRoute()->bar()));

    // "取消" returns to it as well.
    QTest::mouseClick(qobject_cast<NoteNormalTitle *>(list->titleRoute()->bar())->searchButton(), Qt::LeftButton);
    search = qobject_cast<NoteSearchTitle *>(list->titleRoute()->bar());
    QVERIFY(search);
    QTest::mouseClick(search->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(qobject_cast<NoteNormalTitle *>(list->titleRoute()->bar()));
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestTimeline::changeCategory_ofTheEditedNote_survivesTheNextKeystroke()
{
    Category work;
    work.categoryName = QStringLiteral("工作");
    // The category is stored before the page exists. waitForFinished keeps the insert from racing
    // the menu below.
    m_store->db().categoryDao().insert(work).waitForFinished();
    const QList<Note> notes{m_store->addNote(QStringLiteral("a"), 1, QStringLiteral("正文")),
                            m_store->addNote(QStringLiteral("b"), 2)};
    TimelineWidget *page = makeTimeline(notes);
    QVERIFY(QTest::qWaitForWindowExposed(page));
    NoteListWidget *list = page->noteList();
    QCOMPARE(page->editor()->noteId(), notes.first().id);
    // Waits for the worker, then scans the stored notes for the first note's id. If the note is
    // absent, it returns a default Note.
    const auto stored = [this, id = notes.first().id] {
        m_store->db().worker().waitForDone();
        for (const Note &n : m_store->db().noteDao().getByTimeDesc().result())
            if (n.id == id)
                return n;
        return Note();
    };

    QListView *view = list->view();
    const QModelIndex first = list->model()->index(0);
    const QPoint card = NoteCardDelegate::cardRect(view->visualRect(first), first).center();
    // A right press on the first card opens its context menu. Triggering that menu's second action
    // opens the menu named categoryListMenu, whose first entry is picked.
    QTest::mousePress(view->viewport(), Qt::RightButton, {}, card);
    QMenu *menu = waitForMenu({});
    QVERIFY(menu);
    menu->actions().at(1)->trigger();
    menu->close();
    QMenu *categories = waitForMenu(QStringLiteral("categoryListMenu"));
    QVERIFY(categories);
    categories->actions().first()->trigger();
    categories->close();
    QTRY_COMPARE(stored().categoryId, work.id);

    QPlainTextEdit *content = page->editor()->contentField();
    content->setFocus();
    content->moveCursor(QTextCursor::End);
    // One keystroke after the category change: the save it causes must keep the new category and
    // carry the new text.
    QTest::keyClicks(content, QStringLiteral("!"));
    const Note after = stored();
    QCOMPARE(after.categoryId, work.id);
    QCOMPARE(after.content, QStringLiteral("正文!"));
    QCOMPARE(list->model()->noteAt(0).categoryId, work.id);
}

void TestTimeline::highlight_followsTheEditorNoteThroughSearchesAndReloads()
{
    const Note spring = m_store->addNote(QStringLiteral("春"), 1, QStringLiteral("樱花"));
    const Note summer = m_store->addNote(QStringLiteral("夏"), 2, QStringLiteral("雷雨"));
    const Note autumn = m_store->addNote(QStringLiteral("秋"), 3, QStringLiteral("秋雨"));
    TimelineWidget *page = makeTimeline({spring, summer, autumn});
    NoteListWidget *list = page->noteList();
    const auto submit = [list](const QString &keywords) {
        SearchInfo info;
        info.keywords = keywords;
        list->actionCallback(info, NoteActionId::Search);
    };
    list->selectNote(1);
    QCOMPARE(page->editor()->noteId(), summer.id);
    list->actionCallback(SearchInfo{}, NoteActionId::OpenSearch);

    // The shown note is among the results: it stays highlighted, at its new place.
    submit(QStringLiteral("雨"));
    QTRY_COMPARE(Records::idsOf(list->model()->notes()), QList<int64_t>({summer.id, autumn.id}));
    QCOMPARE(list->selectedIndex(), 0);
    QCOMPARE(page->editor()->noteId(), summer.id);

    // Delete acts on that note, and the one in its place is shown.
    list->view()->setFocus();
    // Delete acts on the highlighted note in the results, trashing summer. autumn, now at row 0,
    // takes the editor.
    QTest::keyClick(list->view(), Qt::Key_Delete);
    QTRY_COMPARE(list->model()->rowCount(), 1);
    QCOMPARE(Records::idsOf(m_store->db().noteDao().getTrash().result()), QList<int64_t>({summer.id}));
    QCOMPARE(page->editor()->noteId(), autumn.id);

    // It is not among them: the first result is highlighted and shown.
    submit(QStringLiteral("樱"));
    QTRY_COMPARE(page->editor()->noteId(), spring.id);
    QCOMPARE(list->selectedIndex(), 0);
    QVERIFY(page->isEditorEditable());

    // Nothing found: the editor shows no note and takes no input.
    submit(QStringLiteral("没有这个词"));
    QTRY_VERIFY(list->emptyLabel()->isVisible());
    QVERIFY(!page->isEditorEditable());
    QVERIFY(page->editor()->contentField()->toPlainText().isEmpty());
    QVERIFY(page->editor()->titleField()->text().isEmpty());
    QVERIFY(page->editor()->contentField()->isReadOnly());

    // Back to all notes: the newest is highlighted and shown again.
    list->actionCallback(SearchInfo{}, NoteActionId::CancelSearch);
    QTRY_COMPARE(list->model()->rowCount(), 2);
    QCOMPARE(list->selectedIndex(), 0);
    QCOMPARE(page->editor()->noteId(), spring.id);
    QVERIFY(page->isEditorEditable());
    const QList<Note> all = m_store->allNotes();
    // All three notes are still stored: the trashed one counts in allNotes.
    QCOMPARE(all.size(), 3);
}

namespace {

// Milliseconds since the epoch at 9:30 local time on the given day. Every note built with it falls
// mid-morning, clear of a day boundary.
int64_t at(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(9, 30)).toMSecsSinceEpoch();
}

// One entry per row from MonthHeaderRole. The expected lists hold an empty string for each row
// that does not start a month.
QStringList monthHeadersOf(const NoteListModel *model)
{
    QStringList headers;
    for (int row = 0; row < model->rowCount(); ++row)
        headers << model->index(row).data(NoteListModel::MonthHeaderRole).toString();
    return headers;
}

} // namespace

// Each row lists which note is moved (picked), to which day, the expected title order and the
// month headers. For example, picked 1 is b (10 December 2026). Moved to 1 June 2024, it becomes
// the oldest, giving acdefb. Its month 2024年6月 starts at the last row, and 2025年1月 stays on f.
void TestTimeline::dateChange_movesTheCardToItsPlaceAtOnce_data()
{
    QTest::addColumn<int>("picked");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QStringList>("headers");
    const QString dec = QStringLiteral("2026年12月");
    const QString nov = QStringLiteral("2026年11月");
    const QString jan = QStringLiteral("2025年1月");
    QTest::addRow("to the oldest, a month of its own")
        << 1 << QDate(2024, 6, 1) << "acdefb" << QStringList{dec, {}, nov, {}, jan, QStringLiteral("2024年6月")};
    QTest::addRow("to the newest, from another month")
        << 4 << QDate(2026, 12, 20) << "eabcdf" << QStringList{dec, {}, {}, {}, nov, jan};
    QTest::addRow("the month's first to the next month")
        << 0 << QDate(2026, 11, 25) << "bcadef" << QStringList{dec, {}, nov, {}, {}, jan};
    QTest::addRow("within its month") << 2 << QDate(2026, 12, 12) << "acbdef" << QStringList{dec, {}, {}, nov, {}, jan};
}

// A date chosen in the editor moves the card to its place among the others at once; the note stays
// chosen and in sight, and the months stay headed right.
void TestTimeline::dateChange_movesTheCardToItsPlaceAtOnce()
{
    QFETCH(int, picked);
    QFETCH(QDate, day);
    QFETCH(QString, order);
    QFETCH(QStringList, headers);
    // Six notes a to f, newest first. Ids run 6 down to 1, and the months span December 2026,
    // November 2026 and January 2025.
    const QList<Note> notes{Records::note(6, at(2026, 12, 16), QStringLiteral("a")),
                            Records::note(5, at(2026, 12, 10), QStringLiteral("b")),
                            Records::note(4, at(2026, 12, 1), QStringLiteral("c")),
                            Records::note(3, at(2026, 11, 20), QStringLiteral("d")),
                            Records::note(2, at(2026, 11, 2), QStringLiteral("e")),
                            Records::note(1, at(2025, 1, 5), QStringLiteral("f"))};
    for (const Note &note : notes)
        m_store->insert(note);
    TimelineWidget *page = makeTimeline(notes);
    NoteListWidget *list = page->noteList();
    list->selectNote(picked);
    const int64_t id = notes.at(picked).id;
    QCOMPARE(page->editor()->noteId(), id);

    // Changing the date reorders the list synchronously, so the checks that follow use plain
    // QCOMPARE.
    page->editor()->changeDate(day);
    QString titles;
    for (const Note &note : list->model()->notes())
        titles += note.title;
    QCOMPARE(titles, order);
    // The note's new row is its title's position in the expected order. For example, b in acdefb
    // is row 5.
    const int row = int(order.indexOf(notes.at(picked).title));
    QCOMPARE(list->selectedIndex(), row);
    QCOMPARE(list->controller()->shownRow(), row);
    QCOMPARE(page->selectedNote().id, id);
    QCOMPARE(page->editor()->noteId(), id);
    QCOMPARE(monthHeadersOf(list->model()), headers);
    // QTRY, because scrolling the moved card into the viewport can settle after the reorder.
    QTRY_VERIFY(list->view()->viewport()->rect().contains(list->view()->visualRect(list->model()->index(row))));

    m_store->db().worker().waitForDone();
    const std::optional<Note> stored = m_store->db().noteDao().getById(id).result();
    QVERIFY(stored);
    QCOMPARE(QDateTime::fromMSecsSinceEpoch(stored->time).date(), day);
    // The stored time falls on the chosen day and equals the time the model holds for the row.
    QCOMPARE(stored->time, list->model()->noteAt(row).time);

    // The keys go on from its new place.
    list->view()->setFocus();
    // From row 0, Down must reach row 1; from any other row, Up must reach the row above. Either
    // way, the keyboard cursor moved with the card.
    QTest::keyClick(list->view(), row == 0 ? Qt::Key_Down : Qt::Key_Up);
    QCOMPARE(list->selectedIndex(), row == 0 ? 1 : row - 1);
}

// made chooses between a new note from Add and the old blank note. The titles and texts are typed
// in turn. byAdd leaves by a second Add instead of choosing the oldest card. kept tells whether
// the note survives.
void TestTimeline::newNoteLeftBlank_isDeletedForGood_data()
{
    QTest::addColumn<bool>("made");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("byAdd");
    QTest::addColumn<bool>("kept");
    QTest::addRow("untouched, another card chosen") << true << QStringList{} << QStringList{} << false << false;
    QTest::addRow("untouched, another new note") << true << QStringList{} << QStringList{} << true << false;
    QTest::addRow("only spaces") << true << QStringList{QStringLiteral("  ")} << QStringList{QStringLiteral(" \n\t")}
                                 << false << false;
    QTest::addRow("a title written, then cleared")
        << true << QStringList{QStringLiteral("周末"), QString()} << QStringList{} << false << true;
    QTest::addRow("text written, then cleared, another new note")
        << true << QStringList{} << QStringList{QStringLiteral("今天"), QString()} << true << true;
    QTest::addRow("an old blank note opened") << false << QStringList{} << QStringList{} << false << true;
}

// A note made with "+" and left without ever holding a title or text is deleted for good (not moved
// to the trash): its card goes, and the note chosen instead stays chosen. Anything once written, or an
// old note, stays.
void TestTimeline::newNoteLeftBlank_isDeletedForGood()
{
    QFETCH(bool, made);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, texts);
    QFETCH(bool, byAdd);
    QFETCH(bool, kept);
    // A note without a title, added before the test starts. It must stay even though it is blank,
    // because it is not new.
    const Note oldBlank = m_store->addNote(QString(), 5);
    // 60 * 24 and 60 * 48 place these notes after the blank note in the list, consistent with
    // their titles for yesterday and the day before.
    const QList<Note> notes{oldBlank, m_store->addNote(QStringLiteral("昨天"), 60 * 24),
                            m_store->addNote(QStringLiteral("前天"), 60 * 48)};
    TimelineWidget *page = makeTimeline(notes);
    NoteListWidget *list = page->noteList();
    int64_t id = oldBlank.id;
    if (made) {
        list->actionCallback(SearchInfo{}, NoteActionId::Add);
        id = list->model()->noteAt(0).id;
        QVERIFY(id != oldBlank.id);
        // The new note is stored before it is edited, so its later removal is a deletion from the
        // store, not a write that never happened.
        m_store->db().worker().waitForDone();
    } else {
        list->selectNote(0);
    }
    QCOMPARE(page->editor()->noteId(), id);
    // Each entry is set in turn. For example, 周末 followed by an empty string leaves the field
    // empty, yet the note was once written in, so it stays.
    for (const QString &title : titles)
        page->editor()->titleField()->setText(title);
    for (const QString &text : texts)
        page->editor()->contentField()->setPlainText(text);

    // Left for the oldest card, or for another new note.
    const int64_t chosen = byAdd ? -1 : notes.at(2).id;
    if (byAdd)
        list->actionCallback(SearchInfo{}, NoteActionId::Add);
    else
        list->selectNote(list->model()->indexOfId(chosen));
    const int64_t shown = byAdd ? list->model()->noteAt(0).id : chosen;
    QCOMPARE(page->editor()->noteId(), shown);

    m_store->db().worker().waitForDone();
    QTRY_COMPARE(list->model()->indexOfId(id) >= 0, kept);
    QCoreApplication::processEvents();
    const QList<int64_t> stored = Records::idsOf(m_store->allNotes());
    QCOMPARE(stored.contains(id), kept);
    // Rows expected: three old notes, plus one if a note was made, plus one if the note was left
    // by Add, minus one if the left note was removed. For example, "untouched, another new note"
    // gives 3 + 1 + 1 - 1 = 4.
    QCOMPARE(list->model()->rowCount(), 3 + (made ? 1 : 0) + (byAdd ? 1 : 0) - (kept ? 0 : 1));
    // The note chosen instead keeps the highlight and the editor.
    QCOMPARE(list->model()->noteAt(list->selectedIndex()).id, shown);
    QCOMPARE(list->controller()->shownRow(), list->selectedIndex());
    QCOMPARE(page->selectedNote().id, shown);
    QCOMPARE(page->editor()->noteId(), shown);
    // None of the old notes, the blank one included, is ever removed.
    for (const Note &note : notes)
        QVERIFY(stored.contains(note.id));
}

void TestTimeline::newNoteLeftBlank_withThePageOrWindow_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("closeWindow");
    QTest::addColumn<bool>("kept");
    QTest::addRow("blank, another page") << QString() << false << false;
    QTest::addRow("blank, the window closed") << QString() << true << false;
    QTest::addRow("titled, another page") << QStringLiteral("标题") << false << true;
    QTest::addRow("titled, the window closed") << QStringLiteral("标题") << true << true;
}

// Going to another page, or closing the window, leaves the new note too.
void TestTimeline::newNoteLeftBlank_withThePageOrWindow()
{
    QFETCH(QString, title);
    QFETCH(bool, closeWindow);
    QFETCH(bool, kept);
    SettingProvider settings(m_store->hive());
    UserProvider user(m_store->hive());
    auto window = std::make_unique<MainWindow>(m_store->ui(), &settings, &user);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    HomePage *home = window->homePage();
    const auto timeline = [home] { return qobject_cast<TimelineWidget *>(home->currentPage()); };
    // A fresh store's timeline lists only the welcome note. The waits after it let the page finish
    // loading before Add.
    QTRY_VERIFY(timeline() && timeline()->noteList()->model()->rowCount() == 1); // the welcome note
    m_store->db().worker().waitForDone();
    QCoreApplication::processEvents();

    auto *bar = qobject_cast<NoteNormalTitle *>(timeline()->noteList()->titleRoute()->bar());
    QVERIFY(bar);
    QTest::mouseClick(bar->addButton(), Qt::LeftButton);
    const int64_t id = timeline()->noteList()->model()->noteAt(0).id;
    QCOMPARE(timeline()->editor()->noteId(), id);
    // An empty title leaves the note blank; 标题 makes it a note to keep.
    timeline()->editor()->titleField()->setText(title);
    // Closing and destroying the window, or switching to the 分类 page, removes the timeline that
    // holds the new note.
    if (closeWindow) {
        window->close();
        window.reset();
    } else {
        home->panel()->entryButton(QStringLiteral("分类"))->click();
    }
    // Deferred deletions run first, then the worker is drained, so the store reflects whatever
    // leaving the note caused.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_store->db().worker().waitForDone();
    const QList<Note> stored = m_store->allNotes();
    QCOMPARE(Records::idsOf(stored).contains(id), kept);
    // Two stored notes (the welcome note and the new one) when it is kept, otherwise only the
    // welcome note.
    QCOMPARE(stored.size(), kept ? 2 : 1);
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QTEST_MAIN(TestTimeline)
#include "tst_timeline.moc"

// The timeline as the home page opens it, on light rows: the editor reads the whole note by id,
// and neither a card's change nor the next keystroke cuts the text.
void TestTimeline::lightRows_editorReadsTheWholeNote_andCardChangesKeepIt()
{
    Category work;
    // The id is fixed, so the category stored in the note can be compared directly.
    work.id = 77;
    work.categoryName = QStringLiteral("工作");
    m_store->db().categoryDao().insert(work).waitForFinished();
    // 3000 characters plus a last line, long enough that the card query returns the note as a
    // partial row, which the check below requires.
    const QString text = QString(3000, QChar(u'长')) + QStringLiteral("\n尾");
    const Note whole = m_store->addNote(QStringLiteral("长"), 1, text);
    const Note other = m_store->addNote(QStringLiteral("短"), 2, QStringLiteral("短文"));
    const QList<Note> cards = m_store->db().noteDao().getCardsByTimeDesc().result();
    QVERIFY(cards.first().partial);
    // Waits for the worker, then reads one note by id. A missing note yields a default Note.
    const auto stored = [this](int64_t id) {
        m_store->db().worker().waitForDone();
        return m_store->db().noteDao().getById(id).result().value_or(Note());
    };

    // A card change made while the whole note is still being read reaches the editor all the same.
    TimelineWidget *page = makeTimeline(cards);
    NoteListWidget *list = page->noteList();
    QCOMPARE(page->editor()->noteId(), whole.id);
    // The category changes right after the page is made, while the whole text may still be
    // loading. The editor must end with both the full text and the category.
    list->controller()->changeCategory(0, work.id);
    QVERIFY(QTest::qWaitForWindowExposed(page));
    QTRY_COMPARE(page->editor()->note().content, text);
    QCOMPARE(page->editor()->note().categoryId, work.id);
    QVERIFY(!page->editor()->contentField()->isReadOnly());

    QTRY_COMPARE(stored(whole.id).categoryId, work.id);
    QCOMPARE(page->editor()->note().content, text);

    QPlainTextEdit *content = page->editor()->contentField();
    content->setFocus();
    content->moveCursor(QTextCursor::End);
    QTest::keyClicks(content, QStringLiteral("!"));
    Note expected = whole;
    expected.categoryId = work.id;
    expected.content = text + QStringLiteral("!");
    // The whole stored note, not just its category, must equal the original with the category set
    // and ! appended, so nothing was cut to the card's partial text.
    QTRY_COMPARE(stored(whole.id), expected);

    // Away and back: the card, a light row once more after a reload, again opens the whole text.
    list->selectNote(1);
    QTRY_COMPARE(page->editor()->noteId(), other.id);
    // The list is reloaded with fresh partial rows. Opening the card again must read the full text
    // once more.
    page->setNotes(m_store->db().noteDao().getCardsByTimeDesc().result());
    list->selectNote(0);
    QTRY_COMPARE(page->editor()->note().content, expected.content);

    list->controller()->deleteNoteAt(0);
    expected.isRemove = 1;
    // Trashing stores the whole note with isRemove set to 1, and it is the only note in the trash.
    QTRY_COMPARE(m_store->db().noteDao().getTrash().result(), QList<Note>{expected});
}

void TestTimeline::searchHits_highlightedInThePreview_untilTheSearchIsLeft_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addRow("light") << false;
    QTest::addRow("dark") << true;
}

// The note opened from a search's results shows every hit highlighted in its preview, on the look's
// highlight colour; the highlight is only drawn (the text is never changed) and goes with the search.
void TestTimeline::searchHits_highlightedInThePreview_untilTheSearchIsLeft()
{
    QFETCH(bool, dark);
    Theme::setPalette(dark ? Palette::night() : Palette::light());
    // The scope guard restores the light palette even when a check fails and returns early.
    const auto restore = qScopeGuard([] { Theme::setPalette(Palette::light()); });
    // rust appears three times, in bold, in upper case in a list item and in fullwidth letters in
    // a table cell. The checks expect all three as hits, each folding to rust.
    const QString text =
        QStringLiteral("学 **rust** 的一天。\n\n- RUST 列表\n- 其他\n\n| Ｒｕｓｔ | 表格 |\n|---|---|\n| a | b |");
    const QList<Note> notes{m_store->addNote(QStringLiteral("别的"), 1, QStringLiteral("无关")),
                            m_store->addNote(QStringLiteral("Rust 日记"), 2, text)};
    TimelineWidget *page = makeTimeline(notes);
    page->noteList()->actionCallback(SearchInfo{QStringLiteral("rust"), {}, {}, {}}, NoteActionId::Search);
    QTRY_COMPARE(page->noteList()->model()->rowCount(), 1);
    QTRY_VERIFY(page->editor()->noteId() == notes.at(1).id && page->isEditorEditable());
    QCOMPARE(page->editor()->searchHighlight(), QStringLiteral("rust"));

    // Switches to the preview and waits for it to finish rendering before its selections are read.
    page->editor()->switchMode();
    MarkdownPreviewWidget *preview = page->editor()->preview();
    QVERIFY(preview);
    QTRY_VERIFY(!preview->isRendering());
    // Each hit must be exactly one occurrence and use the current palette's searchHit and
    // onSearchHit colours. The row count is fixed at 3.
    const auto verifyHits = [preview] {
        const QList<QTextEdit::ExtraSelection> hits = preview->extraSelections();
        QCOMPARE(hits.size(), 3);
        for (const QTextEdit::ExtraSelection &hit : hits) {
            QCOMPARE(SearchText::fold(hit.cursor.selectedText()), QStringLiteral("rust"));
            QCOMPARE(hit.format.background().color(), Theme::palette().searchHit);
            QCOMPARE(hit.format.foreground().color(), Theme::palette().onSearchHit);
        }
    };
    verifyHits();
    // The highlight lives only in the preview's extra selections; the note's content is unchanged.
    QCOMPARE(page->editor()->note().content, text);

    // Written in and shown again: the text is the user's alone, and the new page is highlighted too.
    page->editor()->switchMode();
    QPlainTextEdit *field = page->editor()->contentField();
    field->moveCursor(QTextCursor::End);
    QTest::keyClicks(field, QStringLiteral("!"));
    QCOMPARE(page->editor()->note().content, text + QStringLiteral("!"));
    page->editor()->switchMode();
    QTRY_VERIFY(!preview->isRendering());
    verifyHits();

    page->noteList()->actionCallback(SearchInfo{}, NoteActionId::CancelSearch);
    QTRY_COMPARE(page->noteList()->model()->rowCount(), 2);
    QCOMPARE(page->editor()->noteId(), notes.at(1).id);
    // Leaving the search clears the preview's selections. The note stays open, and its stored text
    // keeps the typed !.
    QVERIFY(preview->extraSelections().isEmpty());
    QTRY_VERIFY(m_store->db().noteDao().getById(notes.at(1).id).result()->content == text + QStringLiteral("!"));
}

// "那年今日": a card over the timeline offers the notes of this day in earlier years, the most recent
// year first and at most three lines; a line opens its note in the editor; the card goes while a
// search shows, and once closed it stays closed that day, in a page made anew too, until the next.
void TestTimeline::memories_offerEarlierYears_openOnClick_closeForTheDay()
{
    const auto at = [](int y, int mo, int d, int h = 10) {
        return QDateTime(QDate(y, mo, d), QTime(h, 0)).toMSecsSinceEpoch();
    };
    // The clock is fixed at 9:00 on 15 June 2026, and the guard releases it on every exit.
    Clock::setFixed(at(2026, 6, 15, 9), true);
    const auto restoreClock = qScopeGuard([] { Clock::reset(); });
    // Four live notes fall on 15 June in earlier years: 2025, 2024 (at 23:00, with no title), 2022
    // and 2021. Note 8 is on that day too, but trashed. Notes 1, 6 and 7 fall on other days.
    const QList<Note> stored{Records::note(1, at(2026, 6, 14), QStringLiteral("昨天")),
                             Records::note(2, at(2025, 6, 15), QStringLiteral("去年今日")),
                             Records::note(3, at(2024, 6, 15, 23), QString(), QStringLiteral("**前年**夜里写的字")),
                             Records::note(4, at(2022, 6, 15), QStringLiteral("四年前")),
                             Records::note(5, at(2021, 6, 15), QStringLiteral("五年前")),
                             Records::note(6, at(2025, 6, 16), QStringLiteral("明天的")),
                             Records::note(7, at(2023, 6, 16), QStringLiteral("三年前的明天")),
                             Records::note(8, at(2025, 6, 15, 8), QStringLiteral("回收站里"), QString(), -1, 1)};
    QList<Note> live;
    for (const Note &note : stored) {
        m_store->insert(note);
        // Only live notes go to the page, as the timeline would load them.
        if (note.isRemove == 0)
            live.append(note);
    }
    // The page expects newest first.
    NoteDao::sortByTimeDesc(live);
    const auto lineTexts = [](const MemoriesCard *card) {
        QStringList texts;
        for (const QPushButton *line : card->lineButtons())
            texts << line->toolTip();
        return texts;
    };

    TimelineWidget *page = makeTimeline(live);
    MemoriesCard *card = page->noteList()->memoriesCard();
    QTRY_VERIFY(card->isVisible());
    // Three lines, most recent year first, each showing years ago and the title. The untitled 2024
    // note shows its text without the markdown.
    QCOMPARE(lineTexts(card),
             QStringList({QStringLiteral("1 年前的今天 · 去年今日"), QStringLiteral("2 年前的今天 · 前年夜里写的字"),
                          QStringLiteral("4 年前的今天 · 四年前")}));
    QVERIFY(card->moreLabel()->isVisible());
    // The fourth memory (2021) does not fit in three lines, so it is counted as one more.
    QCOMPARE(card->moreLabel()->text(), QStringLiteral("…还有 1 篇"));

    // Clicking the second line opens note 3 in the editor and highlights its card in the list.
    QTest::mouseClick(card->lineButtons().at(1), Qt::LeftButton);
    QCOMPARE(page->editor()->noteId(), int64_t(3));
    QCOMPARE(page->noteList()->model()->noteAt(page->noteList()->selectedIndex()).id, int64_t(3));

    page->noteList()->actionCallback(SearchInfo{}, NoteActionId::OpenSearch);
    QVERIFY(!card->isVisible());
    page->noteList()->actionCallback(SearchInfo{}, NoteActionId::CancelSearch);
    QTRY_VERIFY(card->isVisible());

    QTest::mouseClick(card->closeButton(), Qt::LeftButton);
    QVERIFY(!card->isVisible());
    // Closing the card records today's date in the hive, which is what keeps it closed for the
    // rest of the day.
    QCOMPARE(m_store->hive().getMemoriesClosedDay(), QDate(2026, 6, 15));
    // A page made anew the same day does not ask for them.
    page = makeTimeline(live);
    card = page->noteList()->memoriesCard();
    QVERIFY(!card->isVisible());
    // A page made the same day shows no card and holds no memories at all.
    QCOMPARE(card->memoryCount(), 0);

    // The next day brings its own memories, to a window left open over midnight too.
    const auto *dayWatch = page->noteList()->findChild<QTimer *>(QStringLiteral("dayWatch"));
    QVERIFY(dayWatch && dayWatch->isActive());
    // Called directly instead of waiting for the dayWatch timer. The same day changes nothing;
    // with the clock moved to 16 June, the card returns.
    page->noteList()->followTheDay();
    QVERIFY(!card->isVisible());
    Clock::setFixed(at(2026, 6, 16, 9), true);
    page->noteList()->followTheDay();
    QTRY_VERIFY(card->isVisible());
    // On 16 June, two notes match: 2025 (one year ago) and 2023 (three years ago). Both fit, so no
    // count of extra notes is shown.
    QCOMPARE(lineTexts(card),
             QStringList({QStringLiteral("1 年前的今天 · 明天的"), QStringLiteral("3 年前的今天 · 三年前的明天")}));
    QVERIFY(!card->moreLabel()->isVisible());

    // Never over a category's notes or the trash.
    for (const int type : {int(NoteTitleInfo::CategoryList), int(NoteTitleInfo::Trash)}) {
        NoteListWrap wrap;
        wrap.titleInfo.type = type;
        wrap.noteList = live;
        NoteListWidget list(m_store->ui(), wrap);
        list.show();
        list.refreshMemories();
        QVERIFY(!list.memoriesCard()->isVisible());
        QCOMPARE(list.memoriesCard()->memoryCount(), 0);
    }
}
