/*
 * Qt Test cases that drive the note list widget in a real, shown window over a fresh per-test
 * store, feeding it mouse presses, key clicks and title-bar actions and then checking the model's
 * rows, the selection reported through onNoteSelected, and what the note DAO holds afterwards.
 * makeList builds each list and waits until it is exposed and laid out, so every test must call it
 * before touching m_list; cleanup then tears down the window before the store it was built from,
 * and puts the clock back. Store writes finish asynchronously, so results are polled with QTRY_*
 * or read by blocking on a DAO future. Painting is checked two ways: by grabbing pixels and
 * counting one exact colour, and through TextRecorder, a paint device that only collects the text
 * the delegate draws.
 */
#include "AppInstanceFixture.h"
#include "Records.h"
#include "WorkerHold.h"

#include "base/Clock.h"
#include "controls/CircleButton.h"
#include "controls/ConfirmDialogUtil.h"
#include "controls/IconButton.h"
#include "controls/MessageBar.h"
#include "model/Category.h"
#include "notes/NoteCardDelegate.h"
#include "notes/NoteListController.h"
#include "notes/NoteListModel.h"
#include "notes/NoteListWidget.h"
#include "notes/NoteNormalTitle.h"
#include "notes/NoteSearchTitle.h"
#include "notes/NoteTitleRoute.h"
#include "notes/NoteTrashTitle.h"
#include "store/AppDB.h"

#include "theme/Palette.h"
#include "theme/Theme.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLoggingCategory>
#include <QMenu>
#include <QPaintEngine>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <limits>
#include <memory>

// The note list: cards, selection, the card menu, adding, trashing and purging, emptying the
// trash, the search bar and the keys.
class TestNoteList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void emptyList_showsNoNotesFound();
    void cards_showTitleOrUntitledAndTwoLinesOfRawText();
    void leftClick_selectsWithoutMenu();
    void rightClick_opensDeleteAndChangeCategoryAtPointer();
    void addNote_putsStoredUntitledCardFirstAndSelectsIt();
    void addNote_inCategoryListCarriesTheCategory();
    void delete_movesToTrashAndSelectsTheNoteInItsPlace_data();
    void delete_movesToTrashAndSelectsTheNoteInItsPlace();
    void deleteInTrash_purgesTheRow();
    void trashMenu_restore_returnsTheNoteToTheListsItBelongsTo_data();
    void trashMenu_restore_returnsTheNoteToTheListsItBelongsTo();
    void delete_offersUndo_thatPutsTheNoteBack_data();
    void delete_offersUndo_thatPutsTheNoteBack();
    void purgeConfirmation_namesTheNote_data();
    void purgeConfirmation_namesTheNote();
    void changeCategory_storesItAndKeepsTheCard();
    void emptyTrash_asksFirst_data();
    void emptyTrash_asksFirst();
    void searchBar_offersCurrentYearAndTheEightBefore();
    void searchBar_submitSearchesAndCancelRestores();
    void searchBar_dropdownsApplyAtOnce();
    void search_cardsShowSnippetsWithTheHitsHighlighted_data();
    void search_cardsShowSnippetsWithTheHitsHighlighted();
    void searchBar_filtersApplyAtOnceAndClearingRestores();
    void keys_addSearchEscapeArrowsAndDelete();
    void deleteKeyInTrash_asksBeforePurging_data();
    void deleteKeyInTrash_asksBeforePurging();
    void failedInsert_takesTheCardBackAndSaysSo();
    void lightRows_paintTheCardsOfTheWholeNotes_data();
    void lightRows_paintTheCardsOfTheWholeNotes();
    void cardPictures_areResolvedOnlyForCardsShown();
    void keyboardChoice_scrollsTheCardIntoView_data();
    void keyboardChoice_scrollsTheCardIntoView();
    void monthHeaders_headTheFirstCardOfEachMonth_data();
    void monthHeaders_headTheFirstCardOfEachMonth();
    void monthHeaders_keysJumpAndDeletesKeepThemRight();
    void weekdayName_data();
    void weekdayName();

private:
    // Builds a list of title type `type` over `notes`, optionally tied to a category, inside a new
    // top-level window of the card list's width. It waits until the window is exposed and, when
    // there are notes, until row 0 has a layout rectangle. Because it replaces m_window, any list
    // made earlier in the same test is destroyed with it.
    NoteListWidget *makeList(int type, const QList<Note> &notes, std::optional<int64_t> categoryId = {});
    // Viewport point at the centre of the card in `row`. The card sits below the row's gap and any
    // month title, so a click here chooses the note rather than landing on the title band.
    QPoint cardCenter(int row) const;
    // Waits up to the default qWaitFor timeout for a QMenu to become the active popup and returns
    // it; on timeout it records a failure and returns null, which the callers check with QVERIFY.
    QMenu *waitForMenu();
    // Opens the card menu of `row` and chooses the entry `text`.
    void chooseFromCardMenu(int row, const QString &text);
    // Makes a note timed `minutesAgo` minutes before the clock, gives it a body derived from its
    // title, stores it and returns the stored copy.
    Note noteIn(const QString &title, int minutesAgo, int64_t categoryId, int isRemove);
    // Titles of the model's notes in row order, for comparing whole lists in one assertion.
    static QList<QString> titles(const NoteListWidget *list);
    // Two notes in December 2026, one in November 2026 and one in January 2025, stored.
    QList<Note> monthsDiary();
    // The MonthHeaderRole text of each row in order, with an empty string for rows that carry no
    // month title.
    QStringList monthHeaders() const;
    // Every row is laid out at the height its card and month title take now.
    void verifyLayoutFollowsHeaders() const;
    // What the delegate paints as text for `row`, run together.
    QString paintedText(int row) const;

    // Recreated for each test by init, so no stored notes or categories carry over from one test
    // to the next.
    std::unique_ptr<AppInstanceFixture> m_store;
    // Owns the list widget as a child; resetting it deletes the list.
    std::unique_ptr<QWidget> m_window;
    // Not owning: it points into m_window, so it is cleared whenever the window goes.
    NoteListWidget *m_list = nullptr;
};

// Qt Test runs this before every test function.
void TestNoteList::init()
{
    m_store = std::make_unique<AppInstanceFixture>();
}

void TestNoteList::cleanup()
{
    // A menu left open by a failed test would still be the active popup, and waitForMenu in the
    // next test would return it instead of a new one.
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    // The list was built from the fixture's ui context, so the window that owns it is destroyed
    // while the fixture still exists.
    m_window.reset();
    m_list = nullptr;
    // Several tests pin the clock with Clock::setFixed; later tests must see the clock's normal
    // time again.
    Clock::reset();
    m_store.reset();
}

NoteListWidget *TestNoteList::makeList(int type, const QList<Note> &notes, std::optional<int64_t> categoryId)
{
    NoteListWrap wrap;
    wrap.titleInfo.type = type;
    // Every type gets the same title text; the tests tell the modes apart by the bar's class and
    // by titleInfo().type, never by this string.
    wrap.titleInfo.title = QStringLiteral("全部日记");
    wrap.titleInfo.categoryId = categoryId;
    wrap.noteList = notes;
    m_window = std::make_unique<QWidget>();
    // The window matches the list's fixed card width, and 760 px of height shows only the first
    // few cards of a long list, which the scrolling and picture tests rely on.
    m_window->resize(NoteCardDelegate::listWidth, 760);
    // The window is the parent, so the list dies with m_window and needs no delete of its own.
    m_list = new NoteListWidget(m_store->ui(), wrap, {}, m_window.get());
    m_list->resize(NoteCardDelegate::listWidth, 760);
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        QTest::qFail("the list's window was never shown", __FILE__, __LINE__);
    // Key clicks and the focus the tests give to the view reach it only while its window is the
    // active one.
    m_window->activateWindow();
    QApplication::setActiveWindow(m_window.get());
    // An empty list has no row 0, so the wait ends at once; otherwise it lasts until the view has
    // given the first row a valid rectangle, which happens only once layout has reached it.
    if (!QTest::qWaitFor(
            [&] { return notes.isEmpty() || m_list->view()->visualRect(m_list->model()->index(0)).isValid(); }))
        QTest::qFail("the list never laid out its first card", __FILE__, __LINE__);
    return m_list;
}

QPoint TestNoteList::cardCenter(int row) const
{
    const QModelIndex index = m_list->model()->index(row);
    // cardRect maps the row's whole rectangle to the card inside it; for a row with a month title
    // the card starts cardGap plus monthHeaderHeight below the row's top, as the month-header test
    // measures.
    return NoteCardDelegate::cardRect(m_list->view()->visualRect(index), index).center();
}

QMenu *TestNoteList::waitForMenu()
{
    // qobject_cast returns null for a null pointer, so the lambda stays false until some popup
    // that is a QMenu is shown.
    if (!QTest::qWaitFor([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()) != nullptr; }))
        QTest::qFail("no menu opened", __FILE__, __LINE__);
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

