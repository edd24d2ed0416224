/*
 * Exercises the category store through a private database fixture: listing newest first, insert,
 * update and remove, bulk restore, and reading a malformed row. Each test builds its own fixture,
 * and the store methods return futures. The test blocks on waitForFinished() or result() after
 * each call, so every step sees the committed effect of the one before. Failures come out of the
 * future as exceptions: DatabaseError for a rejected write, and TypeError for a row that cannot be
 * read into a Category.
 */
#include "PrivateDatabaseFixture.h"

#include "base/Errors.h"

#include <QTest>

using Ids = QList<int64_t>;
using Records::idsOf;

class CategoryQueriesTest : public QObject
{
    Q_OBJECT

private slots:
    void getByTimeDesc_newestFirstThenLargerId()
    {
        PrivateDatabaseFixture f;
        QVERIFY(f.categories().getByTimeDesc().result().isEmpty());
        for (const Category &c : {Records::category(1, 100), Records::category(2, 300), Records::category(3, 300),
                                  Records::category(4, 200)})
            f.categories().insert(c).waitForFinished();
        // Ids 1 to 4 are given 100, 300, 300 and 200, and come back as 3, 2, 4, 1. The two rows at
        // 300 lead, the larger id first, then 200, then 100.
        QCOMPARE(idsOf(f.categories().getByTimeDesc().result()), (Ids{3, 2, 4, 1}));
    }

    void writes_followTheirRules()
    {
        PrivateDatabaseFixture f;
        Category c = Records::category(1, 100, QStringLiteral("旅行"));
        f.categories().insert(c).waitForFinished();
        // A second insert with an id already stored is rejected with DatabaseError; it does not
        // replace the stored row.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, f.categories().insert(Records::category(1, 5)).waitForFinished());

        c.categoryName = QStringLiteral("Travel");
        c.categoryCover = QStringLiteral("assets:///image/cover.png");
        f.categories().update(c).waitForFinished();
        QCOMPARE(f.categories().getByTimeDesc().result(), QList<Category>{c});

        f.categories().remove(1).waitForFinished();
        f.categories().update(c).waitForFinished(); // the row is gone: nothing changes, no error
        // Removing an id that no longer exists also completes without an error.
        f.categories().remove(1).waitForFinished();
        QVERIFY(f.categories().getByTimeDesc().result().isEmpty());
    }

    void remove_leavesTheNotesOfThatCategory()
    {
        PrivateDatabaseFixture f;
        f.categories().insert(Records::category(7, 100)).waitForFinished();
        f.add({Records::note(1, 10, {}, {}, 7), Records::note(2, 20, {}, {}, 7)});
        // Removing category 7 leaves both notes that refer to it; they still list under id 7 and
        // in the full list.
        f.categories().remove(7).waitForFinished();
        QCOMPARE(f.notes().getByCategory(7).result().size(), 2);
        QCOMPARE(f.notes().getByTimeDesc().result().size(), 2);
    }

    void restore_replacesOrKeepsEveryRow()
    {
        PrivateDatabaseFixture f;
        f.categories().insert(Records::category(1, 100)).waitForFinished();
        f.categories().insert(Records::category(2, 200)).waitForFinished();
        // The batch repeats id 5, so the restore throws. The next check shows rows 1 and 2 still
        // in place, so a failed restore changes nothing.
        QVERIFY_THROWS_EXCEPTION(
            DatabaseError,
            f.categories().restore({Records::category(5, 1), Records::category(5, 2)}).waitForFinished());
        QCOMPARE(idsOf(f.categories().getByTimeDesc().result()), (Ids{2, 1}));

        f.categories().restore({Records::category(9, 1), Records::category(8, 2)}).waitForFinished();
        // A successful restore replaces the table: rows 1 and 2 are gone, and only 8 and 9 remain.
        QCOMPARE(idsOf(f.categories().categoryRepository()->all().result()), (Ids{8, 9}));

        // Restoring an empty list leaves the table empty.
        f.categories().restore({}).waitForFinished();
        QVERIFY(f.categories().getByTimeDesc().result().isEmpty());
    }

    void nullCover_failsTheRead()
    {
        PrivateDatabaseFixture f;
        // The row is written with raw SQL so that categoryCover can be NULL without going through
        // the Category type.
        f.execRaw(QStringLiteral("INSERT INTO category (id, categoryName, categoryCover, categoryDesc, noteCount, "
                                 "parentCategoryId, bgColor, isDefault, isLock, time) VALUES (1, 'a', NULL, '', 0, "
                                 "-1, 0, 0, 0, 5)"));
        // The read fails with TypeError from the future; the NULL is not turned into an empty
        // text.
        QVERIFY_THROWS_EXCEPTION(TypeError, f.categories().getByTimeDesc().waitForFinished());
    }
};

QTEST_GUILESS_MAIN(CategoryQueriesTest)
#include "tst_categoryqueries.moc"
