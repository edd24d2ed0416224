// test-time-zones: Asia/Shanghai America/Los_Angeles
#include "PrivateDatabaseFixture.h"

#include "app/FirstRunNote.h"
#include "base/Clock.h"
#include "stats/StatisticsDataUtil.h"
#include "stats/WordCloudUtil.h"
#include "store/DbWorker.h"
#include "store/WritingCount.h"
#include "store/WritingDays.h"

#include <QSemaphore>
#include <QTest>

#include <algorithm>
#include <functional>

using F = PrivateDatabaseFixture;
using Times = QList<int64_t>;
using Dates = QList<QDate>;

namespace {

// Friday 15 March 2024, 10:00 local. In Los Angeles the clocks went forward on Sunday 10 March.
const int64_t kNow = F::localMs(2024, 3, 15, 10);
// One minute in milliseconds. Every time in these tests is epoch milliseconds, so kNow - kMinute
// is a note written a minute before the fixed clock.
constexpr int64_t kMinute = 60000;

// A live note of `length` content units (no title) at `time`.
Note sized(int64_t id, int64_t time, int length, const QString &mood = QStringLiteral("MOOD_HAPPY"))
{
    // The content is `length` letters a and the title is empty. By the writing-count rule the note
    // therefore counts exactly `length`, so the expected figures below are plain sums of the
    // lengths plus any title a test adds.
    Note n = Records::note(id, time, QString(), QString(length, QLatin1Char('a')));
    // Only the mood tests pass a code other than the default MOOD_HAPPY.
    n.mood = mood;
    return n;
}

// Keys of a series in bar order, so a whole row of chart labels can be compared in one QCOMPARE.
QStringList labels(const StatSeries &series)
{
    QStringList out;
    for (const auto &e : series)
        out << e.key;
    return out;
}

// Mood codes of a snapshot's faces in their order, so they can be compared with the plain list
// getTop3Emoji returns.
QStringList codes(const MoodFaces &faces)
{
    QStringList out;
    for (const MoodFace &f : faces)
        out << f.mood;
    return out;
}

// Rows of one character each at `times`, newest first as the store gives them.
QList<NoteStatRow> rowsAt(Times times)
{
    // Sorted newest first before numbering, so the rows come in the store's order whatever order
    // the test wrote the times in.
    std::sort(times.begin(), times.end(), std::greater<>());
    QList<NoteStatRow> rows;
    for (int64_t t : times)
        rows.append({rows.size() + 1, t, 1, 0, QStringLiteral("MOOD_HAPPY"), QStringLiteral("LOW"), 1});
    return rows;
}

} // namespace