void TestNoteList::chooseFromCardMenu(int row, const QString &text)
{
    // A press, not a full click, is enough to open the card menu.
    QTest::mousePress(m_list->view()->viewport(), Qt::RightButton, {}, cardCenter(row));
    QMenu *menu = waitForMenu();
    QVERIFY(menu);
    for (QAction *action : menu->actions()) {
        if (action->text() == text) {
            // Triggering the action skips the menu's own click handling, so the popup is closed by
            // hand below.
            action->trigger();
            menu->close();
            return;
        }
    }
    // Reached only when no entry matched; QFAIL ends the helper, and the calling test stops at its
    // next check.
    QFAIL(qPrintable(QStringLiteral("the card menu has no %1").arg(text)));
}

Note TestNoteList::noteIn(const QString &title, int minutesAgo, int64_t categoryId, int isRemove)
{
    Note note;
    // Minutes become milliseconds before they are subtracted: 10 minutes ago is nowMs minus
    // 600000.
    note.time = Clock::nowMs() - int64_t(minutesAgo) * 60 * 1000;
    // The id is derived from the time plus the minute count, so for the same clock reading 10
    // minutes gives nowMs - 599990 and 30 minutes gives nowMs - 1799970, and notes with different
    // offsets get different ids.
    note.id = note.time + minutesAgo;
    note.title = title;
    note.content = title + QStringLiteral("的正文");
    note.categoryId = categoryId;
    note.isRemove = isRemove;
    // Stored, so restore, delete and purge act on a real row that the DAO checks can read back.
    m_store->insert(note);
    return note;
}

QList<QString> TestNoteList::titles(const NoteListWidget *list)
{
    QList<QString> out;
    for (const Note &n : list->model()->notes())
        out << n.title;
    return out;
}

// With no notes the list hides its view and shows the empty label instead of an empty view.
void TestNoteList::emptyList_showsNoNotesFound()
{
    makeList(NoteTitleInfo::All, {});
    QVERIFY(m_list->emptyLabel()->isVisible());
    QCOMPARE(m_list->emptyLabel()->text(), QStringLiteral("没有找到日记"));
    QVERIFY(!m_list->view()->isVisible());
}

void TestNoteList::cards_showTitleOrUntitledAndTwoLinesOfRawText()
{
    // The Markdown markers and the line breaks must survive on the card as typed; only the third
    // line is dropped.
    Note untitled = m_store->addNote(QString(), 1, QStringLiteral("**粗体** 第一行\n第二行\n第三行"));
    // A title of spaces alone, and a body of 200 wide characters with no line break, which has to
    // wrap.
    Note blanks = m_store->addNote(QStringLiteral("   "), 2, QString(200, QChar(u'长')));
    makeList(NoteTitleInfo::All, {untitled, blanks});
    NoteCardDelegate *delegate = m_list->delegate();
    // A fixed width makes the line breaks independent of the window's size.
    const int width = 300;
    // Raw Markdown with its line breaks; a third line is cut with an ellipsis.
    QCOMPARE(delegate->contentLines(untitled, width),
             QStringList({QStringLiteral("**粗体** 第一行"), QStringLiteral("第二行…")}));
    // The 200 characters fill two wrapped lines, the second ends in an ellipsis, and together they
    // hold fewer than the whole 200, so the rest was cut.
    const QStringList wrapped = delegate->contentLines(blanks, width);
    QVERIFY(!wrapped.at(0).isEmpty());
    QVERIFY(wrapped.at(1).endsWith(QChar(0x2026)));
    QVERIFY(wrapped.at(0).size() + wrapped.at(1).size() < 200);

    // Painting covers every card once without one widget per note.
    QCOMPARE(m_list->view()->findChildren<QLabel *>().size(), 0);
    // Grabbing forces a real paint pass through the delegate; the only check is that it yields an
    // image.
    QImage shot = m_window->grab().toImage();
    QVERIFY(!shot.isNull());
}

void TestNoteList::leftClick_selectsWithoutMenu()
{
    QList<Note> notes;
    // The second argument grows with i; the undo test's getByTimeDesc returns notes made this way
    // in creation order, so n0 is the newest and comes first in the list.
    for (int i = 0; i < 3; ++i)
        notes << m_store->addNote(QStringLiteral("n%1").arg(i), i);
    makeList(NoteTitleInfo::All, notes);
    // Each emission carries the chosen row as its first argument, which the checks below read
    // back.
    QSignalSpy selected(m_list, &NoteListWidget::onNoteSelected);
    QTest::mouseClick(m_list->view()->viewport(), Qt::LeftButton, {}, cardCenter(2));
    QCOMPARE(m_list->selectedIndex(), 2);
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.at(0).at(0).toInt(), 2);
    // Gives a menu that opened by mistake time to appear before the check that none is shown.
    QTest::qWait(50);
    QVERIFY(!QApplication::activePopupWidget());
}

void TestNoteList::rightClick_opensDeleteAndChangeCategoryAtPointer()
{
    QList<Note> notes{m_store->addNote(QStringLiteral("a"), 1), m_store->addNote(QStringLiteral("b"), 2)};
    makeList(NoteTitleInfo::All, notes);
    const QPoint at = cardCenter(1);
    QTest::mousePress(m_list->view()->viewport(), Qt::RightButton, {}, at);
    QMenu *menu = waitForMenu();
    QVERIFY(menu);
    QStringList texts;
    for (QAction *a : menu->actions())
        texts << a->text();
    // The card menu outside the trash holds exactly these two entries, in this order; other tests
    // pick them by position.
    QCOMPARE(texts, QStringList({QStringLiteral("删除"), QStringLiteral("修改分类")}));
    const QPoint global = m_list->view()->viewport()->mapToGlobal(at);
    // The menu opens where the pointer pressed, in global coordinates, with two pixels of slack.
    QVERIFY((menu->pos() - global).manhattanLength() <= 2);
    QCOMPARE(m_list->selectedIndex(), 0); // a right click does not select
    menu->close();                        // dismissing does nothing
    QTest::qWait(20);
    // Closing the menu without choosing leaves both notes and their order untouched.
    QCOMPARE(titles(m_list), QList<QString>({"a", "b"}));
}

void TestNoteList::addNote_putsStoredUntitledCardFirstAndSelectsIt()
{
    QList<Note> notes{m_store->addNote(QStringLiteral("old"), 5)};
    makeList(NoteTitleInfo::All, notes);
    // Selecting before the spy exists keeps this signal out of the count, so the spy sees only
    // what adding the note emits.
    m_list->selectNote(0);
    QSignalSpy selected(m_list, &NoteListWidget::onNoteSelected);
    // A list of all notes shows the normal title bar, whose add button is clicked below.
    auto *bar = qobject_cast<NoteNormalTitle *>(m_list->titleRoute()->bar());
    QVERIFY(bar);
    QTest::mouseClick(bar->addButton(), Qt::LeftButton);
    // The new card goes above the old note, untitled, chosen, and reported once with row 0.
    QCOMPARE(m_list->model()->rowCount(), 2);
    QCOMPARE(m_list->model()->noteAt(0).title, QString());
    QCOMPARE(m_list->selectedIndex(), 0);
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.at(0).at(0).toInt(), 0);
    // It is stored.
    const int64_t id = m_list->model()->noteAt(0).id;
    // The store writes in the background, so the lambda is polled until the new id turns up among
    // the stored notes.
    const auto stored = [this, id] {
        const QList<Note> all = m_store->allNotes();
        return std::any_of(all.cbegin(), all.cend(), [id](const Note &n) { return n.id == id; });
    };
    QTRY_VERIFY(stored());
}

void TestNoteList::addNote_inCategoryListCarriesTheCategory()
{
    // An empty category list: the new note must take the list's category, 42, both on its card and
    // in the store.
    makeList(NoteTitleInfo::CategoryList, {}, int64_t(42));
    m_list->actionCallback(SearchInfo{}, NoteActionId::AddToCategory);
    QCOMPARE(m_list->model()->rowCount(), 1);
    QCOMPARE(m_list->model()->noteAt(0).categoryId, int64_t(42));
    // The view was hidden while the list was empty; the first card brings it back.
    QVERIFY(!m_list->view()->isHidden());
    QTRY_COMPARE(m_store->allNotes().size(), 1);
    QCOMPARE(m_store->allNotes().first().categoryId, int64_t(42));
}

void TestNoteList::delete_movesToTrashAndSelectsTheNoteInItsPlace_data()
{
    // Number of notes, the row deleted, and the row expected chosen afterwards, or -1 when none is
    // left.
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("selectedAfter");
    QTest::addRow("middle card: the next takes its place") << 3 << 1 << 1;
    QTest::addRow("first card") << 3 << 0 << 0;
    // Deleting the last of three rows chooses the new last row, 1, which holds the note that sat
    // just above.
    QTest::addRow("last card: the new last") << 3 << 2 << 1;
    QTest::addRow("only card: nothing left") << 1 << 0 << -1;
}

