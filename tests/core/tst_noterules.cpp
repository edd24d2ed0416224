/*
 * Checks the diary rules that the pages only trigger, with each test building a fresh
 * PrivateDatabaseFixture and calling its note and category stores directly. The first-run tests
 * also open a NoteHive of preference boxes, because FirstRunNote reads and clears its flag there
 * while writing through the note store. The stores return futures: result() or waitForFinished()
 * blocks, and a dropped note table shows up as a DatabaseError thrown from that wait. Together the
 * tests pin down when the first-run note and the default category appear, and which rows each kind
 * of delete touches.
 */
#include "PrivateDatabaseFixture.h"

#include "app/FirstRunNote.h"
#include "base/Errors.h"
#include "prefs/NoteHive.h"

#include <QTest>

#include <memory>

using Ids = QList<int64_t>;
using Records::idsOf;

namespace {

// Preference boxes of their own, next to the fixture's database.
std::unique_ptr<NoteHive> openHive(const PrivateDatabaseFixture &f)
{
    // The boxes go under this fixture's directory, so each test gets its own first-run flag; init
    // is given the path before open is called.
    auto hive = std::make_unique<NoteHive>();
    hive->init(f.dir().filePath(QStringLiteral("boxes")));
    hive->open();
    return hive;
}

} // namespace

