// test-time-zones: Asia/Shanghai America/Los_Angeles
#include "PrivateDatabaseFixture.h"

#include "base/Errors.h"
#include "model/NoteTitleInfo.h"
#include "notetext/NoteImageUtil.h"

#include <QTest>

using Ids = QList<int64_t>;
using Records::idsOf;
// Declared so that std::optional<int> can be a QTest data column; NoteQuery needs the same for
// search_filters.
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(NoteQuery)

namespace {

// Notes around the edges of January 2023 in local time; ids ascend, so stored order is id order.
QList<Note> searchNotes()
{
    using F = PrivateDatabaseFixture;
    // Ids ascend in stored order, and searches keep that order, so expected lists are in id order.
    // Note 5 is the last millisecond of 2022, note 3 the last of January 2023 and note 4 the first
    // of February. Note 6 is in the trash. Note 2 has "Park" only with a capital letter, note 8
    // has "parking", note 9 has an emoji outside the basic plane and note 10 has a full-width
    // Latin title.
    return {
        Records::note(1, F::localMs(2023, 1, 1), QStringLiteral("Alpha"), QStringLiteral("walk in the park"), 5),
        Records::note(2, F::localMs(2023, 1, 31, 23, 59), QString(), QStringLiteral("Park day")),
        Records::note(3, F::localMs(2023, 1, 31, 23, 59, 59, 999), QStringLiteral("park bench"), QStringLiteral("x"),
                      5),
        Records::note(4, F::localMs(2023, 2, 1), QString(), QStringLiteral("park")),
        Records::note(5, F::localMs(2022, 12, 31, 23, 59, 59, 999), QString(), QStringLiteral("park")),
        Records::note(6, F::localMs(2023, 6, 15, 12), QString(), QStringLiteral("park"), 5, 1),
        Records::note(7, F::localMs(2024, 1, 15, 8), QString(), QStringLiteral("park"), 5),
        Records::note(8, F::localMs(2023, 3, 1), QString(), QStringLiteral("parking"), 6),
        Records::note(9, F::localMs(2023, 5, 5, 9), QStringLiteral("日记"), QStringLiteral("今天去公园散步😀")),
        Records::note(10, F::localMs(2021, 5, 5, 9), QStringLiteral("ａｂ公园"), QString(), 6),
    };
}

} // namespace

class NoteQueriesTest : public QObject
{
    Q_OBJECT

private slots:
    // The timeline is newest first, and equal times put the larger id first (12 before 11, both at
    // 5000). The trashed note 14 appears only in the trash, and update() moves a note between the
    // two lists by its flag alone.
    void lists_orderByTimeThenIdAndFollowTheTrash()
    {
        PrivateDatabaseFixture f;
        f.add({Records::note(10, 1000, QStringLiteral("old")), Records::note(11, 5000), Records::note(12, 5000),
               Records::note(13, 3000), Records::note(14, 9000, {}, {}, -1, 1)});
        QCOMPARE(idsOf(f.notes().getByTimeDesc().result()), (Ids{12, 11, 13, 10}));
        QCOMPARE(idsOf(f.notes().getTrash().result()), (Ids{14}));

        // Built with the same arguments as the stored note 13, so the update changes only
        // isRemove.
        Note moved = Records::note(13, 3000);
        moved.isRemove = 1;
        f.notes().update(moved).waitForFinished();
        QCOMPARE(idsOf(f.notes().getByTimeDesc().result()), (Ids{12, 11, 10}));
        QCOMPARE(idsOf(f.notes().getTrash().result()), (Ids{14, 13}));

        moved.isRemove = 0;
        f.notes().update(moved).waitForFinished();
        QCOMPARE(idsOf(f.notes().getByTimeDesc().result()), (Ids{12, 11, 13, 10}));
    }

    // The trash is listed like the timeline, whatever order its rows were stored in.
    void trash_listsNewestFirst_data()
    {
        QTest::addColumn<QList<Note>>("rows");
        QTest::addColumn<Ids>("expected");
        QTest::addRow("stored oldest first")
            << QList<Note>{Records::note(1, 100, {}, {}, -1, 1), Records::note(2, 300, {}, {}, -1, 1),
                           Records::note(3, 200, {}, {}, -1, 1)}
            << Ids{2, 3, 1};
        QTest::addRow("equal times: larger id first")
            << QList<Note>{Records::note(5, 700, {}, {}, -1, 1), Records::note(6, 700, {}, {}, -1, 1),
                           Records::note(4, 900, {}, {}, -1, 1)}
            << Ids{4, 6, 5};
        // Note 2's category has no effect: the trash list takes every trashed note whatever its
        // category.
        QTest::addRow("live notes left out")
            << QList<Note>{Records::note(1, 900), Records::note(2, 100, {}, {}, 3, 1), Records::note(3, 50)} << Ids{2};
    }