void TestNoteList::delete_movesToTrashAndSelectsTheNoteInItsPlace()
{
    QFETCH(int, count);
    QFETCH(int, row);
    QFETCH(int, selectedAfter);
    QList<Note> notes;
    for (int i = 0; i < count; ++i)
        notes << m_store->addNote(QStringLiteral("n%1").arg(i), i);
    makeList(NoteTitleInfo::All, notes);
    // Created after makeList, so only the selection that follows the delete is counted.
    QSignalSpy selected(m_list, &NoteListWidget::onNoteSelected);

    QTest::mousePress(m_list->view()->viewport(), Qt::RightButton, {}, cardCenter(row));
    QMenu *menu = waitForMenu();
    QVERIFY(menu);
    // Entry 0 is "删除", as the menu test shows.
    menu->actions().at(0)->trigger();

    QTRY_COMPARE(m_list->model()->rowCount(), count - 1);
    QCOMPARE(m_list->selectedIndex(), selectedAfter);
    QCOMPARE(selected.size(), 1);
    // Exactly one signal, even when the list is left empty and it carries -1.
    QCOMPARE(selected.at(0).at(0).toInt(), selectedAfter);
    if (selectedAfter >= 0)
        QCOMPARE(m_list->model()->noteAt(selectedAfter).id, notes.at(row == count - 1 ? row - 1 : row + 1).id);
    // result() blocks until the DAO's query finishes.
    const QList<Note> trash = m_store->db().noteDao().getTrash().result();
    QCOMPARE(trash.size(), 1);
    QCOMPARE(trash.first().id, notes.at(row).id);
    // A list delete only marks the note as removed; it is moved to the trash and kept in the
    // store.
    QCOMPARE(trash.first().isRemove, 1);
    // Only deleting the single card leaves nothing to show.
    QCOMPARE(m_list->emptyLabel()->isVisible(), count == 1);
}

void TestNoteList::deleteInTrash_purgesTheRow()
{
    // The fourth argument 1 stores the note as already in the trash.
    QList<Note> notes{m_store->addNote(QStringLiteral("t1"), 1, {}, 1),
                      m_store->addNote(QStringLiteral("t2"), 2, {}, 1)};
    makeList(NoteTitleInfo::Trash, notes);
    QVERIFY(qobject_cast<NoteTrashTitle *>(m_list->titleRoute()->bar()));
    // Goes straight to the controller, with no menu, key or confirmation involved.
    m_list->controller()->deleteNoteAt(0);
    QTRY_COMPARE(m_list->model()->rowCount(), 1);
    QCOMPARE(m_list->selectedIndex(), 0);
    // allNotes includes trashed notes, so a count of one with only t2 left means t1 was removed
    // from the store, not merely moved.
    const QList<Note> all = m_store->allNotes();
    QCOMPARE(all.size(), 1);
    QCOMPARE(all.first().title, QStringLiteral("t2"));
}

void TestNoteList::trashMenu_restore_returnsTheNoteToTheListsItBelongsTo_data()
{
    // Type of the second open list, the restored note's age in minutes, its category, and the
    // titles the second list must show afterwards.
    QTest::addColumn<int>("otherType");
    QTest::addColumn<int>("minutesAgo");
    QTest::addColumn<qint64>("categoryId");
    QTest::addColumn<QList<QString>>("otherAfter");
    const int all = NoteTitleInfo::All;
    const int category = NoteTitleInfo::CategoryList;
    // The live notes are 新 at 10 minutes and 旧 at 30, both in category 5; restored at 5 minutes, 回
    // sorts above both.
    QTest::addRow("all notes: newer than every live note") << all << 5 << qint64(5) << QList<QString>{"回", "新", "旧"};
    QTest::addRow("all notes: between, at its own time") << all << 20 << qint64(6) << QList<QString>{"新", "回", "旧"};
    QTest::addRow("all notes: oldest") << all << 50 << qint64(-1) << QList<QString>{"新", "旧", "回"};
    QTest::addRow("its category's list") << category << 20 << qint64(5) << QList<QString>{"新", "回", "旧"};
    // The second list shows category 5, so a note of category 6 does not join it.
    QTest::addRow("another category's list") << category << 20 << qint64(6) << QList<QString>{"新", "旧"};
}

// "恢复" in the trash's card menu stores the note live again; the trash drops the card and an open
// list of the note's notes takes it at its own time, without a reload.
void TestNoteList::trashMenu_restore_returnsTheNoteToTheListsItBelongsTo()
{
    QFETCH(int, otherType);
    QFETCH(int, minutesAgo);
    QFETCH(qint64, categoryId);
    QFETCH(QList<QString>, otherAfter);
    const QList<Note> live{noteIn(QStringLiteral("新"), 10, 5, 0), noteIn(QStringLiteral("旧"), 30, 5, 0)};
    const Note back = noteIn(QStringLiteral("回"), minutesAgo, categoryId, 1);
    const Note stays = noteIn(QStringLiteral("留"), 60, 5, 1);
    makeList(NoteTitleInfo::Trash, {back, stays});
    NoteListWrap wrap;
    wrap.titleInfo.type = otherType;
    // Both kinds of second list carry category 5; only the category list filters by it.
    wrap.titleInfo.categoryId = int64_t(5);
    wrap.noteList = live;
    // A second list over the same store, parented to the window and placed to the right of the
    // first, which must pick up the restore on its own.
    auto *other = new NoteListWidget(m_store->ui(), wrap, {}, m_window.get());
    other->move(NoteCardDelegate::listWidth, 0);
    other->show();

    QTest::mousePress(m_list->view()->viewport(), Qt::RightButton, {}, cardCenter(0));
    QMenu *menu = waitForMenu();
    QVERIFY(menu);
    QStringList texts;
    for (QAction *a : menu->actions())
        texts << a->text();
    QCOMPARE(texts, QStringList({QStringLiteral("恢复"), QStringLiteral("删除"), QStringLiteral("修改分类")}));
    // The menu is checked and closed first; the helper below opens it again to choose "恢复".
    menu->close();
    chooseFromCardMenu(0, QStringLiteral("恢复"));

    QTRY_COMPARE(titles(m_list), QList<QString>{"留"});
    // The trash's remaining note moves up to row 0 and is chosen.
    QCOMPARE(m_list->selectedIndex(), 0);
    QCOMPARE(titles(other), otherAfter);
    // The highlight stays on the note the other list showed.
    QCOMPARE(other->model()->noteAt(other->selectedIndex()).id, live.first().id);
    Note expected = back;
    expected.isRemove = 0;
    // The stored note equals the one trashed except for isRemove, so restoring changes nothing
    // else.
    QCOMPARE(m_store->db().noteDao().getById(back.id).result(), std::optional<Note>(expected));
    QCOMPARE(Records::idsOf(m_store->db().noteDao().getTrash().result()), QList<int64_t>{stays.id});
}

void TestNoteList::delete_offersUndo_thatPutsTheNoteBack_data()
{
    // Whether the note is deleted by the Delete key or the card menu, and whether the list is
    // destroyed before "撤销" is pressed.
    QTest::addColumn<bool>("byKey");
    QTest::addColumn<bool>("listClosedFirst");
    QTest::addRow("card menu") << false << false;
    QTest::addRow("Delete key") << true << false;
    QTest::addRow("card menu, the list closed before 撤销") << false << true;
}

void TestNoteList::delete_offersUndo_thatPutsTheNoteBack()
{
    QFETCH(bool, byKey);
    QFETCH(bool, listClosedFirst);
    QList<Note> notes;
    for (int i = 0; i < 3; ++i)
        notes << m_store->addNote(QStringLiteral("n%1").arg(i), i + 1);
    makeList(NoteTitleInfo::All, notes);
    // The Delete key acts on the chosen note, so row 1 is chosen for both ways of deleting.
    m_list->selectNote(1);
    if (byKey) {
        m_list->view()->setFocus();
        QTest::keyClick(m_list->view(), Qt::Key_Delete);
    } else {
        chooseFromCardMenu(1, QStringLiteral("删除"));
    }
    QTRY_COMPARE(titles(m_list), QList<QString>({"n0", "n2"}));
    QCOMPARE(Records::idsOf(m_store->db().noteDao().getTrash().result()), QList<int64_t>{notes.at(1).id});
    QCOMPARE(MessageBar::lastMessage(), QStringLiteral("已移到回收站"));
    // The undo button is found by object name among the window's children.
    auto *undo = m_window->findChild<QPushButton *>(QStringLiteral("snakeAction"));
    QVERIFY(undo);
    QCOMPARE(undo->text(), QStringLiteral("撤销"));

    if (listClosedFirst) {
        // Undoing after the list is gone must still put the note back in the store.
        delete m_list;
        m_list = nullptr;
    }
    undo->click();
    // The three notes in time order again means n1 was stored live at its own time.
    QTRY_COMPARE(Records::idsOf(m_store->db().noteDao().getByTimeDesc().result()), Records::idsOf(notes));
    QVERIFY(m_store->db().noteDao().getTrash().result().isEmpty());
    if (listClosedFirst)
        return;
    // Back in its place, and shown again.
    QTRY_COMPARE(titles(m_list), QList<QString>({"n0", "n1", "n2"}));
    // The list shows the note back in its place and chooses it again.
    QTRY_COMPARE(m_list->selectedIndex(), 1);
    QCOMPARE(m_list->model()->noteAt(1).isRemove, 0);
    // The action ran once: the bar no longer offers it.
    QVERIFY(undo->isHidden());
}