// The rules of the diary that the pages only trigger: the first-run note, the default category,
// and what "删除" and "清空" do to the rows.
class NoteRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void firstRunNote_isWrittenOnceAndIsInTheFirstList()
    {
        PrivateDatabaseFixture f;
        f.add(Records::note(1, 1000, QStringLiteral("old")));
        auto hive = openHive(f);

        // On the first load the seeded note comes back together with the written first-run note,
        // which is placed first; the load also clears the hive's flag.
        const QList<Note> first = FirstRunNote::loadAllNotes(*hive, f.notes()).result();
        QCOMPARE(first.size(), 2);
        QCOMPARE(first.first().title, FirstRunNote::title());
        QCOMPARE(first.first().content, FirstRunNote::content());
        QVERIFY(!hive->getFirst());

        // Deleting it does not bring it back.
        f.notes().remove(first.first().id).waitForFinished();
        QCOMPARE(idsOf(FirstRunNote::loadAllNotes(*hive, f.notes()).result()), (Ids{1}));
        QCOMPARE(f.notes().getTrash().result().size(), 0);
    }

    void firstRunNote_flagAlreadyClearedOnAFreshDatabase_writesNothing()
    {
        PrivateDatabaseFixture f;
        auto hive = openHive(f);
        // After setFirst, the load returns an empty list and initFirstData returns false, so an
        // empty diary stays empty.
        hive->setFirst();
        QVERIFY(FirstRunNote::loadAllNotes(*hive, f.notes()).result().isEmpty());
        QVERIFY(!FirstRunNote::initFirstData(*hive, f.notes()));
    }

    void firstRunNote_failedInsert_clearsTheFlagAndIsNotTriedAgain()
    {
        PrivateDatabaseFixture f;
        auto hive = openHive(f);
        // With the table gone, the insert that initFirstData starts must fail.
        f.execRaw(QStringLiteral("DROP TABLE note"));
        // The call still returns true: it reports that a write was started, not that it succeeded.
        QVERIFY(FirstRunNote::initFirstData(*hive, f.notes()));
        // Waits for the worker so the failed insert has been handled before the flag is read.
        f.db().worker().waitForDone();
        QVERIFY(!hive->getFirst());
        QVERIFY(!FirstRunNote::initFirstData(*hive, f.notes()));
    }

    void defaultCategory_isCreatedOnlyWhenThereIsNone()
    {
        PrivateDatabaseFixture f;
        const QList<Category> first = f.categories().getAllOrCreateDefault().result();
        QCOMPARE(first.size(), 1);
        const Category made = first.first();
        QCOMPARE(made.categoryName, QStringLiteral("默认分类"));
        QCOMPARE(made.categoryDesc, QStringLiteral("未设置分类日记"));
        // The made category still has isDefault 0 and parentCategoryId -1.
        QCOMPARE(made.isDefault, 0);
        QCOMPARE(made.categoryCover, QString());
        QCOMPARE(made.parentCategoryId, int64_t(-1));
        // It is stored, and a second load finds it instead of adding another.
        const QList<Category> again = f.categories().getAllOrCreateDefault().result();
        QCOMPARE(again.size(), 1);
        QCOMPARE(again.first().id, made.id);

        // Once it is deleted with other categories around, none is added.
        f.categories().insert(Records::category(7, 100, QStringLiteral("旅行"))).waitForFinished();
        f.categories().remove(made.id).waitForFinished();
        const QList<Category> others = f.categories().getAllOrCreateDefault().result();
        QCOMPARE(others.size(), 1);
        QCOMPARE(others.first().id, int64_t(7));
    }

    void deleteFromList_data()
    {
        QTest::addColumn<int>("listType");
        QTest::addColumn<bool>("purged");
        // Every list except the trash only sets the flag; deleting from the trash removes the row.
        QTest::addRow("all notes: to the trash") << int(NoteTitleInfo::All) << false;
        QTest::addRow("category: to the trash") << int(NoteTitleInfo::CategoryList) << false;
        QTest::addRow("search: to the trash") << int(NoteTitleInfo::Search) << false;
        QTest::addRow("trash: purged") << int(NoteTitleInfo::Trash) << true;
    }

    void deleteFromList()
    {
        QFETCH(int, listType);
        QFETCH(bool, purged);
        PrivateDatabaseFixture f;
        const Note kept = Records::note(1, 1000, QStringLiteral("kept"), QStringLiteral("body"));
        const Note gone =
            Records::note(2, 2000, QStringLiteral("gone"), QStringLiteral("body"), 5, listType == NoteTitleInfo::Trash);
        f.add({kept, gone});

        f.notes().deleteFromList(gone, NoteTitleInfo::Type(listType)).waitForFinished();
        // getByTimeDesc leaves out flagged rows, so in every row only note 1 is listed.
        QCOMPARE(idsOf(f.notes().getByTimeDesc().result()), (Ids{1}));
        const QList<Note> trash = f.notes().getTrash().result();
        if (purged) {
            QVERIFY(trash.isEmpty());
        } else {
            QCOMPARE(idsOf(trash), (Ids{2}));
            // Only the flag changes.
            QCOMPARE(trash.first().title, gone.title);
            QCOMPARE(trash.first().categoryId, int64_t(5));
            QCOMPARE(trash.first().isRemove, 1);
        }
    }

    void deleteFromList_failure_reachesTheCaller()
    {
        PrivateDatabaseFixture f;
        const Note note = Records::note(1, 1000);
        f.add(note);
        f.execRaw(QStringLiteral("DROP TABLE note"));
        // The error is thrown on both paths, the purge and the flag update.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, f.notes().deleteFromList(note, NoteTitleInfo::Trash).waitForFinished());
        QVERIFY_THROWS_EXCEPTION(DatabaseError, f.notes().deleteFromList(note, NoteTitleInfo::All).waitForFinished());
    }

    void purgeAll_removesExactlyTheGivenRows()
    {
        PrivateDatabaseFixture f;
        f.add({Records::note(1, 1000, {}, {}, -1, 1), Records::note(2, 2000, {}, {}, -1, 1),
               Records::note(3, 3000, {}, {}, -1, 1), Records::note(4, 4000)});
        // An empty id list removes nothing, so all three trashed notes stay.
        f.notes().purgeAll({}).waitForFinished();
        QCOMPARE(f.notes().getTrash().result().size(), 3);

        // The order of the ids does not matter, and note 4, which is not in the trash, is left
        // alone.
        f.notes().purgeAll({3, 1}).waitForFinished();
        QCOMPARE(idsOf(f.notes().getTrash().result()), (Ids{2}));
        QCOMPARE(idsOf(f.notes().getByTimeDesc().result()), (Ids{4}));

        f.execRaw(QStringLiteral("DROP TABLE note"));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, f.notes().purgeAll({2}).waitForFinished());
    }
};

QTEST_GUILESS_MAIN(NoteRulesTest)
#include "tst_noterules.moc"
