// test-time-zones: Asia/Shanghai America/Los_Angeles
#include "PrivateDatabaseFixture.h"

#include "base/Clock.h"
#include "store/DbWorker.h"

#include <QSemaphore>
#include <QTest>

using F = PrivateDatabaseFixture;
using Times = QList<int64_t>;

namespace {

// Friday 15 March 2024, 10:00 local. In Los Angeles the clocks went forward on Sunday 10 March.
const int64_t kNow = F::localMs(2024, 3, 15, 10);
constexpr int64_t kMinute = 60000;

// A live note of `length` content units (no title) at `time`.
Note sized(int64_t id, int64_t time, int length, const QString &mood = QStringLiteral("MOOD_HAPPY"))
{
    Note n = Records::note(id, time, QString(), QString(length, QLatin1Char('a')));
    n.mood = mood;
    return n;
}

QStringList labels(const StatSeries &series)
{
    QStringList out;
    for (const auto &e : series)
        out << e.key;
    return out;
}

} // namespace

class StatisticsTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { Clock::setFixed(kNow); }
    void cleanup() { Clock::reset(); }

    void noteWrittenAMomentAgo_countsInEveryCurrentWindow()
    {
        F f;
        Note fresh = sized(1, kNow - kMinute, 100, QStringLiteral("MOOD_SAD"));
        fresh.title = QStringLiteral("abc");
        f.add(fresh);
        f.add(Records::note(2, kNow - kMinute, QStringLiteral("trash"), QString(50, QLatin1Char('t')), -1, 1));
        f.add(sized(3, F::localMs(2024, 3, 23, 10), 70, QStringLiteral("MOOD_ANGRY"))); // a week ahead

        NoteDao &dao = f.notes();
        QCOMPARE(dao.getTodayWordCount().result(), 103);
        QCOMPARE(dao.getCurWeekWordCount().result(), 100);
        QCOMPARE(dao.getPreWeekWordCount().result(), 0);
        QCOMPARE(dao.getLast30WordCount().result().last().value, std::optional<int64_t>(100));
        QCOMPARE(dao.get10Week().result().last().value, std::optional<int64_t>(100));
        QCOMPARE(dao.get12Month().result().last().value, std::optional<int64_t>(100));
        QCOMPARE(dao.get10Year().result().last().value, std::optional<int64_t>(100));
        QCOMPARE(dao.getEmoji(2592000000).result(), (MoodCounts{{QStringLiteral("MOOD_SAD"), 1}}));

        int64_t total = 0;
        for (const auto &series : {dao.getLast30WordCount().result(), dao.get10Week().result(),
                                   dao.get12Month().result(), dao.get10Year().result()})
            for (const auto &e : series)
                total += e.value.value_or(0);
        QCOMPARE(total, 400); // only the fresh note, once in each series
    }

    // The statistics page asks five things at once: they share one read of the table, and a write
    // issued between two requests is seen by the later one.
    void requestsBackToBack_shareOneReadAndSeeEveryEarlierWrite()
    {
        F f;
        f.add({sized(1, kNow - kMinute, 100, QStringLiteral("MOOD_SAD")), sized(2, kNow - 2 * kMinute, 30)});
        NoteDao &dao = f.notes();
        const int before = dao.noteRepository()->statReads();
        // The worker is held while the requests are issued, so that they all wait in its queue.
        QSemaphore gate;
        dao.worker()->run([&gate] { gate.acquire(); });
        auto today = dao.getTodayWordCount();
        auto week = dao.getCurWeekWordCount();
        auto last30 = dao.getLast30WordCount();
        auto top = dao.getTop3Emoji(2592000000);
        auto previous = dao.getPreWeekWordCount();
        gate.release();
        QCOMPARE(today.result(), 130);
        QCOMPARE(week.result(), 130);
        QCOMPARE(last30.result().last().value, std::optional<int64_t>(130));
        QCOMPARE(top.result(), (QStringList{QStringLiteral("MOOD_SAD"), QStringLiteral("MOOD_HAPPY")}));
        QCOMPARE(previous.result(), 0);
        QCOMPARE(dao.noteRepository()->statReads(), before + 1);

        // The five are done: a new request reads again.
        dao.worker()->run([&gate] { gate.acquire(); });
        auto first = dao.getTodayWordCount();
        auto write = dao.update(sized(2, kNow - 2 * kMinute, 60));
        auto second = dao.getTodayWordCount();
        auto third = dao.getCurWeekWordCount();
        gate.release();
        write.waitForFinished();
        QCOMPARE(first.result(), 130);
        QCOMPARE(second.result(), 160);
        QCOMPARE(third.result(), 160);
        QCOMPARE(dao.noteRepository()->statReads(), before + 3);
    }

    // The page and the `stats` command read one snapshot: each of its figures is what that figure's
    // own request gives, on a diary spread over days, weeks, months and years, with the trash left out.
    void snapshot_equalsTheSeparateRequests_data()
    {
        QTest::addColumn<int64_t>("now");
        QTest::addColumn<int>("today");
        QTest::addRow("friday") << kNow << 110;
        QTest::addRow("monday midnight") << F::localMs(2024, 3, 18) << 1100;
        QTest::addRow("late on the Los Angeles short day") << F::localMs(2024, 3, 10, 23, 30) << 30;
        QTest::addRow("new year's night") << F::localMs(2024, 1, 1, 0, 30) << 600;
    }

    void snapshot_equalsTheSeparateRequests()
    {
        QFETCH(int64_t, now);
        QFETCH(int, today);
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
        Note trashed = sized(12, F::localMs(2024, 3, 15, 9, 30), 5000, QStringLiteral("MOOD_GLOOMY"));
        trashed.isRemove = 1;
        f.add(trashed);

        NoteDao &dao = f.notes();
        const int reads = dao.noteRepository()->statReads();
        const StatisticsSnapshot s = dao.getStatisticsSnapshot().result();
        QCOMPARE(dao.noteRepository()->statReads(), reads + 1);
        QCOMPARE(s.today, today);
        QCOMPARE(s.today, dao.getTodayWordCount().result());
        QCOMPARE(s.currentWeek, dao.getCurWeekWordCount().result());
        QCOMPARE(s.previousWeek, dao.getPreWeekWordCount().result());
        QCOMPARE(s.days, dao.getLast30WordCount().result());
        QCOMPARE(s.weeks, dao.get10Week().result());
        QCOMPARE(s.months, dao.get12Month().result());
        QCOMPARE(s.years, dao.get10Year().result());
        const int64_t sinceMonday = NoteStatistics::today(now).dayOfWeek() * 86400000LL;
        QCOMPARE(s.weekMoods, dao.getTop3Emoji(sinceMonday).result());
        QCOMPARE(s.monthMoods, dao.getTop3Emoji(2592000000).result());
        QVERIFY(!s.monthMoods.contains(QStringLiteral("MOOD_GLOOMY")));
    }

    void emptyDiary_seriesHaveTheirLengthsAndLabels()
    {
        F f;
        NoteDao &dao = f.notes();
        QCOMPARE(dao.getTodayWordCount().result(), 0);
        QVERIFY(dao.getTop3Emoji(2592000000).result().isEmpty());

        const StatSeries days = dao.getLast30WordCount().result();
        QCOMPARE(days.size(), 30);
        QCOMPARE(days.first().key, QStringLiteral("15")); // 15 February
        QCOMPARE(days[14].key, QStringLiteral("29"));
        QCOMPARE(days[15].key, QStringLiteral("01"));
        QCOMPARE(days.last().key, QStringLiteral("15"));
        for (const auto &e : days)
            QVERIFY(!e.value);

        const StatSeries weeks = dao.get10Week().result();
        QStringList weekLabels;
        for (int k = 1; k <= 10; ++k)
            weekLabels << QStringLiteral("第%1周").arg(k);
        QCOMPARE(labels(weeks), weekLabels);
        for (const auto &e : weeks)
            QCOMPARE(e.value, std::optional<int64_t>(0));

        QCOMPARE(labels(dao.get12Month().result()),
                 (QStringList{"4月", "5月", "6月", "7月", "8月", "9月", "10月", "11月", "12月", "1月", "2月", "3月"}));
        QCOMPARE(labels(dao.get10Year().result()), (QStringList{"2015年", "2016年", "2017年", "2018年", "2019年",
                                                                "2020年", "2021年", "2022年", "2023年", "2024年"}));
    }

    void monthAndDayBoundaries_splitAtLocalMidnight()
    {
        F f;
        f.add(sized(1, F::localMs(2024, 2, 29, 23, 59, 59, 999), 10));
        f.add(sized(2, F::localMs(2024, 3, 1), 20));
        f.add(sized(3, F::localMs(2024, 3, 9, 23, 30), 1));  // the night before the Los Angeles change
        f.add(sized(4, F::localMs(2024, 3, 10, 23, 30), 2)); // the short day itself
        f.add(sized(5, F::localMs(2024, 3, 11, 0, 10), 4));
        f.add(sized(6, F::localMs(2024, 1, 15, 9), 1000));   // same day of the month, two months ago
        f.add(sized(7, F::localMs(2024, 2, 14, 23, 59), 7)); // the day before the window

        const StatSeries days = f.notes().getLast30WordCount().result();
        auto dayValue = [&](int index) { return days[index].value; };
        QCOMPARE(dayValue(14), std::optional<int64_t>(10)); // 29 February
        QCOMPARE(dayValue(15), std::optional<int64_t>(20)); // 1 March
        QCOMPARE(dayValue(23), std::optional<int64_t>(1));  // 9 March
        QCOMPARE(dayValue(24), std::optional<int64_t>(2));  // 10 March
        QCOMPARE(dayValue(25), std::optional<int64_t>(4));  // 11 March
        QCOMPARE(dayValue(0), std::nullopt);                // 15 February
        QCOMPARE(dayValue(29), std::nullopt);               // today, nothing written

        const StatSeries months = f.notes().get12Month().result();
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
        const Times edges = {F::localMs(2024, 3, 11),        F::localMs(2024, 3, 10, 23, 59), F::localMs(2024, 3, 4),
                             F::localMs(2024, 3, 3, 23, 59), F::localMs(2024, 3, 17, 23, 59), F::localMs(2024, 3, 18)};
        QTest::addRow("friday") << kNow << edges << 10001 << 110;
        QTest::addRow("sunday evening") << F::localMs(2024, 3, 17, 20) << edges << 10001 << 110;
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
        for (int k = 0; k < times.size(); ++k, length *= 10)
            f.add(sized(k + 1, times[k], length));
        QCOMPARE(f.notes().getCurWeekWordCount().result(), current);
        QCOMPARE(f.notes().getPreWeekWordCount().result(), previous);
    }

    void weekCounts_addUpAndIgnoreTitles()
    {
        F f;
        f.add(sized(1, F::localMs(2024, 3, 11, 8), 100));
        f.add(sized(2, F::localMs(2024, 3, 13, 8), 200));
        Note titled = sized(3, kNow - kMinute, 300);
        titled.title = QStringLiteral("title");
        f.add(titled);
        Note onlyTitle = Records::note(4, kNow - 2 * kMinute, QStringLiteral("abc"));
        f.add(onlyTitle);
        QCOMPARE(f.notes().getCurWeekWordCount().result(), 600);
        QCOMPARE(f.notes().getTodayWordCount().result(), 300 + 5 + 3);
        QCOMPARE(f.notes().get10Week().result().last().value, std::optional<int64_t>(600));
    }

    void emoji_countsTheThirtyLocalDaysEndingToday()
    {
        F f;
        f.add(sized(1, F::localMs(2024, 2, 15), 1, QStringLiteral("EDGE")));
        f.add(sized(2, F::localMs(2024, 2, 14, 23, 59, 59, 999), 1, QStringLiteral("OLD")));
        f.add(sized(3, F::localMs(2024, 3, 15, 23, 59), 1, QStringLiteral("LATE")));
        f.add(sized(4, F::localMs(2024, 3, 16), 1, QStringLiteral("AHEAD")));
        f.add(sized(5, kNow - kMinute, 1, QStringLiteral("EDGE")));
        f.add(Records::note(6, kNow, {}, {}, -1, 1)); // in the trash
        QCOMPARE(f.notes().getEmoji(2592000000).result(),
                 (MoodCounts{{QStringLiteral("LATE"), 1}, {QStringLiteral("EDGE"), 2}}));
    }

    void topMoods_data()
    {
        QTest::addColumn<QStringList>("moods"); // newest first
        QTest::addColumn<QStringList>("expected");
        QTest::addRow("ties keep first-met order")
            << QStringList{"B", "A", "B", "A", "C", "A", "B", "C", "A", "B", "D", "D"} << QStringList{"B", "A", "C"};
        QTest::addRow("five, five and two")
            << QStringList{"X", "Y", "X", "Y", "X", "Y", "X", "Y", "X", "Y", "Z", "Z"} << QStringList{"X", "Y", "Z"};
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
            f.add(sized(100 + i, F::localMs(2024, 2, 15) - kMinute, 1, QStringLiteral("OLD")));
            f.add(sized(200 + i, F::localMs(2024, 3, 16), 1, QStringLiteral("AHEAD")));
        }
        const QStringList top = f.notes().getTop3Emoji(2592000000).result();
        QCOMPARE(top, expected);
        QVERIFY(!top.contains(QStringLiteral("OLD")) && !top.contains(QStringLiteral("AHEAD")));
    }
};

QTEST_GUILESS_MAIN(StatisticsTest)
#include "tst_statistics.moc"