void TestNoteList::purgeConfirmation_namesTheNote_data()
{
    // The note's title, and the question the purge dialog must show for it.
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("question");
    QTest::addRow("by its title") << QStringLiteral("春游") << QStringLiteral("删除「春游」后无法恢复，确定删除吗？");
    // An untitled note is named by the same placeholder its card shows.
    QTest::addRow("untitled: as its card shows it")
        << QString() << QStringLiteral("删除「(无标题)」后无法恢复，确定删除吗？");
}

void TestNoteList::purgeConfirmation_namesTheNote()
{
    QFETCH(QString, title);
    QFETCH(QString, question);
    // Stored straight into the trash, next to a second trashed note that must survive.
    const Note named = m_store->addNote(title, 1, QStringLiteral("正文"), 1);
    const Note other = m_store->addNote(QStringLiteral("另一篇"), 2, {}, 1);
    makeList(NoteTitleInfo::Trash, {named, other});
    chooseFromCardMenu(0, QStringLiteral("删除"));

    // The real dialog: it names the note, and only "确定" purges it.
    QDialog *dialog = nullptr;
    // No answer is preset with ConfirmDialogUtil here, so the test waits for the modal dialog
    // itself and reads its labels.
    QTRY_VERIFY((dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) != nullptr);
    QStringList texts;
    for (const QLabel *label : dialog->findChildren<QLabel *>())
        texts << label->text();
    // On failure the message lists every label's text, joined by '|'.
    QVERIFY2(texts.contains(question), qPrintable(texts.join(QLatin1Char('|'))));
    // Nothing is purged while the dialog is still open.
    QCOMPARE(m_store->allNotes().size(), 2);
    auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("okButton"));
    QVERIFY(ok);
    QTest::mouseClick(ok, Qt::LeftButton);
    QTRY_COMPARE(titles(m_list), QList<QString>{"另一篇"});
    QCOMPARE(Records::idsOf(m_store->allNotes()), QList<int64_t>{other.id});
}

void TestNoteList::changeCategory_storesItAndKeepsTheCard()
{
    Category work;
    work.categoryName = QStringLiteral("工作");
    // waitForFinished makes sure the category is stored before the category menu lists categories.
    m_store->db().categoryDao().insert(work).waitForFinished();
    QList<Note> notes{m_store->addNote(QStringLiteral("a"), 1)};
    // A category list with id -1; changing the note's category keeps its card in this list.
    makeList(NoteTitleInfo::CategoryList, notes, int64_t(-1));

    QTest::mousePress(m_list->view()->viewport(), Qt::RightButton, {}, cardCenter(0));
    QMenu *menu = waitForMenu();
    QVERIFY(menu);
    // Entry 1 is "修改分类", which opens a second menu of categories.
    menu->actions().at(1)->trigger();
    menu->close();
    QMenu *categories = nullptr;
    // The category menu is told apart from the card menu by its object name.
    QTRY_VERIFY((categories = qobject_cast<QMenu *>(QApplication::activePopupWidget())) &&
                categories->objectName() == QStringLiteral("categoryListMenu"));
    // Only the one stored category is offered.
    QCOMPARE(categories->actions().size(), 1);
    QCOMPARE(categories->actions().first()->text(), QStringLiteral("工作"));
    categories->actions().first()->trigger();
    categories->close();

    QTRY_COMPARE(m_store->allNotes().first().categoryId, work.id);
    QCOMPARE(m_list->model()->rowCount(), 1);
    // The card stays and shows the new category once the store has it.
    QTRY_COMPARE(m_list->model()->noteAt(0).categoryId, work.id);
}

void TestNoteList::emptyTrash_asksFirst_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::addRow("取消 leaves the trash") << false;
    QTest::addRow("确定 purges every note") << true;
}

void TestNoteList::emptyTrash_asksFirst()
{
    QFETCH(bool, confirm);
    QList<Note> notes;
    // Three trashed notes are listed; the live note is stored but not listed, and emptying the
    // trash must leave it alone.
    for (int i = 0; i < 3; ++i)
        notes << m_store->addNote(QStringLiteral("t%1").arg(i), i, {}, 1);
    const Note live = m_store->addNote(QStringLiteral("live"), 9);
    makeList(NoteTitleInfo::Trash, notes);
    QSignalSpy selected(m_list, &NoteListWidget::onNoteSelected);
    auto *bar = qobject_cast<NoteTrashTitle *>(m_list->titleRoute()->bar());
    QVERIFY(bar);
    QCOMPARE(bar->cleanButton()->text(), QStringLiteral("清空"));
    // The count is read before the click so the check below proves exactly one question was asked.
    const int asked = ConfirmDialogUtil::shownCount();
    // The preset answer replaces a click in the dialog, so the test continues without handling a
    // real modal.
    ConfirmDialogUtil::setNextAnswer(confirm);
    QTest::mouseClick(bar->cleanButton(), Qt::LeftButton);
    QCOMPARE(ConfirmDialogUtil::shownCount(), asked + 1);
    if (confirm) {
        QTRY_COMPARE(m_list->model()->rowCount(), 0);
        QVERIFY(m_list->emptyLabel()->isVisible());
        QCOMPARE(m_store->allNotes().size(), 1);
        QCOMPARE(m_store->allNotes().first().id, live.id);
    } else {
        // Gives a purge that should not happen time to run before the counts are read.
        QTest::qWait(50);
        QCOMPARE(m_list->model()->rowCount(), 3);
        QCOMPARE(m_store->allNotes().size(), 4);
    }
    // Emptying the trash reports no selection in either case.
    QCOMPARE(selected.size(), 0);
}

void TestNoteList::searchBar_offersCurrentYearAndTheEightBefore()
{
    // For a date in 2024 the years run from item 1, "2024", down to item 9, "2016", each item's
    // value equal to its index, after the placeholder at item 0.
    const QList<DropdownItem> years = NoteSearchTitle::yearItems(QDate(2024, 6, 1));
    QCOMPARE(years.size(), 10);
    QCOMPARE(years.first().key, QStringLiteral("选择年份"));
    for (int i = 1; i <= 9; ++i) {
        QCOMPARE(years.at(i).key, QString::number(2024 - i + 1));
        QCOMPARE(years.at(i).value, i);
    }
    const QList<DropdownItem> months = NoteSearchTitle::monthItems();
    // A placeholder followed by the twelve months.
    QCOMPARE(months.size(), 13);
    QCOMPARE(months.first().key, QStringLiteral("选择月份"));
    QCOMPARE(months.at(12).key, QStringLiteral("12月"));

    // The bar builds its years from the clock.
    Clock::setFixed(QDateTime(QDate(2031, 3, 4), QTime(12, 0)).toMSecsSinceEpoch());
    makeList(NoteTitleInfo::All, {});
    m_list->actionCallback(SearchInfo{}, NoteActionId::OpenSearch);
    auto *bar = qobject_cast<NoteSearchTitle *>(m_list->titleRoute()->bar());
    QVERIFY(bar);
    QCOMPARE(bar->yearDropdown()->items().at(1).key, QStringLiteral("2031"));
    QCOMPARE(bar->yearDropdown()->items().at(9).key, QStringLiteral("2023"));
    QCOMPARE(bar->yearDropdown()->comboBox()->currentText(), QStringLiteral("选择年份"));
}

void TestNoteList::searchBar_submitSearchesAndCancelRestores()
{
    // "花" appears in the first note's title and body and in the third note's body, but nowhere in
    // the second.
    QList<Note> notes{m_store->addNote(QStringLiteral("春天的花"), 1, QStringLiteral("樱花开了")),
                      m_store->addNote(QStringLiteral("夏天"), 2, QStringLiteral("很热")),
                      m_store->addNote(QStringLiteral("秋天"), 3, QStringLiteral("落叶和花"))};
    makeList(NoteTitleInfo::All, notes);
    auto *normal = qobject_cast<NoteNormalTitle *>(m_list->titleRoute()->bar());
    QTest::mouseClick(normal->searchButton(), Qt::LeftButton);
    auto *bar = qobject_cast<NoteSearchTitle *>(m_list->titleRoute()->bar());
    QVERIFY(bar);
    // The list's current mode is now Search; initType keeps the mode the list was opened in.
    QCOMPARE(m_list->titleInfo().type, int(NoteTitleInfo::Search));
    // The search is the list's current mode; its home mode stays.
    QCOMPARE(m_list->initType(), int(NoteTitleInfo::All));
    QCOMPARE(m_list->model()->rowCount(), 3); // opening the bar keeps the notes

    bar->field()->setText(QStringLiteral("花"));
    // Return submits the words; the list narrows to the two notes that contain "花".
    QTest::keyClick(bar->field(), Qt::Key_Return);
    QTRY_COMPARE(m_list->model()->rowCount(), 2);
    QVERIFY(!titles(m_list).contains(QStringLiteral("夏天")));
    QTRY_COMPARE(bar->hitCountLabel()->text(), QStringLiteral("找到 2 篇"));
    QVERIFY(!bar->hitCountLabel()->isHidden());
    // Submitting keeps the same search bar rather than building a new one.
    QCOMPARE(m_list->titleRoute()->bar(), bar);

    // A year chosen applies at once, with the words in the field; no year brings them back.
    QComboBox *years = bar->yearDropdown()->comboBox();
    // Item 2 is last year, because item 1 is the clock's current year, and every note was made
    // just now.
    years->setCurrentIndex(2); // last year: none of the notes
    // activated is emitted only on user interaction, not by setCurrentIndex, so it is sent by hand
    // as if the user picked the item.
    Q_EMIT years->activated(2);
    QTRY_COMPARE(m_list->model()->rowCount(), 0);
    QTRY_COMPARE(bar->hitCountLabel()->text(), QStringLiteral("找到 0 篇"));
    // Item 0, the placeholder, means no year, and the "花" results return.
    years->setCurrentIndex(0);
    Q_EMIT years->activated(0);
    QTRY_COMPARE(m_list->model()->rowCount(), 2);

    bar->field()->setText(QStringLiteral("没有这个词"));
    // Enter submits as Return does; the unmatched words empty the list.
    QTest::keyClick(bar->field(), Qt::Key_Enter);
    QTRY_VERIFY(m_list->emptyLabel()->isVisible());

    // "取消": the all-notes bar and every note come back; the empty result showed no note, so
    // the first one is highlighted and shown.
    QSignalSpy selected(m_list, &NoteListWidget::onNoteSelected);
    QTest::mouseClick(bar->cancelButton(), Qt::LeftButton);
    QTRY_COMPARE(m_list->model()->rowCount(), 3);
    QVERIFY(qobject_cast<NoteNormalTitle *>(m_list->titleRoute()->bar()));
    QCOMPARE(m_list->titleInfo().type, int(NoteTitleInfo::All));
    QCOMPARE(m_list->initType(), int(NoteTitleInfo::All));
    QCOMPARE(m_list->selectedIndex(), 0);
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.at(0).at(0).toInt(), 0);
}

