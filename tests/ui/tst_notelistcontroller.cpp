// What a note list does, without any widget, over a real database: inserting, moving to the trash
// and back, purging, searching and leaving the search, changing a category, and failures told.
#include "AppInstanceFixture.h"
#include "Records.h"
#include "WorkerHold.h"

#include "base/Errors.h"
#include "notes/NoteListController.h"
#include "notes/NoteListModel.h"
#include "notes/NoteTrash.h"
#include "store/AppDB.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

// Tests the note list controller against a real database, with no widget, through the signals it
// emits and the model it fills. Each test function gets a fresh fixture from init(). makeList
// wraps the given notes and a title mode into a NoteListWrap and builds the controller from the
// fixture's ui(). Signal spies record what the controller announces right away. QTRY waits stand
// in for database writes that finish later, on the worker.
class TestNoteListController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A new fixture per test function, so no notes, trash or dropped table carry over between
    // tests.
    void init() { m_store = std::make_unique<AppInstanceFixture>(); }
    void cleanup()
    {
        // The controller goes before the fixture because it was built from the fixture's ui(); the
        // reverse order would leave the controller outliving what it was given.
        m_list.reset();
        m_store.reset();
    }

    void insert_putsTheNewNoteFirst_showsAndStoresIt();
    void trash_removesTheCard_andUndoPutsItBackByTime_data();
    void trash_removesTheCard_andUndoPutsItBackByTime();
    void deleteInTheTrash_purgesTheRow();
    void searchThenCancel_restoresTheHomeList_data();
    void searchThenCancel_restoresTheHomeList();
    void changeCategory_reachesTheEditorFirst_thenIsStored();
    void failedWrites_areReported_andTakenBack();

private:
    // Replaces any earlier controller held in m_list; the returned pointer stays owned by m_list.
    NoteListController *makeList(int type, const QList<Note> &notes, std::optional<int64_t> categoryId = {});
    QList<QString> titles() const;
    QList<Note> m_notes; // the live notes, newest first

    std::unique_ptr<AppInstanceFixture> m_store;
    std::unique_ptr<NoteListController> m_list;
};

NoteListController *TestNoteListController::makeList(int type, const QList<Note> &notes,
                                                     std::optional<int64_t> categoryId)
{
    NoteListWrap wrap;
    wrap.titleInfo.type = type;
    wrap.titleInfo.categoryId = categoryId;
    wrap.noteList = notes;
    // Assigning here destroys the previous controller, if there was one.
    m_list = std::make_unique<NoteListController>(m_store->ui(), wrap);
    return m_list.get();
}

QList<QString> TestNoteListController::titles() const
{
    QList<QString> out;
    for (const Note &n : m_list->model()->notes())
        out << n.title;
    return out;
}

void TestNoteListController::insert_putsTheNewNoteFirst_showsAndStoresIt()
{
    const QList<Note> notes{m_store->addNote(QStringLiteral("a"), 1), m_store->addNote(QStringLiteral("b"), 2)};
    // Category 7 is passed so that a note added with AddToCategory takes it.
    auto *list = makeList(NoteTitleInfo::CategoryList, notes, int64_t(7));
    // Row 1 is selected before the spies exist, so the move to row 0 is the only selection they
    // count.
    list->selectNote(1);
    QSignalSpy selected(list, &NoteListController::noteSelected);
    QSignalSpy scrolled(list, &NoteListController::scrollRequested);

    list->actionCallback(SearchInfo{}, NoteActionId::AddToCategory);
    QCOMPARE(list->model()->rowCount(), 3);
    const Note added = list->model()->noteAt(0);
    QCOMPARE(added.categoryId, int64_t(7));
    QVERIFY(added.id != notes.at(0).id && added.id != notes.at(1).id);
    QCOMPARE(list->selectedIndex(), 0);
    QCOMPARE(list->shownRow(), 0);
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().first().toInt(), 0);
    QCOMPARE(scrolled.size(), 1);
    // scrollRequested carries the row and a flag; here it is row 0 with true.
    QCOMPARE(scrolled.first(), QVariantList({0, true}));
    // The insert reaches the database later, so the lookup is retried until the row exists.
    QTRY_VERIFY(m_store->db().noteDao().getById(added.id).result().has_value());
}

void TestNoteListController::trash_removesTheCard_andUndoPutsItBackByTime_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("selectedAfter");
    QTest::addRow("first") << 0 << 0;
    QTest::addRow("middle") << 1 << 1;
    // Removing row 2 of three leaves rows 0 and 1, so the selection falls back to the new last
    // row. In the other rows the next note slides into the same index.
    QTest::addRow("last: the new last is shown") << 2 << 1;
}

