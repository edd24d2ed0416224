// test-time-zones: Asia/Shanghai America/Los_Angeles
#include "PrivateDatabaseFixture.h"
#include "Records.h"

#include "store/NoteDao.h"
#include "store/OnThisDay.h"

#include <QTest>

namespace {

// A note stored on a local day and time; the id says which.
struct Planted
{
    // The id also becomes the note's title as "n<id>", which makes the expected lists readable.
    int64_t id;
    QDateTime at;
    // A value of 1 puts the note in the trash.
    int isRemove = 0;
};

// Builds a time in the local zone; noon by default keeps a row's notes away from midnight unless a
// row asks for it.
QDateTime local(int y, int mo, int d, int h = 12, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi));
}

QList<Note> notesOf(const QList<Planted> &planted)
{
    QList<Note> notes;
    for (const Planted &p : planted)
        notes.append(Records::note(p.id, p.at.toMSecsSinceEpoch(), QStringLiteral("n%1").arg(p.id), QStringLiteral("x"),
                                   -1, p.isRemove));
    return notes;
}

} // namespace

// Registers the list type so it can be used as a QTest data column.
Q_DECLARE_METATYPE(QList<Planted>)

// "那年今日": which notes come back today, by local day, and how a line offers one.
class TestOnThisDay : public QObject
{
    Q_OBJECT

private slots:
    void memories_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QList<Planted>>("planted");
        QTest::addColumn<QList<int64_t>>("expected");

        // Notes 4 and 5 fall one minute before and exactly at the edges of June 15, so they are
        // left out. The rest are ordered by time, newest first: 1 (2025), then 3 (2024, 20:00)
        // before 2 (2024, 08:00), then 6 (2019).
        QTest::addRow("earlier years, the most recent first")
            << QDate(2026, 6, 15) << QList<Planted>{{1, local(2025, 6, 15, 10)},   {2, local(2024, 6, 15, 8)},
                                                    {3, local(2024, 6, 15, 20)},   {4, local(2025, 6, 14, 23, 59)},
                                                    {5, local(2025, 6, 16, 0, 0)}, {6, local(2019, 6, 15)}}
            << QList<int64_t>{1, 3, 2, 6};
        QTest::addRow("this year and later years left out")
            << QDate(2026, 6, 15)
            << QList<Planted>{{1, local(2026, 6, 15, 9)}, {2, local(2027, 6, 15)}, {3, local(2023, 6, 15)}}
            << QList<int64_t>{3};
        QTest::addRow("trash left out") << QDate(2026, 6, 15)
                                        << QList<Planted>{{1, local(2025, 6, 15), 1}, {2, local(2024, 6, 15)}}
                                        << QList<int64_t>{2};
        // On a real leap day only the leap-day note matches; Feb 28 and Mar 1 notes are not moved
        // onto it.
        QTest::addRow("leap day on a leap day")
            << QDate(2028, 2, 29)
            << QList<Planted>{{1, local(2024, 2, 29)}, {2, local(2025, 2, 28)}, {3, local(2023, 3, 1)}}
            << QList<int64_t>{1};
        // In a non-leap year a Feb 29 note is not shown on Feb 28, and the next row shows it is
        // not shown on Mar 1 either.
        QTest::addRow("leap day not on Feb 28")
            << QDate(2027, 2, 28) << QList<Planted>{{1, local(2024, 2, 29)}, {2, local(2026, 2, 28)}}
            << QList<int64_t>{2};
        QTest::addRow("leap day not on Mar 1")
            << QDate(2025, 3, 1) << QList<Planted>{{1, local(2024, 2, 29)}} << QList<int64_t>{};
        // Midnight belongs to the new day: 00:00 on Jan 1 counts, while 23:59 on Dec 31 does not.
        QTest::addRow("new year's day") << QDate(2026, 1, 1)
                                        << QList<Planted>{{1, local(2025, 1, 1, 0, 0)},
                                                          {2, local(2024, 12, 31, 23, 59)},
                                                          {3, local(2020, 1, 1, 23, 59)}}
                                        << QList<int64_t>{1, 3};
        QTest::addRow("new year's eve") << QDate(2025, 12, 31)
                                        << QList<Planted>{{1, local(2024, 12, 31, 23, 59)},
                                                          {2, local(2025, 1, 1, 0, 0)}}
                                        << QList<int64_t>{1};
        // Late at night and just after midnight, local time: read in UTC, either note would move a day.
        QTest::addRow("local day, not UTC") << QDate(2026, 6, 15)
                                            << QList<Planted>{{1, local(2025, 6, 15, 23, 30)},
                                                              {2, local(2025, 6, 16, 0, 30)},
                                                              {3, local(2025, 6, 15, 0, 30)},
                                                              {4, local(2025, 6, 14, 23, 30)}}
                                            << QList<int64_t>{1, 3};
        QTest::addRow("no notes") << QDate(2026, 6, 15) << QList<Planted>{} << QList<int64_t>{};
    }

    // The rule over notes in memory and the query of a real diary give the same answer.
    void memories()
    {
        QFETCH(QDate, today);
        QFETCH(QList<Planted>, planted);
        QFETCH(QList<int64_t>, expected);
        const QList<Note> notes = notesOf(planted);
        // Both the in-memory pick and the database query are held to the same expected ids,
        // including the order.
        QCOMPARE(Records::idsOf(OnThisDay::pick(notes, today)), expected);

        PrivateDatabaseFixture store;
        store.add(notes);
        QCOMPARE(Records::idsOf(store.notes().getOnThisDay(today).result()), expected);
    }

    void lineText_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("content");
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("expected");
        // The count of years is today's year minus the note's year, for example 2026 − 2023 gives
        // "3 年前的今天".
        QTest::addRow("title") << "春游"
                               << "text" << 2025 << "1 年前的今天 · 春游";
        QTest::addRow("three years") << "春游"
                                     << "" << 2023 << "3 年前的今天 · 春游";
        // A title of only spaces counts as none, so the text is used: the Markdown marks are
        // dropped and the line break becomes one space.
        QTest::addRow("no title: the text's first words")
            << "  "
            << "# 早上\n**阳光**很好" << 2025 << "1 年前的今天 · 早上 阳光很好";
        QTest::addRow("neither") << ""
                                 << "" << 2025 << "1 年前的今天 · (无标题)";
    }

    void lineText()
    {
        QFETCH(QString, title);
        QFETCH(QString, content);
        QFETCH(int, year);
        QFETCH(QString, expected);
        // The note sits on June 15 of the given year, the same day as the fixed date it is
        // compared with.
        const Note note = Records::note(1, local(year, 6, 15).toMSecsSinceEpoch(), title, content);
        QCOMPARE(OnThisDay::lineText(note, QDate(2026, 6, 15)), expected);
    }
};

QTEST_GUILESS_MAIN(TestOnThisDay)
#include "tst_onthisday.moc"