void TestNoteList::deleteKeyInTrash_asksBeforePurging_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::addRow("取消 keeps the note") << false;
    QTest::addRow("确定 purges it") << true;
}

void TestNoteList::deleteKeyInTrash_asksBeforePurging()
{
    QFETCH(bool, confirm);
    QList<Note> notes{m_store->addNote(QStringLiteral("t1"), 1, {}, 1),
                      m_store->addNote(QStringLiteral("t2"), 2, {}, 1)};
    makeList(NoteTitleInfo::Trash, notes);
    m_list->selectNote(1);
    const int asked = ConfirmDialogUtil::shownCount();
    ConfirmDialogUtil::setNextAnswer(confirm);
    m_list->view()->setFocus();
    QTest::keyClick(m_list->view(), Qt::Key_Delete);
    QCOMPARE(ConfirmDialogUtil::shownCount(), asked + 1);
    if (confirm) {
        QTRY_COMPARE(m_list->model()->rowCount(), 1);
        QCOMPARE(titles(m_list), QList<QString>({"t1"}));
        QCOMPARE(m_store->allNotes().size(), 1);
    } else {
        QTest::qWait(50);
        QCOMPARE(m_list->model()->rowCount(), 2);
        QCOMPARE(m_store->allNotes().size(), 2);
    }
}

void TestNoteList::failedInsert_takesTheCardBackAndSaysSo()
{
    // A stored note, then a dropped note table, so the insert for a new card is bound to fail.
    const Note old = m_store->addNote(QStringLiteral("old"), 5);
    makeList(NoteTitleInfo::All, {old});
    m_store->dropNoteTable();
    QSignalSpy selected(m_list, &NoteListWidget::onNoteSelected);
    // The expected warning is consumed here; a missing one makes the test fail.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^insert error = .*note")));
    {
        // The store waits until the new card has been seen: a failure quicker than the test must not skip it.
        WorkerHold hold(m_store->db());
        m_list->actionCallback(SearchInfo{}, NoteActionId::Add);
        // The new card is in the list at once, before the store has answered.
        QCOMPARE(m_list->model()->rowCount(), 2);
    }
    // After the failure the card is taken out and the old note is back at row 0.
    QTRY_COMPARE(m_list->model()->rowCount(), 1);
    QCOMPARE(m_list->model()->noteAt(0).id, old.id);
    QCOMPARE(m_list->selectedIndex(), 0);
    QCOMPARE(selected.size(), 2); // the new card, then the note in its place
    QCOMPARE(selected.at(1).at(0).toInt(), 0);
    QVERIFY(MessageBar::lastMessage().startsWith(QStringLiteral("保存失败：")));
    QVERIFY(MessageBar::lastMessage().contains(QStringLiteral("no such table")));
}

void TestNoteList::searchBar_dropdownsApplyAtOnce()
{
    // The clock is pinned in 2024, so item 1 of the year list is 2024 and item 2 is 2023.
    Clock::setFixed(QDateTime(QDate(2024, 8, 20), QTime(9, 0)).toMSecsSinceEpoch(), true);
    QList<Note> notes{m_store->addNote(QStringLiteral("a"), 1)};
    makeList(NoteTitleInfo::All, notes);
    m_list->actionCallback(SearchInfo{}, NoteActionId::OpenSearch);
    auto *bar = qobject_cast<NoteSearchTitle *>(m_list->titleRoute()->bar());
    QVERIFY(bar);
    QCOMPARE(bar->searchInfo().year, std::nullopt);
    QCOMPARE(bar->searchInfo().month, std::nullopt);

    bar->yearDropdown()->choose(2);  // "2023"
    // Item 7 is "7月" because item 0 is the placeholder.
    bar->monthDropdown()->choose(7); // "7月"
    QCOMPARE(bar->yearDropdown()->selectedIndex(), 2);
    // The only note was made in August 2024, so July 2023 finds nothing.
    QTRY_VERIFY(m_list->emptyLabel()->isVisible()); // a choice applies at once: 2023/7 has nothing of 2024
    const SearchInfo info = bar->searchInfo();
    QCOMPARE(info.keywords, QString());
    QCOMPARE(info.year, std::optional<int>(2023));
    QCOMPARE(info.month, std::optional<int>(7));

    // Choosing the entry already shown still counts as a choice.
    int changes = 0;
    // A standalone dropdown whose callback counts calls, used only to check that choosing the item
    // already shown calls it.
    DesignDropdownButton again({{QStringLiteral("x"), 0}, {QStringLiteral("y"), 1}}, 108, 1,
                               [&changes](const DropdownItem &) { ++changes; });
    again.choose(1);
    QCOMPARE(changes, 1);

    // Back to every year and month: the note of 2024 again.
    bar->yearDropdown()->choose(0);
    bar->monthDropdown()->choose(0);
    QTRY_COMPARE(m_list->model()->rowCount(), 1);
}

namespace {

// The pixels of `image` in `colour`.
int pixelsOf(const QImage &image, const QColor &colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y).rgb() == colour.rgb();
    return n;
}

// Joins the text of each hit with '|': hits {0,4} and {10,4} in "Rust ... rust" give "Rust|rust".
QString hitTexts(const SearchSnippet::Snippet &snippet)
{
    QStringList hits;
    for (const SearchSnippet::Hit &h : snippet.hits)
        hits << snippet.text.mid(h.start, h.length);
    return hits.join(QLatin1Char('|'));
}

} // namespace

void TestNoteList::search_cardsShowSnippetsWithTheHitsHighlighted_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addRow("light") << false;
    QTest::addRow("dark") << true;
}