// The card goes once the move is stored and the note in its place is shown; the editor is told the
// note is in the trash before that. Undone (as the message bar's "撤销" does, through the trash),
// the note returns to its place by time.
void TestNoteListController::trash_removesTheCard_andUndoPutsItBackByTime()
{
    QFETCH(int, row);
    QFETCH(int, selectedAfter);
    const QList<Note> notes{m_store->addNote(QStringLiteral("n0"), 1), m_store->addNote(QStringLiteral("n1"), 2),
                            m_store->addNote(QStringLiteral("n2"), 3)};
    auto *list = makeList(NoteTitleInfo::All, notes);
    QSignalSpy altered(list, &NoteListController::noteAltered);
    QSignalSpy moved(list, &NoteListController::movedToTrash);
    QSignalSpy selected(list, &NoteListController::noteSelected);

    // noteAltered fires at once, while movedToTrash waits for the stored move; the two checks
    // below rely on that order.
    list->deleteNoteAt(row);
    QCOMPARE(altered.size(), 1);
    QCOMPARE(altered.first().first().value<Note>().isRemove, 1);
    QTRY_COMPARE(moved.size(), 1);
    const Note trashed = moved.first().first().value<Note>();
    QCOMPARE(trashed.id, notes.at(row).id);
    QCOMPARE(list->model()->rowCount(), 2);
    QCOMPARE(list->selectedIndex(), selectedAfter);
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().first().toInt(), selectedAfter);
    QCOMPARE(Records::idsOf(m_store->db().noteDao().getTrash().result()), QList<int64_t>{trashed.id});

    // The restore goes through the fixture's trash, not the list, yet the list still takes the
    // note back.
    m_store->ui().trash.restore(trashed);
    QTRY_COMPARE(list->model()->rowCount(), 3);
    // Put back by time, the note lands in its old place, so the ids match the original order.
    QCOMPARE(Records::idsOf(list->model()->notes()), Records::idsOf(notes));
    QCOMPARE(list->model()->noteAt(row).isRemove, 0);
    QVERIFY(m_store->db().noteDao().getTrash().result().isEmpty());
}

void TestNoteListController::deleteInTheTrash_purgesTheRow()
{
    const QList<Note> notes{m_store->addNote(QStringLiteral("t1"), 1, {}, 1),
                            m_store->addNote(QStringLiteral("t2"), 2, {}, 1)};
    const Note live = m_store->addNote(QStringLiteral("live"), 3);
    // Only the two trashed notes are listed; "live" is not, and it must survive both purges.
    auto *list = makeList(NoteTitleInfo::Trash, notes);
    QSignalSpy moved(list, &NoteListController::movedToTrash);
    // In Trash mode a delete purges the row for good instead of moving it.
    list->deleteNoteAt(0);
    QTRY_COMPARE(titles(), QList<QString>{"t2"});
    QCOMPARE(list->selectedIndex(), 0);
    QCOMPARE(Records::idsOf(m_store->allNotes()), (QList<int64_t>{live.id, notes.at(1).id}));
    QCOMPARE(moved.size(), 0); // nothing to undo

    // "清空" purges the rest.
    list->actionCallback(SearchInfo{}, NoteActionId::EmptyTrash);
    // EmptyTrash removes every listed row, while the note outside the trash stays.
    QTRY_COMPARE(list->model()->rowCount(), 0);
    QCOMPARE(Records::idsOf(m_store->allNotes()), QList<int64_t>{live.id});
}

void TestNoteListController::searchThenCancel_restoresTheHomeList_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<QString>>("home");
    QTest::addRow("all notes") << int(NoteTitleInfo::All) << QList<QString>{"春天的花", "夏天", "秋天", "冬天的花"};
    QTest::addRow("one category") << int(NoteTitleInfo::CategoryList) << QList<QString>{"春天的花", "秋天"};
}