    void trash_listsNewestFirst()
    {
        QFETCH(QList<Note>, rows);
        QFETCH(Ids, expected);
        PrivateDatabaseFixture f;
        f.add(rows);
        QCOMPARE(idsOf(f.notes().getTrash().result()), expected);
    }

    // A note taken out of the trash keeps every column but the flag: it is back in the timeline at
    // its own time and in its category. A note that is not there changes nothing.
    void untrash_returnsTheNoteToItsTimeAndCategory()
    {
        // Note 2 is trashed in category 5 with 3000 characters of text. Taking it out only clears
        // the flag, so it returns between notes 3 and 1 and into category 5, while note 4 stays in
        // the trash. An unknown id changes nothing and throws nothing. A failing database does
        // throw, through the future.
        PrivateDatabaseFixture f;
        const Note gone = Records::note(2, 2000, QStringLiteral("gone"), QString(3000, QLatin1Char('w')), 5, 1);
        f.add({Records::note(1, 1000, {}, {}, 5), gone, Records::note(3, 3000), Records::note(4, 500, {}, {}, 5, 1)});

        f.notes().untrash(2).waitForFinished();
        Note expected = gone;
        expected.isRemove = 0;
        QCOMPARE(f.notes().getById(2).result(), std::optional<Note>(expected));
        QCOMPARE(idsOf(f.notes().getByTimeDesc().result()), (Ids{3, 2, 1}));
        QCOMPARE(idsOf(f.notes().getByCategory(5).result()), (Ids{2, 1}));
        QCOMPARE(idsOf(f.notes().getTrash().result()), (Ids{4}));

        f.notes().untrash(99).waitForFinished();
        QCOMPARE(idsOf(f.notes().getByTimeDesc().result()), (Ids{3, 2, 1}));
        QCOMPARE(idsOf(f.notes().getTrash().result()), (Ids{4}));

        f.execRaw(QStringLiteral("DROP TABLE note"));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, f.notes().untrash(4).waitForFinished());
    }

    // Only live notes whose category is exactly the one asked for, newest first. -1 is matched
    // like any other value, note 4 is left out as trashed, and an unknown category gives an empty
    // list.
    void getByCategory_keepsLiveNotesOfThatCategory()
    {
        PrivateDatabaseFixture f;
        f.add({Records::note(1, 100, {}, {}, 7), Records::note(2, 300, {}, {}, 7), Records::note(3, 200, {}, {}, -1),
               Records::note(4, 400, {}, {}, 7, 1), Records::note(5, 500, {}, {}, 8)});
        QCOMPARE(idsOf(f.notes().getByCategory(7).result()), (Ids{2, 1}));
        QCOMPARE(idsOf(f.notes().getByCategory(-1).result()), (Ids{3}));
        QCOMPARE(idsOf(f.notes().getByCategory(99).result()), Ids{});
    }

    void search_data()
    {
        QTest::addColumn<QString>("keywords");
        QTest::addColumn<std::optional<int>>("year");
        QTest::addColumn<std::optional<int>>("month");
        QTest::addColumn<Ids>("expected");
        QTest::addColumn<bool>("exact");
        const std::optional<int> none;
        // Every live note with "park" in any case in its title or content: 6 is trashed, and 9 and
        // 10 have no "park". The exact rule also drops 2, whose only match is "Park".
        const Ids allParks{1, 2, 3, 4, 5, 7, 8};
        QTest::addRow("keywords only") << "park" << none << none << allParks << false;
        QTest::addRow("keywords only, exact") << "park" << none << none << Ids{1, 3, 4, 5, 7, 8} << true;
        QTest::addRow("empty keywords keep every live note")
            << "" << none << none << Ids{1, 2, 3, 4, 5, 7, 8, 9, 10} << true;
        QTest::addRow("keywords in the title") << "bench" << none << none << Ids{3} << true;
        QTest::addRow("keywords in the content") << "walk" << none << none << Ids{1} << true;
        QTest::addRow("case differs, exact") << "PARK" << none << none << Ids{} << true;
        QTest::addRow("case differs") << "PARK" << none << none << allParks << false;
        // The caseless rule folds full-width Latin letters too. Under the exact rule "ＡＢ公园" finds
        // nothing, because note 10's title uses full-width lower-case letters.
        QTest::addRow("full-width letters") << "ＰａＲｋ" << none << none << allParks << false;
        QTest::addRow("full-width letters, exact") << "ＡＢ公园" << none << none << Ids{} << true;
        QTest::addRow("exact case") << "Park" << none << none << Ids{2} << true;
        QTest::addRow("chinese keywords, either rule") << "公园" << none << none << Ids{9, 10} << false;
        QTest::addRow("latin beside chinese") << "AB公园" << none << none << Ids{10} << false;
        QTest::addRow("chinese keywords") << "公园" << none << none << Ids{9, 10} << true;
        QTest::addRow("keywords outside the basic plane") << "😀" << none << none << Ids{9} << true;
        // 0xD83D is the first UTF-16 unit of the emoji in note 9. Even a lone unit like this is
        // found, so keywords are compared unit by unit.
        QTest::addRow("a broken surrogate still compares characters")
            << QString(QChar(0xD83D)) << none << none << Ids{9} << true;
        // January 2023 runs from note 1 at its first instant to note 3 at its last millisecond.
        // Note 5, one millisecond earlier, and note 4, at the first instant of February, fall
        // outside it.
        QTest::addRow("year and month, first to last instant")
            << "" << std::optional(2023) << std::optional(1) << Ids{1, 2, 3} << true;
        QTest::addRow("31 January 23:59 local") << "Park" << std::optional(2023) << std::optional(1) << Ids{2} << true;
        QTest::addRow("February ends before March") << "" << std::optional(2023) << std::optional(2) << Ids{4} << true;
        // Notes 5 (2022), 7 (2024) and the trashed 6 are left out.
        QTest::addRow("year alone") << "" << std::optional(2023) << none << Ids{1, 2, 3, 4, 8, 9} << true;
        // January of any year: note 7, in 2024, is in; note 5, in December, is out.
        QTest::addRow("month alone, every year") << "" << none << std::optional(1) << Ids{1, 2, 3, 7} << true;
        QTest::addRow("notes in the trash are never found")
            << "park" << std::optional(2023) << std::optional(6) << Ids{} << true;
        // A month out of range gives an empty result instead of an error.
        QTest::addRow("month out of range") << "" << std::optional(2023) << std::optional(13) << Ids{} << true;
    }

    // Each row is checked twice, by a plain scan and again after the search index is built, and
    // both must give the same ids.
    void search()
    {
        QFETCH(QString, keywords);
        QFETCH(std::optional<int>, year);
        QFETCH(std::optional<int>, month);
        QFETCH(Ids, expected);
        QFETCH(bool, exact);
        PrivateDatabaseFixture f;
        f.add(searchNotes());
        const auto match = exact ? SearchText::Match::Exact : SearchText::Match::LatinCaseless;
        QCOMPARE(idsOf(f.notes().search(keywords, year, month, match).result()), expected);
        // The same through the search index.
        QVERIFY(PrivateDatabaseFixture::buildSearchIndex(f.db()));
        QCOMPARE(idsOf(f.notes().search(keywords, year, month, match).result()), expected);
    }

    // Each filter alone and together with the others, the words and the year, through the scan and
    // through the search index.
    void search_filters_data()
    {
        QTest::addColumn<NoteQuery>("query");
        QTest::addColumn<Ids>("expected");
        // Starts from a default NoteQuery and applies one setter lambda to it, so each data row
        // stays a single expression.
        const auto q = [](auto &&set) {
            NoteQuery query;
            set(query);
            return query;
        };
        // With no filter, every live note is listed; note 4 is trashed.
        QTest::addRow("no filter") << NoteQuery{} << Ids{1, 2, 3, 5};
        QTest::addRow("mood and level") << q([](NoteQuery &x) {
            x.filters.mood = QStringLiteral("MOOD_HAPPY");
            x.filters.moodLevel = QStringLiteral("MID");
        }) << Ids{1, 5};
        QTest::addRow("mood, every level")
            << q([](NoteQuery &x) { x.filters.mood = QStringLiteral("MOOD_HAPPY"); }) << Ids{1, 3, 5};
        // Note 2 also has weather 4, but at level 0.
        QTest::addRow("weather and level") << q([](NoteQuery &x) {
            x.filters.weather = 4;
            x.filters.weatherLevel = 2;
        }) << Ids{3};
        QTest::addRow("weather, every level") << q([](NoteQuery &x) { x.filters.weather = 4; }) << Ids{2, 3};
        QTest::addRow("category") << q([](NoteQuery &x) { x.categoryId = 5; }) << Ids{1, 3, 5};
        // "beijing" matches "Beijing 朝阳公园", "beijing" and the full-width "ＢＥＩＪＩＮＧ", so places use
        // the same caseless, full-width folding as the keywords.
        QTest::addRow("place, Latin letters in any case")
            << q([](NoteQuery &x) { x.filters.place = QStringLiteral("beijing"); }) << Ids{1, 3, 5};
        QTest::addRow("place, Chinese part")
            << q([](NoteQuery &x) { x.filters.place = QStringLiteral("朝阳"); }) << Ids{1};
        QTest::addRow("from a day") << q([](NoteQuery &x) { x.filters.from = QDate(2023, 1, 1); }) << Ids{1, 2, 3};
        // Note 2 at 23:59:59.999 on the 31st is still in; note 3, at the next instant, is not.
        QTest::addRow("to a day, its last instant included")
            << q([](NoteQuery &x) { x.filters.to = QDate(2023, 1, 31); }) << Ids{1, 2, 5};
        QTest::addRow("one day") << q([](NoteQuery &x) {
            x.filters.from = QDate(2023, 1, 31);
            x.filters.to = QDate(2023, 1, 31);
        }) << Ids{2};
        // A start after the end gives an empty result instead of an error.
        QTest::addRow("from after to") << q([](NoteQuery &x) {
            x.filters.from = QDate(2023, 2, 1);
            x.filters.to = QDate(2023, 1, 1);
        }) << Ids{};
        QTest::addRow("range within a year") << q([](NoteQuery &x) {
            x.year = 2023;
            x.filters.to = QDate(2023, 1, 15);
        }) << Ids{1};
        // Upper-case keywords find note 1, so a default NoteQuery matches without regard to case.
        // Note 5 falls before the start day.
        QTest::addRow("words, mood, place and range") << q([](NoteQuery &x) {
            x.keywords = QStringLiteral("PARK");
            x.filters.mood = QStringLiteral("MOOD_HAPPY");
            x.filters.place = QStringLiteral("Beijing");
            x.filters.from = QDate(2023, 1, 1);
        }) << Ids{1};
        QTest::addRow("everything at once") << q([](NoteQuery &x) {
            x.keywords = QStringLiteral("lake");
            x.categoryId = 5;
            x.month = 2;
            x.filters.mood = QStringLiteral("MOOD_HAPPY");
            x.filters.moodLevel = QStringLiteral("HIGH");
            x.filters.weather = 4;
            x.filters.place = QStringLiteral("jing");
            x.filters.from = QDate(2023, 2, 1);
            x.filters.to = QDate(2023, 2, 1);
        }) << Ids{3};
        // The only note on or after 15 February is note 4, which is in the trash.
        QTest::addRow("a note in the trash never")
            << q([](NoteQuery &x) { x.filters.from = QDate(2023, 2, 15); }) << Ids{};
        // Only note 3 counts as a conflict copy. Note 2's title contains the same words but not
        // the whole copy title, and note 4 is trashed.
        QTest::addRow("conflict copies only") << q([](NoteQuery &x) { x.filters.conflictCopies = true; }) << Ids{3};
        // Note 3, the one copy, holds "lake" and not "park", so the two conditions together find
        // nothing.
        QTest::addRow("conflict copies and words") << q([](NoteQuery &x) {
            x.keywords = QStringLiteral("park");
            x.filters.conflictCopies = true;
        }) << Ids{};
    }

    void search_filters()
    {
        QFETCH(NoteQuery, query);
        QFETCH(Ids, expected);
        using F = PrivateDatabaseFixture;
        // Every note gets a mood, weather, place and category, so each filter has notes that pass
        // it and notes that fail it.
        const auto noteOf = [](int64_t id, int64_t time, const char *content, const char *mood, const char *level,
                               int weather, int weatherLevel, const QString &place, int64_t category, int removed = 0) {
            Note n = Records::note(id, time, QString(), QString::fromUtf8(content), category, removed);
            n.mood = QString::fromUtf8(mood);
            n.moodLevel = QString::fromUtf8(level);
            n.weather = weather;
            n.weatherLevel = weatherLevel;
            n.location = place;
            return n;
        };
        // Note 3 is a conflict copy; note 2's title only speaks of them; note 4, a copy in the trash,
        // is never listed.
        const auto titled = [](Note n, const QString &title) {
            n.title = title;
            return n;
        };
        const QString copyTitle = QStringLiteral("湖边（冲突副本 · 公司 · 2023-02-01 10:00）");
        PrivateDatabaseFixture f;
        f.add(
            {noteOf(1, F::localMs(2023, 1, 1, 10), "park", "MOOD_HAPPY", "MID", 1, 0,
                    QStringLiteral("Beijing 朝阳公园"), 5),
             titled(noteOf(2, F::localMs(2023, 1, 31, 23, 59, 59, 999), "park", "MOOD_SAD", "LOW", 4, 0,
                           QStringLiteral("上海"), 6),
                    QStringLiteral("关于冲突副本")),
             titled(noteOf(3, F::localMs(2023, 2, 1), "lake", "MOOD_HAPPY", "HIGH", 4, 2, QStringLiteral("beijing"), 5),
                    copyTitle),
             titled(noteOf(4, F::localMs(2023, 2, 15), "park", "MOOD_HAPPY", "MID", 1, 0, QString(), -1, 1), copyTitle),
             noteOf(5, F::localMs(2022, 12, 31, 23, 59, 59, 999), "park", "MOOD_HAPPY", "MID", 1, 0,
                    QStringLiteral("ＢＥＩＪＩＮＧ"), 5)});
        // A query must give the same ids through the scan, through the index, and as light card
        // rows.
        QCOMPARE(idsOf(f.notes().search(query).result()), expected);
        QVERIFY(F::buildSearchIndex(f.db()));
        QCOMPARE(idsOf(f.notes().search(query).result()), expected);
        QCOMPARE(idsOf(f.notes().searchCards(query).result()), expected);
    }

    void searchCategory_data()
    {
        QTest::addColumn<int64_t>("categoryId");
        QTest::addColumn<QString>("keywords");
        QTest::addColumn<std::optional<int>>("year");
        QTest::addColumn<std::optional<int>>("month");
        QTest::addColumn<Ids>("expected");
        const std::optional<int> none;
        // Note 6 is also in category 5 and has "park", but it is in the trash.
        QTest::addRow("keywords only") << int64_t(5) << "park" << none << none << Ids{1, 3, 7};
        QTest::addRow("one month") << int64_t(5) << "" << std::optional(2023) << std::optional(1) << Ids{1, 3};
        QTest::addRow("trash excluded") << int64_t(5) << "" << none << std::optional(6) << Ids{};
        // -1 takes the notes stored with category -1 that have "park": 2, 4 and 5.
        QTest::addRow("no category") << int64_t(-1) << "park" << none << none << Ids{2, 4, 5};
        // "parking" matches "park", so note 8 is found in its category and month.
        QTest::addRow("other category, its month")
            << int64_t(6) << "park" << std::optional(2023) << std::optional(3) << Ids{8};
    }

    void searchCategory()
    {
        QFETCH(int64_t, categoryId);
        QFETCH(QString, keywords);
        QFETCH(std::optional<int>, year);
        QFETCH(std::optional<int>, month);
        QFETCH(Ids, expected);
        PrivateDatabaseFixture f;
        f.add(searchNotes());
        QCOMPARE(idsOf(f.notes().searchCategory(categoryId, keywords, year, month).result()), expected);
    }

    // filterByKeywords works on the list it is given and ignores the trash flag, so note 6 is
    // found. Without a rule it folds case and full width, so it also finds note 2 ("Park"). Empty
    // keywords keep every note.
    void filterByKeywords_matchesContentOrTitleByTheSearchRule()
    {
        const QList<Note> notes = searchNotes();
        QCOMPARE(idsOf(NoteDao::filterByKeywords(notes, QStringLiteral("park"), SearchText::Match::Exact)),
                 (Ids{1, 3, 4, 5, 6, 7, 8}));
        QCOMPARE(idsOf(NoteDao::filterByKeywords(notes, QStringLiteral("ＰＡＲＫ"))), (Ids{1, 2, 3, 4, 5, 6, 7, 8}));
        QCOMPARE(NoteDao::filterByKeywords(notes, QString()).size(), notes.size());
    }

    void restore_replacesEveryRowInListOrder()
    {
        PrivateDatabaseFixture f;
        f.add({Records::note(1, 10), Records::note(2, 20, {}, {}, -1, 1)});
        // Its time and category both need more than 32 bits, so a narrowed column would fail the
        // comparison.
        Note big = Records::note(90, int64_t(1) << 42, QStringLiteral("t"), QStringLiteral("c"), int64_t(1) << 40);
        big.weather = 9;
        big.weatherLevel = 2;
        big.location = QStringLiteral("杭州");
        big.mood = QStringLiteral("MOOD_SAD");
        big.moodLevel = QStringLiteral("HIGH");
        // Both earlier rows are gone after the restore, and an empty list empties the table.
        f.notes().restore({Records::note(80, 5, {}, {}, -1, 1), big}).waitForFinished();
        const QList<Note> all = f.notes().noteRepository()->all().result();
        QCOMPARE(idsOf(all), (Ids{80, 90}));
        QCOMPARE(all[1], big);

        f.notes().restore({}).waitForFinished();
        QVERIFY(f.notes().noteRepository()->all().result().isEmpty());
    }

    // The second row with id 7 fails the restore, and the rows stored before it are all still
    // there, so a failed restore changes nothing.
    void restore_duplicateIds_keepsPreviousRows()
    {
        PrivateDatabaseFixture f;
        f.add({Records::note(1, 10), Records::note(2, 20)});
        QVERIFY_THROWS_EXCEPTION(DatabaseError,
                                 f.notes().restore({Records::note(7, 1), Records::note(7, 2)}).waitForFinished());
        QCOMPARE(idsOf(f.notes().noteRepository()->all().result()), (Ids{1, 2}));
    }

    // Inserting an existing id throws. Removing a missing id returns 0, and updating a missing id
    // neither throws nor adds a row. The count returned by remove() is the number of rows deleted.
    void singleRowWrites_followTheirRules()
    {
        PrivateDatabaseFixture f;
        f.add(Records::note(1, 10, QStringLiteral("first")));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, f.notes().insert(Records::note(1, 99)).waitForFinished());
        QCOMPARE(f.notes().remove(12345).result(), 0);
        f.notes().update(Records::note(55, 10, QStringLiteral("gone"))).waitForFinished();
        const QList<Note> all = f.notes().noteRepository()->all().result();
        QCOMPARE(all.size(), 1);
        QCOMPARE(all[0].title, QStringLiteral("first"));
        QCOMPARE(f.notes().remove(1).result(), 1);
        QVERIFY(f.notes().getByTimeDesc().result().isEmpty());
    }

    void updates_issuedBackToBack_readsSeeEveryEarlierUpdate()
    {
        PrivateDatabaseFixture f;
        f.add({Records::note(1, 10, QStringLiteral("start")), Records::note(2, 20, QStringLiteral("other"))});
        // Keeps each note's time at id × 10, so the order of the list stays the same and only the
        // titles tell which writes a read saw.
        auto titled = [&](int64_t id, const QString &title) {
            Note n = Records::note(id, id * 10, title);
            return f.notes().update(n);
        };
        QList<QFuture<void>> writes;
        writes << titled(1, QStringLiteral("a"));
        // Reads and writes are queued in the order they were issued: this read sees "a" and none
        // of the later titles, and the read after "c" sees "x" and "c".
        auto afterA = f.notes().getByTimeDesc();
        writes << titled(1, QStringLiteral("b")) << titled(2, QStringLiteral("x")) << titled(1, QStringLiteral("c"));
        auto afterC = f.notes().getByTimeDesc();
        for (int i = 0; i < 50; ++i)
            writes << titled(1, QString::number(i));
        writes << titled(2, QStringLiteral("y"));
        for (auto &w : writes)
            w.waitForFinished();
        QCOMPARE(afterA.result().value(1).title, QStringLiteral("a"));
        QCOMPARE(afterC.result().value(0).title, QStringLiteral("x"));
        QCOMPARE(afterC.result().value(1).title, QStringLiteral("c"));
        const QList<Note> last = f.notes().getByTimeDesc().result();
        QCOMPARE(last.value(0).title, QStringLiteral("y"));
        QCOMPARE(last.value(1).title, QStringLiteral("49"));
    }

    // The light rows of a note list: the same notes in the same order, every field but the text as
    // stored, and of the text what a card reads (its start, and its first picture).
    void cards_data()
    {
        // A card keeps cardContentUnits UTF-16 units and is marked partial only when the text is
        // longer. A run of characters of three UTF-8 bytes each, exactly that many units long, is
        // still whole, so the limit counts units and not bytes.
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("partial");
        const int units = NoteRowTraits::cardContentUnits;
        QTest::addRow("empty") << QString() << false;
        QTest::addRow("exactly the kept units") << QString(units, QLatin1Char('a')) << false;
        QTest::addRow("one unit more") << QString(units + 1, QLatin1Char('a')) << true;
        QTest::addRow("three-byte characters, whole") << QString(units, QChar(u'字')) << false;
        QTest::addRow("three-byte characters, cut") << QString(3 * units, QChar(u'字')) << true;
        QTest::addRow("surrogate pair across the cut")
            << QString(units - 1, QLatin1Char('a')) + QStringLiteral("😀") + QString(50, QLatin1Char('b')) << true;
        // The picture lies far past the cut, yet the card must still yield the same first picture
        // as the whole text.
        QTest::addRow("picture far beyond the cut")
            << QString(5000, QChar(u'字')) + QStringLiteral("\nx ![p](assets:///image/far.png) y\n") << true;
        QTest::addRow("picture cut in the middle")
            << QString(units - 10, QLatin1Char('a')) + QStringLiteral("![p](assets:///image/mid.png)") +
                   QString(400, QLatin1Char('c'))
            << true;
        QTest::addRow("broken picture before a whole one")
            << QString(units - 3, QLatin1Char('a')) + QStringLiteral("![x\n") + QString(300, QLatin1Char('c')) +
                   QStringLiteral("\n![q](b.png)")
            << true;
        QTest::addRow("picture inside the kept units")
            << QStringLiteral("![p](first.png)") + QString(600, QLatin1Char('c')) + QStringLiteral("![s](second.png)")
            << true;
    }

    void cards()
    {
        QFETCH(QString, content);
        QFETCH(bool, partial);
        PrivateDatabaseFixture f;
        // Note 3 has the same time but is trashed, so note 2 is the newest live note and its card
        // comes first.
        const Note whole = Records::note(2, 2000, QStringLiteral("标题"), content, 7);
        f.add({Records::note(1, 1000, QStringLiteral("other"), QStringLiteral("short")), whole,
               Records::note(3, 2000, {}, {}, -1, 1)});

        const QList<Note> cards = f.notes().getCardsByTimeDesc().result();
        QCOMPARE(idsOf(cards), idsOf(f.notes().getByTimeDesc().result()));
        const Note card = cards.first();
        QCOMPARE(card.partial, partial);
        Note expected = whole;
        expected.content = card.content;
        expected.partial = partial;
        // The card differs from the stored note only in its text and its partial flag.
        QCOMPARE(card, expected); // every other field as stored
        const int units = NoteRowTraits::cardContentUnits;
        QCOMPARE(card.content.left(units), whole.content.left(units));
        QCOMPARE(card.content.size() > 240, whole.content.size() > 240);
        QCOMPARE(NoteImageUtil::extractImage(card.content), NoteImageUtil::extractImage(whole.content));
        if (!partial)
            QCOMPARE(card.content, whole.content);

        // The whole note is read by id; the light one is never written back.
        QCOMPARE(f.notes().getById(2).result(), std::optional<Note>(whole));
        QVERIFY(!f.notes().getById(99).result().has_value());
        // A partial card cannot be written back: update() throws TypeError and the stored text
        // stays whole.
        if (partial) {
            QVERIFY_THROWS_EXCEPTION(TypeError, f.notes().update(card).waitForFinished());
            QCOMPARE(f.notes().getById(2).result(), std::optional<Note>(whole));
        }
    }

    // Card searches find the same ids in the same order as full searches; the trashed note 6 of
    // category 5 is left out.
    void cards_searchFindsTheSameNotes()
    {
        PrivateDatabaseFixture f;
        f.add(searchNotes());
        QCOMPARE(idsOf(f.notes().searchCards(QStringLiteral("park"), 2023, std::nullopt).result()),
                 idsOf(f.notes().search(QStringLiteral("park"), 2023, std::nullopt).result()));
        QCOMPARE(idsOf(f.notes().searchCategoryCards(5, QStringLiteral("park"), std::nullopt, std::nullopt).result()),
                 (Ids{1, 3, 7}));
    }

    // A list's card changes one column; the text it holds only the start of stays whole.
    void columnWrites_keepTheRestOfALightNote()
    {
        PrivateDatabaseFixture f;
        const Note whole = Records::note(1, 1000, QStringLiteral("t"), QString(5000, QLatin1Char('z')), 3);
        f.add(whole);
        const Note card = f.notes().getCardsByTimeDesc().result().first();
        QVERIFY(card.partial);

        f.notes().setCategory(card.id, 8).waitForFinished();
        Note expected = whole;
        expected.categoryId = 8;
        QCOMPARE(f.notes().getById(1).result(), std::optional<Note>(expected));

        f.notes().deleteFromList(card, NoteTitleInfo::All).waitForFinished();
        expected.isRemove = 1;
        QCOMPARE(f.notes().getTrash().result(), QList<Note>{expected});
    }

    // A large table gives every list in its order, and a bad row near either end still fails the read.
    void largeTable_data()
    {
        QTest::addColumn<int>("nullRow");
        QTest::addRow("every row sound") << 0;
        QTest::addRow("NULL title among the first rows") << 7;
        QTest::addRow("NULL title among the last rows") << 4990;
    }

    // The SQL makes 5000 rows with scattered times ((i × 7919) mod 3001, so many times repeat).
    // Every tenth row is trashed, and every 97th has "needle". With a NULL title present, every
    // list read throws TypeError.
    void largeTable()
    {
        QFETCH(int, nullRow);
        constexpr int rows = 5000;
        PrivateDatabaseFixture f;
        f.execRaw(QStringLiteral(
                      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                      "INSERT INTO note (id, title, content, contentType, weather, weatherLevel, mood, moodLevel, "
                      "location, time, categoryId, isRemove) SELECT i, CASE WHEN i = %2 THEN NULL ELSE 't' || i END, "
                      "CASE WHEN i % 97 = 0 THEN 'a needle here' ELSE 'hay' END, 2, 1, 0, 'MOOD_SAD', 'LOW', '', "
                      "(i * 7919) % 3001, i % 5, CASE WHEN i % 10 = 0 THEN 1 ELSE 0 END FROM n")
                      .arg(rows)
                      .arg(nullRow));
        if (nullRow) {
            QVERIFY_THROWS_EXCEPTION(TypeError, f.notes().getByTimeDesc().waitForFinished());
            QVERIFY_THROWS_EXCEPTION(TypeError, f.notes().getCardsByTimeDesc().waitForFinished());
            QVERIFY_THROWS_EXCEPTION(TypeError, f.notes().search(QStringLiteral("needle"), {}, {}).waitForFinished());
            return;
        }
        QList<std::pair<int64_t, int64_t>> live, trashed; // (time, id)
        Ids hits;
        // The expected lists are built from the same formulas. For example, i = 970 is a multiple
        // of both 97 and 10, so it goes into the trash and is not a hit.
        for (int i = 1; i <= rows; ++i) {
            (i % 10 == 0 ? trashed : live).append({(int64_t(i) * 7919) % 3001, i});
            if (i % 97 == 0 && i % 10 != 0)
                hits.append(i);
        }
        const auto newestFirstIds = [](QList<std::pair<int64_t, int64_t>> rows) {
            // std::greater on (time, id) pairs sorts newest first and puts the larger id first
            // among equal times, the order the lists use.
            std::sort(rows.begin(), rows.end(), std::greater<>());
            Ids ids;
            for (const auto &[time, id] : rows)
                ids.append(id);
            return ids;
        };
        const Ids newestFirst = newestFirstIds(live);
        const Ids trash = newestFirstIds(trashed);
        QCOMPARE(idsOf(f.notes().getByTimeDesc().result()), newestFirst);
        QCOMPARE(idsOf(f.notes().getCardsByTimeDesc().result()), newestFirst);
        QCOMPARE(idsOf(f.notes().getTrash().result()), trash);
        QCOMPARE(idsOf(f.notes().search(QStringLiteral("needle"), {}, {}).result()), hits);
    }

    // The bad row is trashed, in another category and outside January 2023, yet every list query
    // fails, including those whose conditions would leave that row out, and the word count as
    // well.
    void nullInAReadColumn_failsEveryListQuery()
    {
        PrivateDatabaseFixture f;
        f.add(Records::note(1, 10, {}, QStringLiteral("park"), 5));
        // A row this system never writes: NULL title, in the trash, in another category.
        f.execRaw(QStringLiteral("INSERT INTO note (id, title, content, contentType, weather, weatherLevel, mood, "
                                 "moodLevel, location, time, categoryId, isRemove) VALUES (2, NULL, 'x', 2, 1, 0, "
                                 "'MOOD_SAD', 'LOW', '', 20, 9, 1)"));
        QVERIFY_THROWS_EXCEPTION(TypeError, f.notes().getByTimeDesc().waitForFinished());
        QVERIFY_THROWS_EXCEPTION(TypeError, f.notes().getByCategory(5).waitForFinished());
        QVERIFY_THROWS_EXCEPTION(TypeError, f.notes().getTrash().waitForFinished());
        QVERIFY_THROWS_EXCEPTION(TypeError, f.notes().search(QStringLiteral("park"), 2023, 1).waitForFinished());
        QVERIFY_THROWS_EXCEPTION(TypeError, f.notes().getTodayWordCount().waitForFinished());
    }
};

QTEST_GUILESS_MAIN(NoteQueriesTest)
#include "tst_notequeries.moc"