// While a search shows its results each card shows the snippet around its first hit, the hits
// drawn on the highlight colour; a hit beyond what a light row holds is found in the whole text,
// a title-only hit shows the text's start and is highlighted in the title; leaving the search gives back the plain
// cards.
void TestNoteList::search_cardsShowSnippetsWithTheHitsHighlighted()
{
    QFETCH(bool, dark);
    // Both palettes are checked, since the highlight colour is read from whichever palette is
    // active.
    Theme::setPalette(dark ? Palette::night() : Palette::light());
    // Puts the light palette back even when a failed check returns from the test early.
    const auto restore = qScopeGuard([] { Theme::setPalette(Palette::light()); });
    // The single hit sits after 60 repeats of filler, beyond what a light row holds, so finding it
    // needs the whole text.
    const QString longText =
        QStringLiteral("开头。") + QStringLiteral("很长的一段文字。").repeated(60) + QStringLiteral("终于写到 RUST 了");
    const QList<Note> notes{m_store->addNote(QStringLiteral("春天"), 1,
                                             QStringLiteral("今天去公园，**樱花**开了。\n晚上学 Rust，rust 真好。")),
                            m_store->addNote(QStringLiteral("Rust 笔记"), 2, QStringLiteral("正文里没有那个词")),
                            m_store->addNote(QStringLiteral("长文"), 3, longText),
                            m_store->addNote(QStringLiteral("别的"), 4, QStringLiteral("无关"))};
    makeList(NoteTitleInfo::All, notes);
    NoteListModel *model = m_list->model();
    // Outside a search the rows carry no snippet, and no highlight colour is painted.
    QVERIFY(!model->data(model->index(0), NoteListModel::SnippetRole).isValid());
    const QImage plain = m_list->view()->viewport()->grab().toImage();
    QCOMPARE(pixelsOf(plain, Theme::palette().searchHit), 0);

    // A search for "rust" in lower case.
    m_list->actionCallback(SearchInfo{QStringLiteral("rust"), {}, {}, {}}, NoteActionId::Search);
    // Three of the four notes match; "别的" does not.
    QTRY_COMPARE(model->rowCount(), 3);
    QCOMPARE(m_list->controller()->searchKeywords(), QStringLiteral("rust"));
    const auto snippetOf = [model](int row) {
        return model->data(model->index(row), NoteListModel::SnippetRole).value<SearchSnippet::Snippet>();
    };
    // The snippet drops the Markdown markers, turns the line break into a space and finds both
    // "Rust" and "rust", so matching ignores case.
    QCOMPARE(snippetOf(0).text, QStringLiteral("今天去公园，樱花开了。 晚上学 Rust，rust 真好。"));
    QCOMPARE(hitTexts(snippetOf(0)), QStringLiteral("Rust|rust"));
    // A note matched only by its title shows the start of its body, with no hits in it.
    QCOMPARE(snippetOf(1).text, QStringLiteral("正文里没有那个词"));
    QVERIFY(snippetOf(1).hits.isEmpty());
    QVERIFY(model->noteAt(2).partial);
    // Polled, because the long note's whole text arrives after its light row; its hit is then
    // found at the end.
    QTRY_COMPARE(hitTexts(snippetOf(2)), QStringLiteral("RUST"));
    // The snippet starts with an ellipsis because the text before the hit was cut.
    QVERIFY(snippetOf(2).text.startsWith(QChar(0x2026)));
    QVERIFY(snippetOf(2).text.endsWith(QStringLiteral("终于写到 RUST 了")));

    // The painted cards carry the highlight behind the hits.
    QTRY_VERIFY(m_list->view()->visualRect(model->index(0)).isValid());
    const QImage found = m_list->view()->viewport()->grab().toImage();
    QVERIFY(pixelsOf(found, Theme::palette().searchHit) > 100);
    const QList<NoteCardDelegate::SnippetLine> lines = m_list->delegate()->snippetLines(snippetOf(0), 300);
    QCOMPARE(lines.size(), 2);
    // The two painted lines together hold the whole snippet, with nothing dropped at the wrap.
    QCOMPARE(lines.at(0).text + lines.at(1).text, snippetOf(0).text);
    // A hit in the title is highlighted there too: the second card's text holds none.
    const NoteCardDelegate::SnippetLine title =
        m_list->delegate()->titleLine(model->noteAt(1), QStringLiteral("rust"), 300);
    QCOMPARE(title.text, QStringLiteral("Rust 笔记"));
    // The title hit covers the first four characters, "Rust".
    QCOMPARE(title.hits, (QList<SearchSnippet::Hit>{{0, 4}}));
    const QRect second = m_list->view()->visualRect(model->index(1));
    // Only the second card's rectangle is counted, so its highlight must come from the title, its
    // body having no hit.
    QVERIFY(pixelsOf(found.copy(second), Theme::palette().searchHit) > 20);

    // Leaving the search brings back all four notes, clears the keywords and the snippets, and
    // removes every highlight pixel.
    m_list->actionCallback(SearchInfo{}, NoteActionId::CancelSearch);
    QTRY_COMPARE(model->rowCount(), 4);
    QTRY_VERIFY(m_list->view()->visualRect(model->index(0)).isValid());
    QCOMPARE(m_list->controller()->searchKeywords(), QString());
    QVERIFY(!model->data(model->index(0), NoteListModel::SnippetRole).isValid());
    QCOMPARE(pixelsOf(m_list->view()->viewport()->grab().toImage(), Theme::palette().searchHit), 0);
}

void TestNoteList::searchBar_filtersApplyAtOnceAndClearingRestores()
{
    Note sunny = m_store->addNote(QStringLiteral("sunny"), 1);
    Note rainy = m_store->addNote(QStringLiteral("rainy"), 2);
    // Only rainy gets weather 4 and a place, so each filter below singles it out.
    rainy.weather = 4;
    rainy.weatherLevel = 0;
    rainy.location = QStringLiteral("West Lake 杭州");
    // waitForFinished makes the weather and place part of the stored note before the list is
    // built.
    m_store->db().noteDao().update(rainy).waitForFinished();
    makeList(NoteTitleInfo::All, {sunny, rainy});
    m_list->actionCallback(SearchInfo{}, NoteActionId::OpenSearch);
    auto *bar = qobject_cast<NoteSearchTitle *>(m_list->titleRoute()->bar());
    QVERIFY(bar);
    // The filter panel stays hidden until the filter button is clicked.
    QVERIFY(!bar->filterPanel()->isVisibleTo(bar));
    bar->filterButton()->click();
    QVERIFY(bar->filterPanel()->isVisibleTo(bar));

    // A weather chosen searches at once, without Enter, and the count follows.
    const int smallRain = int(NoteSearchTitle::weatherItems().indexOf(DropdownItem{QStringLiteral("小雨"), 4}));
    QVERIFY(smallRain > 0);
    bar->weatherDropdown()->choose(smallRain);
    QTRY_COMPARE(titles(m_list), QList<QString>{QStringLiteral("rainy")});
    QTRY_COMPARE(bar->hitCountLabel()->text(), QStringLiteral("找到 1 篇"));
    // The filter button's label counts the filters in effect.
    QCOMPARE(bar->filterButton()->text(), QStringLiteral("筛选 1"));

    // The place narrows further as it is typed; Latin letters in any case.
    QTest::keyClicks(bar->placeField(), QStringLiteral("west"));
    QTRY_COMPARE(titles(m_list), QList<QString>{QStringLiteral("rainy")});
    // Appending "x" makes "westx", which matches no place.
    QTest::keyClicks(bar->placeField(), QStringLiteral("x"));
    QTRY_VERIFY(m_list->emptyLabel()->isVisible());
    QTRY_COMPARE(bar->hitCountLabel()->text(), QStringLiteral("找到 0 篇"));

    // Clearing restores every note, in one search.
    bar->clearFiltersButton()->click();
    QTRY_COMPARE(m_list->model()->rowCount(), 2);
    QCOMPARE(bar->filterButton()->text(), QStringLiteral("筛选"));
    // Clearing leaves the filters equal to a default SearchFilters.
    QCOMPARE(bar->searchInfo().filters, SearchFilters{});

    // A span of days that ends before the notes leaves none.
    bar->toEdit()->setDate(QDate(2001, 1, 1));
    QTRY_VERIFY(m_list->emptyLabel()->isVisible());
    QCOMPARE(bar->searchInfo().filters.to, std::optional<QDate>(QDate(2001, 1, 1)));
}

void TestNoteList::keys_addSearchEscapeArrowsAndDelete()
{
    QList<Note> notes;
    for (int i = 0; i < 3; ++i)
        notes << m_store->addNote(QStringLiteral("n%1").arg(i), i);
    makeList(NoteTitleInfo::All, notes);
    // Key events reach the view only once its window is active.
    QTRY_VERIFY(QApplication::activeWindow() == m_window.get());
    m_list->view()->setFocus();

    // Row 0 starts chosen, so the first Down moves to row 1.
    QTest::keyClick(m_list->view(), Qt::Key_Down);
    QCOMPARE(m_list->selectedIndex(), 1);
    QTest::keyClick(m_list->view(), Qt::Key_Down);
    // Down on the last row stays there: the two presses end at row 2, not beyond.
    QTest::keyClick(m_list->view(), Qt::Key_Down);
    QCOMPARE(m_list->selectedIndex(), 2);
    QTest::keyClick(m_list->view(), Qt::Key_Up);
    QCOMPARE(m_list->selectedIndex(), 1);

    // Delete outside the trash moves the chosen note, n1, to the trash without asking.
    QTest::keyClick(m_list->view(), Qt::Key_Delete);
    QTRY_COMPARE(m_list->model()->rowCount(), 2);
    QCOMPARE(m_store->db().noteDao().getTrash().result().first().title, QStringLiteral("n1"));

    // Ctrl+N adds an untitled note at the top.
    QTest::keyClick(m_list->view(), Qt::Key_N, Qt::ControlModifier);
    QTRY_COMPARE(m_list->model()->rowCount(), 3);
    QCOMPARE(m_list->model()->noteAt(0).title, QString());

    // Ctrl+F switches to the search bar and gives its field the focus; Escape in the field goes
    // back to the normal bar.
    QTest::keyClick(m_list->view(), Qt::Key_F, Qt::ControlModifier);
    auto *bar = qobject_cast<NoteSearchTitle *>(m_list->titleRoute()->bar());
    QVERIFY(bar);
    QTRY_VERIFY(bar->field()->hasFocus());
    QTest::keyClick(bar->field(), Qt::Key_Escape);
    QTRY_VERIFY(qobject_cast<NoteNormalTitle *>(m_list->titleRoute()->bar()));
}