// Each slot builds its own fixture F, so no test sees another test's notes. The clock is fixed per
// test through init and cleanup.
class StatisticsTest : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init before each test function, so every test starts at kNow. Data-driven tests
    // that carry their own `now` set the clock again after it.
    void init() { Clock::setFixed(kNow); }
    // Releases the fixed clock so that no fixed time carries over past the test.
    void cleanup() { Clock::reset(); }

    void noteWrittenAMomentAgo_countsInEveryCurrentWindow()
    {
        F f;
        // With the three-letter title this note counts 100 + 3 = 103, the figure every window
        // below expects.
        Note fresh = sized(1, kNow - kMinute, 100, QStringLiteral("MOOD_SAD"));
        fresh.title = QStringLiteral("abc");
        f.add(fresh);
        // The trailing 1 is the form the emoji test comments as "in the trash". Its 50 characters
        // and five-letter title must stay out of every figure, or today would read 103 + 55 = 158.
        f.add(Records::note(2, kNow - kMinute, QStringLiteral("trash"), QString(50, QLatin1Char('t')), -1, 1));
        // Saturday 23 March lies in the Monday-to-Sunday week after the current one, so it must
        // not lift this week or any last bar.
        f.add(sized(3, F::localMs(2024, 3, 23, 10), 70, QStringLiteral("MOOD_ANGRY"))); // a week ahead

        // The title counts in every figure alike.
        NoteDao &dao = f.notes();
        QCOMPARE(dao.getTodayWordCount().result(), 103);
        QCOMPARE(dao.getCurWeekWordCount().result(), 103);
        // The only counted note is a minute old, so the previous week is empty.
        QCOMPARE(dao.getPreWeekWordCount().result(), 0);
        // last() is today's bar in the days series, this week's in the weeks series, this month's
        // in the months series and this year's in the years series. Each holds the fresh note
        // alone.
        QCOMPARE(dao.getLast30WordCount().result().last().value, std::optional<int64_t>(103));
        QCOMPARE(dao.get10Week().result().last().value, std::optional<int64_t>(103));
        QCOMPARE(dao.get12Month().result().last().value, std::optional<int64_t>(103));
        QCOMPARE(dao.get10Year().result().last().value, std::optional<int64_t>(103));
        // 2592000000 ms is 30 × 86400000, thirty days. Only the fresh note's MOOD_SAD counts;
        // neither the trashed note nor the future MOOD_ANGRY note does.
        QCOMPARE(dao.getEmoji(2592000000).result(), (MoodCounts{{QStringLiteral("MOOD_SAD"), 1}}));

        int64_t total = 0;
        for (const auto &series : {dao.getLast30WordCount().result(), dao.get10Week().result(),
                                   dao.get12Month().result(), dao.get10Year().result()})
            for (const auto &e : series)
                total += e.value.value_or(0);
        // 412 = 4 × 103. A bar in any series that picked up the trashed or the future note would
        // change the total.
        QCOMPARE(total, 412); // only the fresh note, once in each series
    }

    // The statistics page asks five things at once: they share one read of the table, and a write
    // issued between two requests is seen by the later one.
    void requestsBackToBack_shareOneReadAndSeeEveryEarlierWrite()
    {
        F f;
        f.add({sized(1, kNow - kMinute, 100, QStringLiteral("MOOD_SAD")), sized(2, kNow - 2 * kMinute, 30)});
        NoteDao &dao = f.notes();
        // Later reads are checked as differences from this baseline.
        const int before = dao.noteRepository()->statReads();
        // The worker is held while the requests are issued, so that they all wait in its queue.
        QSemaphore gate;
        // The semaphore starts with no resources, so acquire blocks the worker until release
        // below.
        dao.worker()->run([&gate] { gate.acquire(); });
        auto today = dao.getTodayWordCount();
        auto week = dao.getCurWeekWordCount();
        auto last30 = dao.getLast30WordCount();
        auto top = dao.getTop3Emoji(2592000000);
        auto previous = dao.getPreWeekWordCount();
        // Releasing lets the blocked task finish. The five queued requests then run behind it.
        gate.release();
        // 130 = 100 + 30, both notes written within the last two minutes.
        QCOMPARE(today.result(), 130);
        QCOMPARE(week.result(), 130);
        QCOMPARE(last30.result().last().value, std::optional<int64_t>(130));
        // Each mood appears once. MOOD_SAD comes first because its note is the newer one, the tie
        // order the top-moods rows also expect.
        QCOMPARE(top.result(), (QStringList{QStringLiteral("MOOD_SAD"), QStringLiteral("MOOD_HAPPY")}));
        QCOMPARE(previous.result(), 0);
        // One read served all five requests.
        QCOMPARE(dao.noteRepository()->statReads(), before + 1);

        // The five are done: a new request reads again.
        dao.worker()->run([&gate] { gate.acquire(); });
        auto first = dao.getTodayWordCount();
        // The update grows note 2 from 30 to 60 and is queued between two reads.
        auto write = dao.update(sized(2, kNow - 2 * kMinute, 60));
        auto second = dao.getTodayWordCount();
        auto third = dao.getCurWeekWordCount();
        gate.release();
        // The write is waited on so that it is done before anything is compared; the reads block
        // in result() on their own.
        write.waitForFinished();
        QCOMPARE(first.result(), 130);
        // 160 = 100 + 60: the request issued after the write sees it.
        QCOMPARE(second.result(), 160);
        QCOMPARE(third.result(), 160);
        // Two more reads: one for the request before the write, and one shared by the two requests
        // after it. The write splits the queued requests into two groups.
        QCOMPARE(dao.noteRepository()->statReads(), before + 3);
    }

    // The page and the `stats` command read one snapshot: each of its figures is what that figure's
    // own request gives, on a diary spread over days, weeks, months and years, with the trash left out.
    void snapshot_equalsTheSeparateRequests_data()
    {
        QTest::addColumn<int64_t>("now");
        QTest::addColumn<int>("today");
        // On Friday, note 1 (100 plus 3 for its title) and note 13 (7) on 15 March give 110.
        QTest::addRow("friday") << kNow << 110;
        // At 00:00 on Monday 18 March, only note 11, written at that instant, is today.
        QTest::addRow("monday midnight") << F::localMs(2024, 3, 18) << 1100;
        // On 10 March, the 23-hour day in Los Angeles, note 3 at 23:30 still lands on that day.
        QTest::addRow("late on the Los Angeles short day") << F::localMs(2024, 3, 10, 23, 30) << 30;
        // At half past midnight on 1 January, note 6 at 00:10 is today; note 7, at 23:50 the
        // evening before, is not.
        QTest::addRow("new year's night") << F::localMs(2024, 1, 1, 0, 30) << 600;
    }

    void snapshot_equalsTheSeparateRequests()
    {
        QFETCH(int64_t, now);
        QFETCH(int, today);
        // Overrides init's kNow with the row's time before the fixture reads anything.
        Clock::setFixed(now);
        F f;
        Note titled = sized(1, F::localMs(2024, 3, 15, 9), 100, QStringLiteral("MOOD_SAD"));
        titled.title = QStringLiteral("abc");
        f.add({titled, sized(2, F::localMs(2024, 3, 13, 8), 200),
               sized(3, F::localMs(2024, 3, 10, 23, 30), 30, QStringLiteral("MOOD_ANGRY")),
               sized(4, F::localMs(2024, 3, 5, 12), 400, QStringLiteral("MOOD_SAD")),
               sized(5, F::localMs(2024, 2, 20, 12), 500, QStringLiteral("MOOD_NORMAL")),
               sized(6, F::localMs(2024, 1, 1, 0, 10), 600),
               sized(7, F::localMs(2023, 12, 31, 23, 50), 700, QStringLiteral("MOOD_SAD")),
               sized(8, F::localMs(2023, 6, 1, 12), 800, QStringLiteral("MOOD_NORMAL")),
               sized(9, F::localMs(2019, 5, 5, 12), 900),
               sized(10, F::localMs(2010, 1, 1, 12), 1000), // before the ten years
               sized(11, F::localMs(2024, 3, 18), 1100, QStringLiteral("MOOD_ANGRY")),
               sized(13, F::localMs(2024, 3, 15, 9), 7)}); // the same time as note 1
        // 5000 characters in the trash. The figures match only if this note is left out
        // everywhere, and its MOOD_GLOOMY must not reach the month's moods.
        Note trashed = sized(12, F::localMs(2024, 3, 15, 9, 30), 5000, QStringLiteral("MOOD_GLOOMY"));
        trashed.isRemove = 1;
        f.add(trashed);

        NoteDao &dao = f.notes();
        const int reads = dao.noteRepository()->statReads();
        const StatisticsSnapshot s = dao.getStatisticsSnapshot().result();
        // The whole snapshot costs exactly one read of the table.
        QCOMPARE(dao.noteRepository()->statReads(), reads + 1);
        QCOMPARE(s.today, today);
        QCOMPARE(s.today, dao.getTodayWordCount().result());
        QCOMPARE(s.currentWeek, dao.getCurWeekWordCount().result());
        QCOMPARE(s.previousWeek, dao.getPreWeekWordCount().result());
        QCOMPARE(s.days, dao.getLast30WordCount().result());
        QCOMPARE(s.weeks, dao.get10Week().result());
        QCOMPARE(s.months, dao.get12Month().result());
        QCOMPARE(s.years, dao.get10Year().result());
        // QDate::dayOfWeek runs from 1 for Monday to 7 for Sunday. On Friday this is 5 days, a
        // window reaching back to Monday, and the snapshot's week moods must equal a request over
        // that span.
        const int64_t sinceMonday = NoteStatistics::today(now).dayOfWeek() * 86400000LL;
        // day() days back from today reaches the 1st of the month: 15 days on 15 March.
        const int64_t sinceTheFirst = NoteStatistics::today(now).day() * 86400000LL;
        QCOMPARE(codes(s.weekMoods), dao.getTop3Emoji(sinceMonday).result());
        QCOMPARE(codes(s.monthMoods), dao.getTop3Emoji(sinceTheFirst).result());
        QVERIFY(!codes(s.monthMoods).contains(QStringLiteral("MOOD_GLOOMY")));
        // Every bar of every series adds up to the same notes as the day map of the streaks and heat map.
        QCOMPARE(s.years.size(), 2024 - 2010 + 1);
        int64_t years = 0;
        for (const auto &e : s.years)
            years += e.value.value_or(0);
        int64_t days = 0;
        for (int64_t d : s.writtenDays)
            days += d;
        // In the Friday row, note 11 (18 March) lies in the future. The two sums agree only if it
        // is missing from both alike.
        QCOMPARE(years, days);
    }

    void emptyDiary_seriesHaveTheirLengthsAndLabels()
    {
        F f;
        NoteDao &dao = f.notes();
        // An empty diary gives zero today and no moods at all, rather than placeholder entries.
        QCOMPARE(dao.getTodayWordCount().result(), 0);
        QVERIFY(dao.getTop3Emoji(2592000000).result().isEmpty());

        const StatSeries days = dao.getLast30WordCount().result();
        QCOMPARE(days.size(), 30);
        // Thirty days end on 15 March. 15 to 29 February take indices 0 to 14, because 2024 is a
        // leap year, and 1 to 15 March take indices 15 to 29.
        QCOMPARE(days.first().key, QStringLiteral("15")); // 15 February
        QCOMPARE(days[14].key, QStringLiteral("29"));
        QCOMPARE(days[15].key, QStringLiteral("01"));
        QCOMPARE(days.last().key, QStringLiteral("15"));
        // A day without a note holds no value at all, not zero, unlike the week bars below.
        for (const auto &e : days)
            QVERIFY(!e.value);

        // Each week by its Monday and Sunday.
        const StatSeries weeks = dao.get10Week().result();
        // Ten Monday-to-Sunday weeks, ending with the week that holds Friday 15 March.
        QCOMPARE(labels(weeks),
                 (QStringList{"01/08–01/14", "01/15–01/21", "01/22–01/28", "01/29–02/04", "02/05–02/11", "02/12–02/18",
                              "02/19–02/25", "02/26–03/03", "03/04–03/10", "03/11–03/17"}));
        // An empty week holds 0 rather than no value.
        for (const auto &e : weeks)
            QCOMPARE(e.value, std::optional<int64_t>(0));

        // Twelve months from April 2023 to March 2024, labelled by month number alone.
        QCOMPARE(labels(dao.get12Month().result()),
                 (QStringList{"4月", "5月", "6月", "7月", "8月", "9月", "10月", "11月", "12月", "1月", "2月", "3月"}));
        // With no notes, the years chart still shows the current year on its own.
        QCOMPARE(labels(dao.get10Year().result()), QStringList{"2024年"});
    }

    void monthAndDayBoundaries_splitAtLocalMidnight()
    {
        F f;
        // The last millisecond of 29 February stays on that day; midnight of 1 March starts the
        // next bar.
        f.add(sized(1, F::localMs(2024, 2, 29, 23, 59, 59, 999), 10));
        f.add(sized(2, F::localMs(2024, 3, 1), 20));
        f.add(sized(3, F::localMs(2024, 3, 9, 23, 30), 1));  // the night before the Los Angeles change
        f.add(sized(4, F::localMs(2024, 3, 10, 23, 30), 2)); // the short day itself
        f.add(sized(5, F::localMs(2024, 3, 11, 0, 10), 4));
        // 15 January shares today's day of the month but lies outside the thirty days, so it shows
        // only in the months series.
        f.add(sized(6, F::localMs(2024, 1, 15, 9), 1000));   // same day of the month, two months ago
        f.add(sized(7, F::localMs(2024, 2, 14, 23, 59), 7)); // the day before the window

        const StatSeries days = f.notes().getLast30WordCount().result();
        auto dayValue = [&](int index) { return days[index].value; };
        // The index is the number of days after 15 February: 29 February is 14, 1 March is 15 and
        // 9 March is 23.
        QCOMPARE(dayValue(14), std::optional<int64_t>(10)); // 29 February
        QCOMPARE(dayValue(15), std::optional<int64_t>(20)); // 1 March
        QCOMPARE(dayValue(23), std::optional<int64_t>(1));  // 9 March
        QCOMPARE(dayValue(24), std::optional<int64_t>(2));  // 10 March
        QCOMPARE(dayValue(25), std::optional<int64_t>(4));  // 11 March
        // 15 February is the first bar. Note 7, written a minute before that day's midnight, does
        // not enter it.
        QCOMPARE(dayValue(0), std::nullopt);                // 15 February
        QCOMPARE(dayValue(29), std::nullopt);               // today, nothing written

        const StatSeries months = f.notes().get12Month().result();
        // In the April-to-March row, months[9] is January. February holds 10 + 7 = 17, because
        // note 7 falls before the day window but inside the month. March holds 20 + 1 + 2 + 4 =
        // 27.
        QCOMPARE(months[9].value, std::optional<int64_t>(1000));
        QCOMPARE(months[10].value, std::optional<int64_t>(17));
        QCOMPARE(months[11].value, std::optional<int64_t>(27));
    }

    void weeks_data()
    {
        QTest::addColumn<int64_t>("now");
        QTest::addColumn<Times>("times"); // note k has content length 10^k
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("previous");
        // Note k+1 has 10^k characters, so each note owns one decimal digit of any sum: 10001
        // means notes 1 and 5, and 110 means notes 2 and 3. The times straddle the week edges: the
        // first minute of a Monday against the last minute of the Sunday before.
        const Times edges = {F::localMs(2024, 3, 11),        F::localMs(2024, 3, 10, 23, 59), F::localMs(2024, 3, 4),
                             F::localMs(2024, 3, 3, 23, 59), F::localMs(2024, 3, 17, 23, 59), F::localMs(2024, 3, 18)};
        // This week, 11 to 17 March, holds 11 March 00:00 (1) and 17 March 23:59 (10000), even
        // though the latter is after now. Last week holds 10 March 23:59 (10) and 4 March 00:00
        // (100).
        QTest::addRow("friday") << kNow << edges << 10001 << 110;
        QTest::addRow("sunday evening") << F::localMs(2024, 3, 17, 20) << edges << 10001 << 110;
        // At Monday midnight the week rolls over. 18 March 00:00 alone (100000) is current, and
        // the previous week is the former current week's 10001.
        QTest::addRow("monday midnight") << F::localMs(2024, 3, 18) << edges << 100000 << 10001;
    }

    void weeks()
    {
        QFETCH(int64_t, now);
        QFETCH(Times, times);
        QFETCH(int, current);
        QFETCH(int, previous);
        Clock::setFixed(now);
        F f;
        int length = 1;
        // length grows tenfold with each note: 1, 10, 100 and so on.
        for (int k = 0; k < times.size(); ++k, length *= 10)
            f.add(sized(k + 1, times[k], length));
        QCOMPARE(f.notes().getCurWeekWordCount().result(), current);
        QCOMPARE(f.notes().getPreWeekWordCount().result(), previous);
    }

    void weekCounts_addUpWithTitles()
    {
        F f;
        f.add(sized(1, F::localMs(2024, 3, 11, 8), 100));
        f.add(sized(2, F::localMs(2024, 3, 13, 8), 200));
        Note titled = sized(3, kNow - kMinute, 300);
        titled.title = QStringLiteral("title");
        f.add(titled);
        Note onlyTitle = Records::note(4, kNow - 2 * kMinute, QStringLiteral("abc"));
        f.add(onlyTitle);
        // Today and the week count the same way: a day with one note shows the same figure in both.
        QCOMPARE(f.notes().getCurWeekWordCount().result(), 100 + 200 + 300 + 5 + 3);
        // Notes 1 and 2 are on Monday and Wednesday, so today holds 300 + 5 + 3 = 308.
        QCOMPARE(f.notes().getTodayWordCount().result(), 300 + 5 + 3);
        // The last bar of the weeks series gives the same 608 as the current-week figure.
        QCOMPARE(f.notes().get10Week().result().last().value, std::optional<int64_t>(608));
    }

    void emoji_countsTheThirtyLocalDaysEndingToday()
    {
        F f;
        // 15 February at 00:00 is the first instant of the thirty local days, so it counts.
        f.add(sized(1, F::localMs(2024, 2, 15), 1, QStringLiteral("EDGE")));
        // One millisecond earlier is outside the window.
        f.add(sized(2, F::localMs(2024, 2, 14, 23, 59, 59, 999), 1, QStringLiteral("OLD")));
        // Later today than now still counts: the window ends with the day, not at kNow.
        f.add(sized(3, F::localMs(2024, 3, 15, 23, 59), 1, QStringLiteral("LATE")));
        // Midnight of tomorrow is outside the window.
        f.add(sized(4, F::localMs(2024, 3, 16), 1, QStringLiteral("AHEAD")));
        f.add(sized(5, kNow - kMinute, 1, QStringLiteral("EDGE")));
        f.add(Records::note(6, kNow, {}, {}, -1, 1)); // in the trash
        // EDGE counts twice and LATE once; the trashed note adds nothing.
        QCOMPARE(f.notes().getEmoji(2592000000).result(),
                 (MoodCounts{{QStringLiteral("LATE"), 1}, {QStringLiteral("EDGE"), 2}}));
    }

    void topMoods_data()
    {
        QTest::addColumn<QStringList>("moods"); // newest first
        QTest::addColumn<QStringList>("expected");
        // Newest first, B and A both reach 4, and B is met first. C and D both reach 2, and C is
        // met first.
        QTest::addRow("ties keep first-met order")
            << QStringList{"B", "A", "B", "A", "C", "A", "B", "C", "A", "B", "D", "D"} << QStringList{"B", "A", "C"};
        // X and Y reach 5 each and Z reaches 2; X is met first.
        QTest::addRow("five, five and two")
            << QStringList{"X", "Y", "X", "Y", "X", "Y", "X", "Y", "X", "Y", "Z", "Z"} << QStringList{"X", "Y", "Z"};
        // R reaches 3 even though P and Q come before it, so R leads. Q and S tie at 2, and Q was
        // met first.
        QTest::addRow("a later mood can overtake")
            << QStringList{"P", "Q", "R", "Q", "R", "S", "S", "R"} << QStringList{"R", "Q", "S"};
        QTest::addRow("fewer than three") << QStringList{"A", "B", "A"} << QStringList{"A", "B"};
        QTest::addRow("none") << QStringList{} << QStringList{};
    }

    void topMoods()
    {
        QFETCH(QStringList, moods);
        QFETCH(QStringList, expected);
        F f;
        for (int i = 0; i < moods.size(); ++i)
            f.add(sized(i + 1, kNow - i * 60 * kMinute, 1, moods[i]));
        // Outside the 30 local days: the day before the first one, and a day ahead of today.
        for (int i = 0; i < 5; ++i) {
            // Five notes of each, as many as the most frequent mood in any row, so they would
            // enter the top three if the window let them in. The ids 100+ and 200+ keep clear of
            // the mood notes.
            f.add(sized(100 + i, F::localMs(2024, 2, 15) - kMinute, 1, QStringLiteral("OLD")));
            f.add(sized(200 + i, F::localMs(2024, 3, 16), 1, QStringLiteral("AHEAD")));
        }
        const QStringList top = f.notes().getTop3Emoji(2592000000).result();
        QCOMPARE(top, expected);
        QVERIFY(!top.contains(QStringLiteral("OLD")) && !top.contains(QStringLiteral("AHEAD")));
    }
    // One rule counts every figure: characters of the writing, without white space and Markdown marks.
    void writingCount_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addRow("plain Chinese") << "今天去公园" << 5;
        // Tabs, line breaks, \r and the full-width space U+3000 all count as blank, so only a to e
        // remain.
        QTest::addRow("spaces, tabs, line breaks, full-width space") << " a b\tc\n\n d\u3000e \r\n" << 5;
        QTest::addRow("no-break and full-width spaces before a marker") << "\u3000\u00a0- 一\n\u3000---" << 1;
        // The emoji is a surrogate pair in UTF-16 but counts as one character.
        QTest::addRow("an emoji of two UTF-16 units is one") << "好😀" << 2;
        QTest::addRow("long runs with quotes, a full-width and a no-break space")
            << "今天天气很好我们一起去公园散步吧\u3000然后“回家”吃饭\u00a0好。" << 26;
        QTest::addRow("long run of emoji and hanzi") << "😀😀😀😀好好好好😀😀😀😀好好好好" << 16;
        // Heading marks before and after the text drop out, leaving 标题 and 小标题: 2 + 3.
        QTest::addRow("headings") << "# 标题\n### 小标题 ###" << 5;
        QTest::addRow("bold, italic, strike, code") << "**粗** *斜* __粗__ _斜_ ~~删~~ `码`" << 6;
        QTest::addRow("quotes, nested") << "> 引用\n> > 再引用" << 5;
        QTest::addRow("bullets") << "- 一\n+ 二\n* 三\n  - 四" << 4;
        QTest::addRow("numbered items") << "1. 一\n2) 二\n10. 十" << 3;
        // "3." is a list marker only at the start of a line. Here the dot counts: 共, 3, ., 5, 元.
        QTest::addRow("a number ending a sentence stays") << "共3.5元" << 5;
        QTest::addRow("a dash inside a line stays") << "a-b 1+1" << 6;
        // The boxes drop out together with the bullets, leaving 买菜, 洗衣 and ok: 2 + 2 + 2.
        QTest::addRow("task boxes") << "- [ ] 买菜\n- [x] 洗衣\n* [X] ok" << 6;
        QTest::addRow("link keeps its text") << "看[这里](https://example.com/a_b)吧" << 4;
        // The addresses drop out, and an empty alt text adds nothing; 猫 is the one character left.
        QTest::addRow("picture keeps only its text") << "![](assets:///image/a.png)\n![猫](assets:///image/b.png)" << 1;
        QTest::addRow("link with a bold text and a parenthesis in the address") << "[**粗**链](http://x.org/a(b))" << 2;
        // Without an address following them, brackets and parentheses are text: 3 + 4 + 4 = 11.
        QTest::addRow("brackets that are no link stay") << "[注] (括号) [a]b" << 11;
        QTest::addRow("table") << "| 甲 | 乙 |\n|---|:---:|\n| 1 | 2 |" << 4;
        QTest::addRow("rules and underlines") << "上\n---\n***\n___\n下\n===" << 2;
        // The fence lines, including the info word cpp, drop out. "int a;" counts 5 and x counts
        // 1.
        QTest::addRow("code fence lines") << "```cpp\nint a;\n```\n~~~\nx\n~~~" << 6;
        // A backslash hides the mark after it, and the mark then counts as text: *, 星, *, # and
        // one backslash make 5.
        QTest::addRow("escaped marks count") << "\\*星\\* \\# \\\\" << 5;
        QTest::addRow("snake case loses its underscores") << "a_b_c" << 3;
        QTest::addRow("nothing") << "" << 0;
        QTest::addRow("only marks and blanks") << " ** > # | ` \n\n" << 0;
        // "[a](b)" becomes a, and the two brackets before it stay: 3.
        QTest::addRow("unbalanced brackets stay") << "[[[a](b)" << 3;
    }
    void writingCount()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        // The count on the QString is the reference for the other two checks.
        QCOMPARE(WritingCount::count(text), count);
        // The store counts its UTF-8 rows without converting them: the same count.
        QCOMPARE(WritingCount::countUtf8(text.toUtf8()), count);
        // A title counts by the same rule, added to the text.
        QCOMPARE(WritingCount::count(text, text), 2 * count);
    }

    // The first-run note is not the user's writing while it holds its first texts: it is in no figure
    // and no word of the cloud. Once changed, it counts like any note.
    void welcomeNote_countsOnlyOnceChanged_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("counts");
        // The first-run note exactly as built, which must count nothing.
        QTest::addRow("as written") << FirstRunNote::title() << FirstRunNote::content() << false;
        QTest::addRow("text changed") << FirstRunNote::title() << FirstRunNote::content() + QStringLiteral("好")
                                      << true;
        QTest::addRow("title changed") << QStringLiteral("我的") << FirstRunNote::content() << true;
    }
    void welcomeNote_countsOnlyOnceChanged()
    {
        QFETCH(QString, title);
        QFETCH(QString, content);
        QFETCH(bool, counts);
        F f;
        // Built as on first run, then given an id, a time a minute before now, and the row's
        // texts.
        Note welcome = FirstRunNote::build();
        welcome.id = 1;
        welcome.time = kNow - kMinute;
        welcome.title = title;
        welcome.content = content;
        f.add(welcome);
        const StatisticsSnapshot s = f.notes().getStatisticsSnapshot().result();
        // When the note counts, the expected figure is the writing count of the row's title and
        // content together.
        const int expected = counts ? WritingCount::count(title, content) : 0;
        // The untouched first-run text counts over 300, so a zero below shows the note was
        // excluded, not merely short.
        QVERIFY(WritingCount::count(FirstRunNote::title(), FirstRunNote::content()) > 300);
        QCOMPARE(s.today, expected);
        QCOMPARE(s.currentWeek, expected);
        // When the note is excluded, today's bar has no value at all, as on a day with nothing
        // written.
        QCOMPARE(s.days.last().value, counts ? std::optional<int64_t>(expected) : std::nullopt);
        QCOMPARE(s.monthMoods.size(), counts ? 1 : 0);
        QCOMPARE(s.currentStreak, counts ? 1 : 0);
        QCOMPARE(s.writtenDays.size(), counts ? 1 : 0);
        // The word cloud's list of texts for the same window is empty exactly when the note is
        // excluded.
        QCOMPARE(WordCloudUtil::textsInWindow({welcome}, kNow).isEmpty(), !counts);
        // The calendar still marks the day: the note is in the diary.
        QCOMPARE(f.notes().getMonthDayCounts(2024, 3).result().keys(), QList<int>{15});
    }

    // Streaks over local days; `days` are the days with notes (the notes at noon).
    void streaks_data()
    {
        QTest::addColumn<Dates>("days");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("longest");
        const QDate today(2024, 3, 15);
        // Turns numbers of days ago into dates before 15 March; a negative number is a day ahead.
        auto back = [&](QList<int> ago) {
            Dates out;
            for (int a : ago)
                out << today.addDays(-a);
            return out;
        };
        QTest::addRow("none") << Dates{} << 0 << 0;
        QTest::addRow("today only") << back({0}) << 1 << 1;
        QTest::addRow("three days up to today") << back({0, 1, 2}) << 3 << 3;
        // The four days before today form a run, and it stays current until today is over.
        QTest::addRow("today without a note yet keeps yesterday's run") << back({1, 2, 3, 4}) << 4 << 4;
        // The newest note is two days old, so the current run drops to 0.
        QTest::addRow("the day before yesterday ends it") << back({2, 3}) << 0 << 2;
        QTest::addRow("a gap: the older run is longer") << back({0, 1, 3, 4, 5, 6}) << 2 << 4;
        // Only yesterday counts, giving a current run of 1. The three future days neither extend
        // that run nor form one of their own.
        QTest::addRow("notes dated in the future are ignored") << back({-3, -2, -1, 1}) << 1 << 1;
        QTest::addRow("across the new year")
            << Dates{QDate(2023, 12, 30), QDate(2023, 12, 31), QDate(2024, 1, 1)} << 0 << 3;
        // 15, 16 and 17 days before 15 March are 29, 28 and 27 February.
        QTest::addRow("across 29 February") << back({15, 16, 17}) << 0 << 3;
    }
    void streaks()
    {
        QFETCH(Dates, days);
        QFETCH(int, current);
        QFETCH(int, longest);
        Times times;
        for (const QDate &d : days)
            times << F::localMs(d.year(), d.month(), d.day(), 12);
        // collect is given 15 March as today, the same day the streaks are measured against.
        const QMap<QDate, int64_t> written = WritingDays::collect(rowsAt(times), QDate(2024, 3, 15));
        QCOMPARE(WritingDays::streaks(written, QDate(2024, 3, 15)), (WritingDays::Streaks{current, longest}));
    }

    // Late-night and just-past-midnight notes around the day the Los Angeles clocks spring forward
    // (10 March 2024, 23 hours long) and fall back (3 November 2024, 25 hours): each falls on its
    // own local day.
    void writtenDays_followLocalDaysAcrossDaylightSaving_data()
    {
        QTest::addColumn<Times>("times");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<Dates>("days");
        QTest::addColumn<int>("current");
        QTest::addRow("spring forward") << Times{F::localMs(2024, 3, 9, 23, 30), F::localMs(2024, 3, 10, 23, 30),
                                                 F::localMs(2024, 3, 11, 0, 10)}
                                        << QDate(2024, 3, 11)
                                        << Dates{QDate(2024, 3, 9), QDate(2024, 3, 10), QDate(2024, 3, 11)} << 3;
        QTest::addRow("fall back, the long day's last hour")
            << Times{F::localMs(2024, 11, 2, 23, 50), F::localMs(2024, 11, 3, 23, 30), F::localMs(2024, 11, 4, 0, 5)}
            << QDate(2024, 11, 4) << Dates{QDate(2024, 11, 2), QDate(2024, 11, 3), QDate(2024, 11, 4)} << 3;
        // 10 March has no note, so 11 March stands alone as the current run of 1.
        QTest::addRow("the short day skipped")
            << Times{F::localMs(2024, 3, 9, 23, 59), F::localMs(2024, 3, 11, 0, 0)} << QDate(2024, 3, 11)
            << Dates{QDate(2024, 3, 9), QDate(2024, 3, 11)} << 1;
    }
    void writtenDays_followLocalDaysAcrossDaylightSaving()
    {
        QFETCH(Times, times);
        QFETCH(QDate, today);
        QFETCH(Dates, days);
        QFETCH(int, current);
        // rowsAt hands the rows over newest first, as the store would.
        const QMap<QDate, int64_t> written = WritingDays::collect(rowsAt(times), today);
        QCOMPARE(written.keys(), days);
        QCOMPARE(WritingDays::streaks(written, today).current, current);
    }

    // The snapshot's day map and streaks come from the store: trash, future notes and the sum per day.
    void snapshot_writtenDaysAndStreaks()
    {
        F f;
        // Notes 1 and 2 sum to 15 on the 15th. Note 3 has no text but still marks 14 March with 0.
        // Note 6 is dated tomorrow and note 7 is in the trash, so neither day appears.
        f.add({sized(1, kNow - kMinute, 10), sized(2, kNow - 2 * kMinute, 5), sized(3, F::localMs(2024, 3, 14, 22), 0),
               sized(4, F::localMs(2024, 3, 12, 9), 7), sized(5, F::localMs(2024, 3, 11, 9), 7),
               sized(6, F::localMs(2024, 3, 16, 9), 99),
               Records::note(7, F::localMs(2024, 3, 13, 9), {}, QStringLiteral("trash"), -1, 1)});
        const StatisticsSnapshot s = f.notes().getStatisticsSnapshot().result();
        const QMap<QDate, int64_t> expected{
            {QDate(2024, 3, 11), 7}, {QDate(2024, 3, 12), 7}, {QDate(2024, 3, 14), 0}, {QDate(2024, 3, 15), 15}};
        QCOMPARE(s.writtenDays, expected);
        // 15 and 14 March form the current run. 13 March holds only a trashed note, so 11 and 12
        // March make a separate run, also of 2.
        QCOMPARE(s.currentStreak, 2);
        QCOMPARE(s.longestStreak, 2);
    }

    void heatLevels_data()
    {
        QTest::addColumn<std::optional<int64_t>>("written");
        QTest::addColumn<int>("level");
        QTest::addRow("no note") << std::optional<int64_t>() << 0;
        // A note with nothing in it still raises its day to level 1. The levels then change at
        // 200, 500 and 1000.
        QTest::addRow("an empty note") << std::optional<int64_t>(0) << 1;
        QTest::addRow("199") << std::optional<int64_t>(199) << 1;
        QTest::addRow("200") << std::optional<int64_t>(200) << 2;
        QTest::addRow("499") << std::optional<int64_t>(499) << 2;
        QTest::addRow("500") << std::optional<int64_t>(500) << 3;
        QTest::addRow("999") << std::optional<int64_t>(999) << 3;
        QTest::addRow("1000") << std::optional<int64_t>(1000) << 4;
        // Level 4 has no upper bound.
        QTest::addRow("a million") << std::optional<int64_t>(1000000) << 4;
    }
    void heatLevels()
    {
        QFETCH(std::optional<int64_t>, written);
        QFETCH(int, level);
        QCOMPARE(WritingDays::level(written), level);
    }

    // Columns are Monday-first weeks, the first holding 1 January; rows are weekdays.
    void heatCells_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QPoint>("cell");
        QTest::addColumn<int>("columns");
        // In the QPoint, x is the week column and y is the weekday, with Monday as 0.
        QTest::addRow("1 January on a Monday") << QDate(2024, 1, 1) << QPoint(0, 0) << 53;
        // 1 January 2023 was a Sunday, so it sits in the bottom row of the first column.
        QTest::addRow("1 January on a Sunday") << QDate(2023, 1, 1) << QPoint(0, 6) << 53;
        QTest::addRow("the Monday after it") << QDate(2023, 1, 2) << QPoint(1, 0) << 53;
        // Counted from a Monday 1 January, 29 February is day index 59 = 8 × 7 + 3: column 8, a
        // Thursday.
        QTest::addRow("29 February") << QDate(2024, 2, 29) << QPoint(8, 3) << 53;
        // Day index 365 = 52 × 7 + 1: column 52, a Tuesday.
        QTest::addRow("31 December, a Tuesday") << QDate(2024, 12, 31) << QPoint(52, 1) << 53;
        // 1 January 2012 was a Sunday, an offset of 6, and 2012 is a leap year. 6 + 365 = 371 = 53
        // × 7, so 31 December opens a 54th column.
        QTest::addRow("a leap year from a Sunday has 54") << QDate(2012, 12, 31) << QPoint(53, 0) << 54;
    }
    void heatCells()
    {
        QFETCH(QDate, day);
        QFETCH(QPoint, cell);
        QFETCH(int, columns);
        QCOMPARE(WritingDays::cell(day), cell);
        QCOMPARE(WritingDays::columns(day.year()), columns);
        // dayAt inverts cell within the same year.
        QCOMPARE(WritingDays::dayAt(day.year(), cell), day);
        // Cells before 1 January or after 31 December belong to no day.
        QVERIFY(!WritingDays::dayAt(day.year(), QPoint(-1, 0)).isValid());
        QVERIFY(!WritingDays::dayAt(day.year(), QPoint(columns, 0)).isValid());
    }

    // The years chart runs from the first year with a note to this one.
    void years_data()
    {
        QTest::addColumn<Times>("times"); // one note of 10 characters each
        QTest::addColumn<QString>("first");
        QTest::addColumn<QList<int64_t>>("values");
        // An empty diary still has one bar, the current year, at 0.
        QTest::addRow("empty diary: this year") << Times{} << "2024年" << QList<int64_t>{0};
        QTest::addRow("a year without notes between")
            << Times{F::localMs(2022, 12, 31, 23, 59), F::localMs(2024, 1, 1)} << "2022年" << QList<int64_t>{10, 0, 10};
        // A note dated next year does not extend the chart past the current year.
        QTest::addRow("a note of next year only") << Times{F::localMs(2025, 1, 1)} << "2024年" << QList<int64_t>{0};
        // 1925 to 2024 is a hundred bars: maxYears - 1 zeros, then 2024's 10. The 1900 note is
        // dropped, not folded into the first bar.
        QTest::addRow("a note dated 1900: a hundred years at most")
            << Times{F::localMs(1900, 6, 1), F::localMs(2024, 2, 1)} << "1925年"
            << (QList<int64_t>(NoteStatistics::maxYears - 1, 0) << 10);
    }
    void years()
    {
        QFETCH(Times, times);
        QFETCH(QString, first);
        QFETCH(QList<int64_t>, values);
        F f;
        for (int i = 0; i < times.size(); ++i)
            f.add(sized(i + 1, times[i], 10));
        const StatSeries years = f.notes().get10Year().result();
        QCOMPARE(years.first().key, first);
        QCOMPARE(years.last().key, QStringLiteral("2024年"));
        QList<int64_t> got;
        for (const auto &e : years)
            got << e.value.value_or(-1);
        QCOMPARE(got, values);
    }

    // The text on hover names each bar's dates in full.
    void chartBars_carryTheirDates_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        // The view numbers run 3 for days, 2 for weeks, 1 for months and 0 for years, as the rows
        // name them. The single note of May 2023 makes the years view start in 2023.
        QTest::addRow("days") << int(3) << "2024年2月15日"
                              << "2024年3月15日";
        QTest::addRow("weeks") << int(2) << "2024年1月8日–1月14日"
                               << "2024年3月11日–3月17日";
        // The twelve months end with March 2024, so they begin in April 2023.
        QTest::addRow("months") << int(1) << "2023年4月"
                                << "2024年3月";
        QTest::addRow("years") << int(0) << "2023年"
                               << "2024年";
    }
    void chartBars_carryTheirDates()
    {
        QFETCH(int, view);
        QFETCH(QString, first);
        QFETCH(QString, last);
        F f;
        f.add(sized(1, F::localMs(2023, 5, 1), 10));
        // The first series of the chart carries the bars, and their dates strings are compared at
        // both ends.
        const QList<ChartSeries> chart = StatisticsDataUtil::load(f.notes(), view).result();
        QCOMPARE(chart.first().data.first().dates, first);
        QCOMPARE(chart.first().data.last().dates, last);
        // 1 January 2025 is a Wednesday, so its week crosses the new year and both ends carry
        // their year, unlike the in-year week ranges above.
        QCOMPARE(StatisticsDataUtil::bucketDates(2, QDate(2025, 1, 1), 9, 10),
                 QStringLiteral("2024年12月30日–2025年1月5日"));
    }
};

// Runs the slots under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(StatisticsTest)
#include "tst_statistics.moc"