// A search shows only the matching notes, newest first, keeping the highlight on the note shown
// when it is among them; leaving the search brings the home mode and its notes back.
void TestNoteListController::searchThenCancel_restoresTheHomeList()
{
    QFETCH(int, type);
    QFETCH(QList<QString>, home);
    // The category is written and awaited before the list is built, and the returned copy is
    // updated too, so the filter below sees it.
    const auto add = [this](const QString &title, int minutesAgo, const QString &content, int64_t category) {
        Note note = m_store->addNote(title, minutesAgo, content);
        note.categoryId = category;
        m_store->db().noteDao().setCategory(note.id, category).waitForFinished();
        return note;
    };
    // The keyword used below is in the first and fourth titles and in the third note's content,
    // but nowhere in the second note.
    const QList<Note> all{add(QStringLiteral("春天的花"), 1, QStringLiteral("樱花开了"), 5),
                          add(QStringLiteral("夏天"), 2, QStringLiteral("很热"), -1),
                          add(QStringLiteral("秋天"), 3, QStringLiteral("落叶和花"), 5),
                          add(QStringLiteral("冬天的花"), 4, QStringLiteral("梅花"), -1)};
    QList<Note> shown;
    // All keeps all four notes; CategoryList keeps only the category-5 ones, the first and the
    // third.
    for (const Note &n : all)
        if (type == NoteTitleInfo::All || n.categoryId == 5)
            shown << n;
    auto *list = makeList(type, shown, int64_t(5));
    const int64_t shownId = all.at(2).id; // 秋天, in both lists and found by the search
    list->selectNote(list->model()->indexOfId(shownId));

    // Opening search switches the visible mode to Search, while initType keeps the home mode to
    // come back to.
    list->actionCallback(SearchInfo{}, NoteActionId::OpenSearch);
    QCOMPARE(list->titleInfo().type, int(NoteTitleInfo::Search));
    QCOMPARE(list->initType(), type);
    SearchInfo info;
    info.keywords = QStringLiteral("花");
    list->actionCallback(info, NoteActionId::Search);
    // In category mode the search covers only the category-5 notes, so the fourth note is not
    // found.
    const QList<QString> found = type == NoteTitleInfo::All ? QList<QString>{"春天的花", "秋天", "冬天的花"}
                                                            : QList<QString>{"春天的花", "秋天"};
    QTRY_COMPARE(titles(), found);
    // The selection follows the shown note's id to its row in the results, row 1 in both cases.
    QCOMPARE(list->model()->noteAt(list->selectedIndex()).id, shownId);

    info.keywords = QStringLiteral("没有这个词");
    // The spy is made before a search that finds nothing; the empty result must clear the
    // selection exactly once.
    QSignalSpy cleared(list, &NoteListController::selectionCleared);
    list->actionCallback(info, NoteActionId::Search);
    QTRY_COMPARE(list->model()->rowCount(), 0);
    QCOMPARE(cleared.size(), 1);

    QSignalSpy selected(list, &NoteListController::noteSelected);
    // Cancelling reloads the home notes and selects row 0, which is reported once.
    list->actionCallback(SearchInfo{}, NoteActionId::CancelSearch);
    QTRY_COMPARE(titles(), home);
    QCOMPARE(list->titleInfo().type, type);
    QCOMPARE(list->selectedIndex(), 0);
    QCOMPARE(selected.size(), 1);
}

// The list's note and the editor's take the new category before it is stored, so that no later
// save of either writes the old one back.
void TestNoteListController::changeCategory_reachesTheEditorFirst_thenIsStored()
{
    const QList<Note> notes{m_store->addNote(QStringLiteral("a"), 1)};
    auto *list = makeList(NoteTitleInfo::All, notes);
    QSignalSpy altered(list, &NoteListController::noteAltered);
    // Both signal and model change happen inside this call, before the write is awaited.
    list->changeCategory(0, 42);
    QCOMPARE(altered.size(), 1);
    QCOMPARE(altered.first().first().value<Note>().categoryId, int64_t(42));
    QCOMPARE(list->model()->noteAt(0).categoryId, int64_t(42));
    // The stored value is polled until the asynchronous write lands.
    QTRY_COMPARE(m_store->db().noteDao().getById(notes.first().id).result()->categoryId, int64_t(42));
}

// On a damaged diary every write fails: each is reported by name, and what the list showed in
// advance is taken back.
void TestNoteListController::failedWrites_areReported_andTakenBack()
{
    const QList<Note> notes{m_store->addNote(QStringLiteral("a"), 1), m_store->addNote(QStringLiteral("b"), 2)};
    auto *list = makeList(NoteTitleInfo::All, notes);
    QStringList reports;
    // Each failure arrives with the name of the operation and the exception, kept as
    // "name:message".
    list->setFailureReport([&reports](const char *what, const std::exception &e) {
        reports << QString::fromLatin1(what) + QLatin1Char(':') + errorMessage(e);
    });
    // With the table gone, every later write fails with a "no such table" error.
    m_store->dropNoteTable();

    {
        // The card shows before the write has even been tried.
        WorkerHold hold(m_store->db());
        // While the hold lasts the worker cannot run the write, so the optimistic third row can be
        // seen.
        list->insertNote(Note());
        QCOMPARE(list->model()->rowCount(), 3);
    }
    // Once the hold is released the insert fails, and the added row is taken out again.
    QTRY_COMPARE(list->model()->rowCount(), 2);
    QCOMPARE(Records::idsOf(list->model()->notes()), Records::idsOf(notes));

    list->changeCategory(0, 42);
    // The note goes back to its category from before the failed write, -1.
    QTRY_COMPARE(list->model()->noteAt(0).categoryId, int64_t(-1));

    list->deleteNoteAt(1);
    // One report per failed operation, in the order they were called.
    QTRY_COMPARE(reports.size(), 3);
    QCOMPARE(list->model()->rowCount(), 2);
    // The failed delete leaves the row in place and clears its isRemove back to 0.
    QCOMPARE(list->model()->noteAt(1).isRemove, 0);
    QCOMPARE(reports.at(0).section(QLatin1Char(':'), 0, 0), QStringLiteral("insert"));
    QCOMPARE(reports.at(1).section(QLatin1Char(':'), 0, 0), QStringLiteral("changeCategory"));
    QCOMPARE(reports.at(2).section(QLatin1Char(':'), 0, 0), QStringLiteral("delete"));
    for (const QString &r : reports)
        QVERIFY2(r.contains(QStringLiteral("no such table")), qPrintable(r));
}

// No widget is created, so a core application's event loop is enough for the queued results and
// QTRY waits.
QTEST_GUILESS_MAIN(TestNoteListController)
#include "tst_notelistcontroller.moc"