namespace {

// Messages from the picture loader seen while the list is built.
QStringList g_picturePaths;

// Installed as the message handler, it keeps only lines that begin "content = " and drops all
// other output while installed.
void collectPicturePaths(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (message.startsWith(QStringLiteral("content = ")))
        g_picturePaths.append(message);
}

// The logging filter that was in place before the test's own one, kept so it can be chained and
// put back.
QLoggingCategory::CategoryFilter g_rules = nullptr;

// The tests run with info lines off; this turns on the picture loader's lines, which name the
// picture and so belong to the diary's own category.
void infoOn(QLoggingCategory *category)
{
    // The earlier rules run first, so only info output of this one category is turned on on top of
    // them.
    g_rules(category);
    if (qstrcmp(category->categoryName(), "orvalen.diary") == 0)
        category->setEnabled(QtInfoMsg, true);
}

} // namespace

// Measuring a long list tells which cards have a picture without resolving (and reporting) the
// picture of every card; a card reports its picture when it is first shown.
void TestNoteList::cardPictures_areResolvedOnlyForCardsShown()
{
    QList<Note> notes;
    // Sixty notes with falling times; every odd one holds a picture link.
    for (int i = 0; i < 60; ++i) {
        Note n = Records::note(100 + i, 100'000 - i, QStringLiteral("t%1").arg(i),
                               i % 2 ? QStringLiteral("![p](assets:///image/p%1.png)").arg(i) : QStringLiteral("text"));
        notes.append(n);
    }
    // Installing a null filter brings back Qt's default and returns the filter that was active,
    // which is saved to chain and restore.
    g_rules = QLoggingCategory::installFilter(nullptr);
    // Qt applies the new filter to every existing category at once.
    QLoggingCategory::installFilter(infoOn);
    g_picturePaths.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectPicturePaths);
    makeList(NoteTitleInfo::All, notes);
    // Waits for the first picture report, which comes only once cards are shown.
    QVERIFY(QTest::qWaitFor([&] { return !g_picturePaths.isEmpty(); }));
    QCoreApplication::processEvents();
    // The handler and the filter are put back before the checks, so failure output is printed
    // normally.
    qInstallMessageHandler(previous);
    QLoggingCategory::installFilter(g_rules);

    const QModelIndex last = m_list->model()->index(59);
    // The last card is off screen, so its picture should not have been resolved.
    QVERIFY(!m_list->view()->viewport()->rect().intersects(m_list->view()->visualRect(last)));
    // Thirty notes have pictures; fewer reports than that means not every one was resolved.
    QVERIFY(g_picturePaths.size() < 30);
    // A separate delegate resolves each path from scratch; hasPicture must agree with it for all
    // sixty notes.
    NoteCardDelegate fresh(m_store->ui().images);
    for (const Note &n : notes)
        QCOMPARE(m_list->delegate()->hasPicture(n), !fresh.imagePath(n).isEmpty());
    // Every card is measured with its picture (odd rows) or without it.
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, NoteCardDelegate::listWidth, 0);
    // Row 59 is odd and has a picture, row 58 is even and has none, so the first is measured
    // taller.
    QVERIFY(m_list->delegate()->sizeHint(option, last).height() >
            m_list->delegate()->sizeHint(option, m_list->model()->index(58)).height());
}

namespace {

// A paint device that keeps the texts painted on it and draws nothing.
class TextRecorder final : public QPaintDevice
{
public:
    explicit TextRecorder(QSize size) : m_size(size), m_engine(this) {}
    // paintEngine is const but must hand out a usable engine, which is why the engine member is
    // mutable.
    QPaintEngine *paintEngine() const override { return &m_engine; }
    QString texts;

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            // Millimetres from pixels at 96 dpi: px * 25.4 / 96 = px * 254 / 960, so 300 px gives
            // 79 mm after integer division.
            return m_size.width() * 254 / 960;
        case PdmHeightMM:
            return m_size.height() * 254 / 960;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            // 96 dpi on both axes, so fonts given in points get the same pixel sizes as on a 96
            // dpi screen.
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return std::numeric_limits<int>::max();
        }
        // Metrics not listed above report 0.
        return 0;
    }

private:
    class Engine final : public QPaintEngine
    {
    public:
        // Claiming every feature keeps QPainter from emulating operations the engine lacks, so
        // text reaches drawTextItem as text items.
        explicit Engine(TextRecorder *device) : QPaintEngine(AllFeatures), m_device(device) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
        void drawPath(const QPainterPath &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
        // Each text item's text is appended to the device's texts as it is drawn.
        void drawTextItem(const QPointF &, const QTextItem &item) override { m_device->texts += item.text(); }
        Type type() const override { return User; }

    private:
        TextRecorder *m_device;
    };

    QSize m_size;
    mutable Engine m_engine;
};

} // namespace

QList<Note> TestNoteList::monthsDiary()
{
    // Each note is stamped at 09:30 local time on its day.
    const auto at = [](int year, int month, int day) {
        return QDateTime(QDate(year, month, day), QTime(9, 30)).toMSecsSinceEpoch();
    };
    // Listed newest first, with ids from 4 down to 1: two December 2026 notes, one on 30 November
    // 2026 and one in January 2025.
    const QList<Note> notes{Records::note(4, at(2026, 12, 16), QStringLiteral("十二月中"), QStringLiteral("冬天")),
                            Records::note(3, at(2026, 12, 1), QStringLiteral("十二月初")),
                            Records::note(2, at(2026, 11, 30), QStringLiteral("十一月末")),
                            Records::note(1, at(2025, 1, 5), QStringLiteral("一月"))};
    for (const Note &note : notes)
        m_store->insert(note);
    return notes;
}

QStringList TestNoteList::monthHeaders() const
{
    QStringList headers;
    for (int row = 0; row < m_list->model()->rowCount(); ++row)
        headers << m_list->model()->index(row).data(NoteListModel::MonthHeaderRole).toString();
    return headers;
}

void TestNoteList::verifyLayoutFollowsHeaders() const
{
    // Waits until the last row has a rectangle, that is, until layout has reached the end of the
    // list.
    QTRY_VERIFY(m_list->model()->rowCount() == 0 ||
                m_list->view()->visualRect(m_list->model()->index(m_list->model()->rowCount() - 1)).isValid());
    for (int row = 0; row < m_list->model()->rowCount(); ++row) {
        const QModelIndex index = m_list->model()->index(row);
        QStyleOptionViewItem option;
        option.rect = m_list->view()->visualRect(index);
        // Each row's height must equal the delegate's current size hint, so a row that gains or
        // loses a month title is measured again.
        QCOMPARE(option.rect.height(), m_list->delegate()->sizeHint(option, index).height());
        if (row > 0)
            QCOMPARE(option.rect.top(), m_list->view()->visualRect(m_list->model()->index(row - 1)).bottom() + 1);
    }
}

QString TestNoteList::paintedText(int row) const
{
    const QModelIndex index = m_list->model()->index(row);
    QStyleOptionViewItem option;
    // The row is shifted to y = 0 because the recorder's coordinates start at its own top.
    option.rect = m_list->view()->visualRect(index).translated(0, -m_list->view()->visualRect(index).top());
    TextRecorder device(option.rect.size());
    QPainter painter(&device);
    m_list->delegate()->paint(&painter, option, index);
    // The painter is ended before the texts are read.
    painter.end();
    return device.texts;
}

void TestNoteList::monthHeaders_headTheFirstCardOfEachMonth_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("searched");
    QTest::addColumn<QStringList>("headers");
    // A title only on the first card of each month: row 1, 1 December, shares row 0's month and
    // has none.
    const QStringList byMonth{QStringLiteral("2026年12月"), QString(), QStringLiteral("2026年11月"),
                              QStringLiteral("2025年1月")};
    // Search results and the trash show no month titles.
    const QStringList plain{QString(), QString(), QString(), QString()};
    QTest::addRow("timeline") << int(NoteTitleInfo::All) << false << byMonth;
    QTest::addRow("a category's notes") << int(NoteTitleInfo::CategoryList) << false << byMonth;
    QTest::addRow("search results: plain") << int(NoteTitleInfo::All) << true << plain;
    QTest::addRow("trash: plain") << int(NoteTitleInfo::Trash) << false << plain;
}

// A month's first card carries the month's title above it, in its own row: the title is painted,
// the row is taller by it, and a press on the title chooses no note.
void TestNoteList::monthHeaders_headTheFirstCardOfEachMonth()
{
    QFETCH(int, type);
    QFETCH(bool, searched);
    QFETCH(QStringList, headers);
    // The category id -1 is passed for every type; only the category list reads it.
    makeList(type, monthsDiary(), int64_t(-1));
    if (searched) {
        m_list->actionCallback(SearchInfo{}, NoteActionId::OpenSearch);
        // An empty search matches all four notes while leaving the list in search mode.
        m_list->actionCallback(SearchInfo{}, NoteActionId::Search);
        QTRY_COMPARE(m_list->titleInfo().type, int(NoteTitleInfo::Search));
        QTRY_COMPARE(m_list->model()->rowCount(), 4);
        // Waits until the search results have replaced the rows that carried month titles.
        QTRY_VERIFY(monthHeaders().first().isEmpty());
    }
    QCOMPARE(monthHeaders(), headers);
    verifyLayoutFollowsHeaders();
    for (int row = 0; row < headers.size(); ++row) {
        const QString painted = paintedText(row);
        // The month's title first, then the card, whose date line carries the weekday.
        if (headers.at(row).isEmpty())
            QVERIFY2(!painted.contains(QStringLiteral("年")), qPrintable(painted));
        else
            QVERIFY2(painted.startsWith(headers.at(row)), qPrintable(painted));
    }
    QVERIFY(paintedText(1).contains(QStringLiteral("2026/12/01 周二")));
    QVERIFY(paintedText(3).contains(QStringLiteral("2025/01/05 周日")));

    // The third card's title band is not a card.
    const QModelIndex third = m_list->model()->index(2);
    const QRect item = m_list->view()->visualRect(third);
    const QRect card = NoteCardDelegate::cardRect(item, third);
    // A headed row's card starts cardGap plus the header's height below the row's top; an unheaded
    // one starts cardGap below.
    QCOMPARE(card.top() - item.top(),
             NoteCardDelegate::cardGap + (headers.at(2).isEmpty() ? 0 : NoteCardDelegate::monthHeaderHeight));
    // A click 8 px above the card lands in the gap or the month title, and row 0 stays chosen.
    QTest::mouseClick(m_list->view()->viewport(), Qt::LeftButton, {}, QPoint(card.center().x(), card.top() - 8));
    QCOMPARE(m_list->selectedIndex(), 0);
    QTest::mouseClick(m_list->view()->viewport(), Qt::LeftButton, {}, card.center());
    QCOMPARE(m_list->selectedIndex(), 2);
}

// The keys step from note to note past the titles, the calendar lands on a card, and deleting a
// month's only note, or its first, leaves every month headed once.
void TestNoteList::monthHeaders_keysJumpAndDeletesKeepThemRight()
{
    const QList<Note> notes = monthsDiary();
    makeList(NoteTitleInfo::All, notes);
    QSignalSpy selected(m_list, &NoteListWidget::onNoteSelected);
    m_list->view()->setFocus();
    // Down three times and Up once: rows 1, 2, 3, then 2, each reported once, so the titles are no
    // stops of their own.
    for (int key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up})
        QTest::keyClick(m_list->view(), Qt::Key(key));
    QCOMPARE(m_list->selectedIndex(), 2);
    QList<int> rows;
    for (const QList<QVariant> &signal : selected)
        rows << signal.at(0).toInt();
    QCOMPARE(rows, (QList<int>{1, 2, 3, 2}));

    // The calendar's day without notes lands on the nearest earlier card.
    QCOMPARE(m_list->jumpToDay(QDate(2026, 12, 10)), QDate(2026, 12, 1));
    QCOMPARE(m_list->selectedIndex(), 1);
    QCOMPARE(m_list->jumpToDay(QDate(2026, 11, 30)), QDate(2026, 11, 30));
    QCOMPARE(m_list->selectedIndex(), 2);
    // The card chosen by the jump is scrolled onto the screen.
    QVERIFY(m_list->view()->viewport()->rect().intersects(m_list->view()->visualRect(m_list->model()->index(2))));

    // November's only note goes, and its title with it.
    QTest::keyClick(m_list->view(), Qt::Key_Delete);
    QTRY_COMPARE(m_list->model()->rowCount(), 3);
    QCOMPARE(monthHeaders(), (QStringList{QStringLiteral("2026年12月"), QString(), QStringLiteral("2025年1月")}));
    verifyLayoutFollowsHeaders();

    // December's first note goes: the next December note takes the title.
    m_list->selectNote(0);
    QTest::keyClick(m_list->view(), Qt::Key_Delete);
    QTRY_COMPARE(m_list->model()->rowCount(), 2);
    QCOMPARE(m_list->model()->noteAt(0).id, notes.at(1).id);
    QCOMPARE(monthHeaders(), (QStringList{QStringLiteral("2026年12月"), QStringLiteral("2025年1月")}));
    verifyLayoutFollowsHeaders();
    QCOMPARE(m_list->selectedIndex(), 0);
}

void TestNoteList::weekdayName_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("name");
    QTest::addRow("Monday") << QDate(2026, 11, 30) << QStringLiteral("周一");
    QTest::addRow("Tuesday") << QDate(2026, 12, 1) << QStringLiteral("周二");
    QTest::addRow("Wednesday") << QDate(2026, 12, 16) << QStringLiteral("周三");
    QTest::addRow("Thursday, leap day") << QDate(2024, 2, 29) << QStringLiteral("周四");
    QTest::addRow("Friday") << QDate(2026, 12, 18) << QStringLiteral("周五");
    QTest::addRow("Saturday") << QDate(2000, 1, 1) << QStringLiteral("周六");
    QTest::addRow("Sunday") << QDate(2025, 1, 5) << QStringLiteral("周日");
    // An invalid date has no weekday and gives an empty name.
    QTest::addRow("no date") << QDate() << QString();
}

void TestNoteList::weekdayName()
{
    QFETCH(QDate, day);
    QFETCH(QString, name);
    QCOMPARE(NoteCardDelegate::weekdayName(day), name);
}

void TestNoteList::keyboardChoice_scrollsTheCardIntoView_data()
{
    // The keys pressed, in order, and the row that must end up chosen.
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("chosen");
    QTest::addRow("End: the last card") << QList<int>{Qt::Key_End} << 2999;
    // Up right after End chooses row 2998 while layout is still running.
    QTest::addRow("End, then Up before the layout ends") << QList<int>{Qt::Key_End, Qt::Key_Up} << 2998;
    QTest::addRow("End, then Home: the later choice wins") << QList<int>{Qt::Key_End, Qt::Key_Home} << 0;
}

// A card chosen from the keyboard far down a long list, still being laid out, is scrolled into view
// once the layout has placed it; a later choice replaces one still waiting.
void TestNoteList::keyboardChoice_scrollsTheCardIntoView()
{
    QFETCH(QList<int>, keys);
    QFETCH(int, chosen);
    QList<Note> notes;
    // Three thousand notes, every third with a picture, so rows differ in height and layout takes
    // a while.
    for (int i = 0; i < 3000; ++i)
        notes.append(Records::note(200 + i, 100'000 - i, QStringLiteral("k%1").arg(i),
                                   i % 3 ? QStringLiteral("text") : QStringLiteral("![p](assets:///image/p.png)")));
    makeList(NoteTitleInfo::All, notes);
    QListView *view = m_list->view();
    const auto placed = [&](int row) { return view->visualRect(m_list->model()->index(row)).isValid(); };
    const auto onScreen = [&](int row) {
        return view->viewport()->rect().intersects(view->visualRect(m_list->model()->index(row)));
    };
    // Straight after makeList the last row has no rectangle yet, so the keys are pressed
    // mid-layout.
    QVERIFY(!placed(2999)); // still being laid out
    for (const int key : keys)
        QTest::keyClick(view, Qt::Key(key));
    QCOMPARE(m_list->selectedIndex(), chosen);
    QTRY_VERIFY(placed(2999));
    QTRY_VERIFY(onScreen(chosen));
    // After Home, the earlier End must not scroll to the last row once layout reaches it.
    if (chosen == 0)
        QVERIFY(!onScreen(2999));
}

// Creates the QApplication and runs every slot; the moc include is needed because the Q_OBJECT
// class lives in this .cpp file.
QTEST_MAIN(TestNoteList)
#include "tst_notelist.moc"

void TestNoteList::lightRows_paintTheCardsOfTheWholeNotes_data()
{
    QTest::addColumn<QString>("content");
    // Cases: a short body, 4000 characters that wrap, 900 short lines, a picture past 3000
    // characters, and a picture link that starts at character 240 and runs on past it.
    QTest::addRow("short") << QStringLiteral("一行\n二行");
    QTest::addRow("long, lines wrapped") << QString(4000, QChar(u'长'));
    QTest::addRow("long, many short lines") << QStringLiteral("a\n").repeated(900);
    QTest::addRow("picture far down") << QString(3000, QLatin1Char('x')) +
                                             QStringLiteral("\n![p](assets:///image/deep.png)\n");
    QTest::addRow("picture across the cut") << QString(240, QLatin1Char('x')) +
                                                   QStringLiteral("![p](assets:///image/cut.png)") +
                                                   QString(500, QLatin1Char('y'));
}

// The timeline holds light rows; each card shows what the card of the whole note shows.
void TestNoteList::lightRows_paintTheCardsOfTheWholeNotes()
{
    QFETCH(QString, content);
    const Note whole = m_store->addNote(QStringLiteral("标题"), 1, content);
    // getCardsByTimeDesc returns the light rows the timeline is built from, not the whole notes.
    const QList<Note> cards = m_store->db().noteDao().getCardsByTimeDesc().result();
    QCOMPARE(cards.size(), 1);
    makeList(NoteTitleInfo::All, cards);
    // A delegate fed the whole note gives the reference text and picture each light card must
    // match.
    NoteCardDelegate wholeCards(m_store->ui().images);
    const int width = 300;
    QCOMPARE(m_list->delegate()->contentLines(cards.first(), width), wholeCards.contentLines(whole, width));
    QCOMPARE(m_list->delegate()->imagePath(cards.first()), wholeCards.imagePath(whole));
}
