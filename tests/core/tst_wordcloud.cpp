// test-time-zones: Asia/Shanghai America/Los_Angeles
// The rules behind the statistics page: the word cloud's words and layout, the day goal, the chart series.
#include "PrivateDatabaseFixture.h"

#include "base/Clock.h"
#include "stats/DayGoalUtil.h"
#include "stats/StatisticsDataUtil.h"
#include "stats/WordCloudLayout.h"
#include "stats/WordCloudUtil.h"
#include "stats/WordSegmenter.h"

#include <QTest>

using F = PrivateDatabaseFixture;

namespace {

// Milliseconds in one day (24 × 60 × 60 × 1000), used to move note times whole days around the
// fixed clock.
constexpr int64_t kDay = 86400000;

// Builds a note with an empty title and the given content and time. isRemove goes straight through
// to Records::note, and the tests pass 1 for a note they expect the loaders to skip.
Note noteAt(int64_t id, int64_t time, const QString &content, int isRemove = 0)
{
    return Records::note(id, time, QString(), content, -1, isRemove);
}

// Every character as wide as it is high, the height 1.25 × the size: enough to check placement.
QSizeF boxMeasure(const QString &word, int pixelSize)
{
    // A box of one pixelSize-square per character, so the layout test can recompute every placed
    // rectangle: "w05" at 20 px measures 60 × 25.
    return QSizeF(word.size() * pixelSize, pixelSize * 1.25);
}

// Produces n words named w00, w01, … (zero-padded to two digits). Counts fall by top / n per rank
// and never go below 1: ranked(30, 60) gives 60, 58, …, 2. If n exceeds top, the step is 0 and
// every count equals top.
QList<WordCount> ranked(int n, int top)
{
    QList<WordCount> words;
    for (int i = 0; i < n; ++i)
        words.append({QStringLiteral("w%1").arg(i, 2, 10, QLatin1Char('0')), std::max(1, top - i * (top / n))});
    return words;
}

} // namespace

class WordCloudTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt calls cleanup after every test function. Resetting Clock here keeps a time fixed with
    // Clock::setFixed in one test from reaching the next.
    void cleanup() { Clock::reset(); }

    // Each row gives an input text and the exact word list expected, in text order with repeats
    // kept. Stop words, numbers, addresses, picture references and markup are dropped, while link
    // text, table cells and code words are kept.
    void words_keepOnlyWordsOfTheText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("words");
        QTest::addRow("Chinese by dictionary, stop words out")
            << QStringLiteral("今天天气很好，我们去公园散步。")
            << QStringList{QStringLiteral("天气"), QStringLiteral("很好"), QStringLiteral("公园"),
                           QStringLiteral("散步")};
        QTest::addRow("names and single characters")
            << QStringLiteral("我爱北京天安门，晚上和朋友一起吃火锅")
            << QStringList{QStringLiteral("北京"), QStringLiteral("天安门"), QStringLiteral("晚上"),
                           QStringLiteral("朋友"), QStringLiteral("一起"),   QStringLiteral("火锅")};
        QTest::addRow("English folded to lower case, stop words out")
            << QStringLiteral("The Quick brown fox and THE lazy dog")
            << QStringList{QStringLiteral("quick"), QStringLiteral("brown"), QStringLiteral("fox"),
                           QStringLiteral("lazy"), QStringLiteral("dog")};
        QTest::addRow("picture reference with its alt text")
            << QStringLiteral("![截图](assets:///image/a.png) 花园 ![](https://x.org/b.jpg)")
            << QStringList{QStringLiteral("花园")};
        QTest::addRow("link keeps its text, addresses go")
            << QStringLiteral("[公园地图](https://example.com/map) 看看 https://www.example.org/page 和 www.abc.com")
            << QStringList{QStringLiteral("公园"), QStringLiteral("地图"), QStringLiteral("看看")};
        QTest::addRow("Markdown markers")
            << QStringLiteral("# 标题\n- **重要** 事件\n> 引用 __强调__ ~~删除~~")
            << QStringList{QStringLiteral("标题"), QStringLiteral("重要"), QStringLiteral("事件"),
                           QStringLiteral("引用"), QStringLiteral("强调"), QStringLiteral("删除")};
        // Digits, times and decimals all vanish, and so do the single date characters around them,
        // leaving an empty list.
        QTest::addRow("numbers and dates") << QStringLiteral("2024 年 3 月 15 日 10:30, 3.14") << QStringList{};
        QTest::addRow("code fence line with its language")
            << QStringLiteral("```cpp\nint main\n```") << QStringList{QStringLiteral("int"), QStringLiteral("main")};
        QTest::addRow("HTML tags, entities, emoji short codes")
            << QStringLiteral("<b>散步</b> &nbsp; :smile: :+1: <img src=\"a.png\">")
            << QStringList{QStringLiteral("散步")};
        QTest::addRow("underscores and hyphens split words")
            << QStringLiteral("reading about Rust-lang and snake_case")
            << QStringList{QStringLiteral("reading"), QStringLiteral("rust"), QStringLiteral("lang"),
                           QStringLiteral("snake"), QStringLiteral("case")};
        QTest::addRow("table cells") << QStringLiteral("| 列 | 果 |\n|---|---|\n| 苹果 | 香蕉 |")
                                     << QStringList{QStringLiteral("苹果"), QStringLiteral("香蕉")};
        // Case folding keeps accents, and a repeated word stays repeated: "CAFÉ" becomes a second
        // "café".
        QTest::addRow("accented Latin letters")
            << QStringLiteral("café naïve CAFÉ")
            << QStringList{QStringLiteral("café"), QStringLiteral("naïve"), QStringLiteral("café")};
        QTest::addRow("mail address") << QStringLiteral("写信给 foo@example.com 谢谢")
                                      << QStringList{QStringLiteral("写信"), QStringLiteral("谢谢")};
        QTest::addRow("empty") << QString() << QStringList{};
    }
    void words_keepOnlyWordsOfTheText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, words);
        WordSegmenter segmenter;
        // The comparison is on the whole list, so order and duplicates matter as much as
        // membership.
        QCOMPARE(segmenter.words(text), words);
    }

    // Counts across all texts are banana 3, cherry 3, apple 1 and durian 1. Banana precedes cherry
    // and apple precedes durian because ties keep the order in which each word first appears.
    void topWords_mostFrequentFirstTiesInFirstMetOrder()
    {
        const QStringList texts{QStringLiteral("apple banana cherry"), QStringLiteral("banana cherry"),
                                QStringLiteral("cherry durian banana")};
        const QList<WordCount> top = WordCloudUtil::topWords(texts);
        const QList<WordCount> expected{{QStringLiteral("banana"), 3},
                                        {QStringLiteral("cherry"), 3},
                                        {QStringLiteral("apple"), 1},
                                        {QStringLiteral("durian"), 1}};
        QCOMPARE(top, expected);
    }

    // Each name is "word", a letter, "x" and then k / 26 + 1 q's, so words sharing a letter still
    // differ: k = 1 gives wordbxq and k = 27 gives wordbxqq.
    void topWords_keepsThirtyMostFrequent()
    {
        // Word k is written k + 1 times: the 30 most frequent are words 39 down to 10.
        QStringList texts;
        // Text k holds the first k + 1 of 41 copies of word k, so word k is counted k + 1 times.
        for (int k = 0; k < 40; ++k)
            texts.append(QStringList(41, QStringLiteral("word%1x").arg(QChar(u'a' + k % 26)) +
                                             QString(k / 26 + 1, QLatin1Char('q')))
                             .mid(0, k + 1)
                             .join(QLatin1Char(' ')));
        const QList<WordCount> top = WordCloudUtil::topWords(texts);
        QCOMPARE(top.size(), WordCloudUtil::maxWords);
        QCOMPARE(top.first().count, 40);
        QCOMPARE(top.last().count, 11);
        // All counts differ, so the kept list must fall strictly from 40 down to 11.
        for (int i = 1; i < top.size(); ++i)
            QVERIFY(top[i - 1].count > top[i].count);
    }

    // The window is today plus the 29 days before it. Its first day is 17 May for 15 June 2024, 12
    // Dec 2024 for 10 Jan 2025, and 31 Jan for 1 Mar 2023, since February 2023 has 28 days.
    void load_countsOnlyLiveNotesOfTheLast30Days_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addRow("mid-year") << 2024 << 6 << 15;
        QTest::addRow("window reaching into last year") << 2025 << 1 << 10;
        QTest::addRow("first of March after a short February") << 2023 << 3 << 1;
    }
    void load_countsOnlyLiveNotesOfTheLast30Days()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        const QDate today(year, month, day);
        // Noon of the row's date in local time becomes "now" for the loader.
        const int64_t now = F::localMs(year, month, day, 12);
        Clock::setFixed(now);
        F f;
        const int64_t firstDay =
            F::localMs(today.addDays(-29).year(), today.addDays(-29).month(), today.addDays(-29).day());
        // One millisecond before firstDay. The expected list shows a note at firstDay is counted
        // and this one is not, so the window's lower edge is inclusive.
        const int64_t dayBefore = firstDay - 1;
        f.add(noteAt(1, now - 60000, QStringLiteral("fresh fresh")));
        f.add(noteAt(2, firstDay, QStringLiteral("oldest")));
        f.add(noteAt(3, dayBefore, QStringLiteral("tooold")));
        // Inside the window but marked removed, so it is left out.
        f.add(noteAt(4, now - kDay, QStringLiteral("trashed"), 1));
        // Two days in the future, past now, so it is left out.
        f.add(noteAt(5, now + 2 * kDay, QStringLiteral("ahead")));
        // Empty content with a title: the expected "titled" shows the title's words are counted
        // too.
        Note titled = noteAt(6, now - 3 * kDay, QString());
        titled.title = QStringLiteral("titled");
        f.add(titled);

        // load returns a future, and result() blocks until the count is done.
        const QList<WordCount> words = WordCloudUtil::load(f.notes()).result();
        // Equal counts in the order the notes are read (stored order).
        const QList<WordCount> expected{
            {QStringLiteral("fresh"), 2}, {QStringLiteral("oldest"), 1}, {QStringLiteral("titled"), 1}};
        QCOMPARE(words, expected);
    }

    // The tiny area cannot hold thirty words, so that row only requires that some words are
    // placed, and that every placed word obeys the same rules.
    void layout_placesWordsWithoutOverlapInsideTheArea_data()
    {
        QTest::addColumn<int>("words");
        QTest::addColumn<QSizeF>("area");
        QTest::addColumn<bool>("allFit");
        QTest::addRow("one word") << 1 << QSizeF(266, 110) << true;
        QTest::addRow("thirty words in the card") << 30 << QSizeF(266, 110) << true;
        QTest::addRow("thirty words in a tall area") << 30 << QSizeF(120, 400) << true;
        QTest::addRow("too many for a tiny area") << 30 << QSizeF(60, 30) << false;
    }
    void layout_placesWordsWithoutOverlapInsideTheArea()
    {
        QFETCH(int, words);
        QFETCH(QSizeF, area);
        QFETCH(bool, allFit);
        const QList<WordCount> input = ranked(words, 60);
        // Counts run 60 down to 2 for thirty words, or 60 for one, measured with boxMeasure.
        const auto placed = WordCloudLayout::layout(input, area, boxMeasure, 5);
        // allFit is true exactly when no word had to be dropped.
        QCOMPARE(placed.size() == input.size(), allFit);
        QVERIFY(!placed.isEmpty());
        const QRectF bounds(QPointF(), area);
        for (int i = 0; i < placed.size(); ++i) {
            QVERIFY2(bounds.contains(placed[i].rect), qPrintable(placed[i].word));
            // Each rectangle must be exactly what the measure function gives for the word at its
            // chosen size, so the layout never stretches a box.
            QCOMPARE(placed[i].rect.size(), boxMeasure(placed[i].word, placed[i].pixelSize));
            for (int j = i + 1; j < placed.size(); ++j)
                QVERIFY2(!placed[i].rect.intersects(placed[j].rect),
                         qPrintable(placed[i].word + QStringLiteral(" / ") + placed[j].word));
        }
        // Sized by count: a more frequent word is never drawn smaller.
        for (int i = 1; i < placed.size(); ++i)
            QVERIFY(placed[i - 1].count < placed[i].count || placed[i - 1].pixelSize >= placed[i].pixelSize);
        // The most frequent word stands in the middle.
        QVERIFY(placed.first().rect.contains(bounds.center()));
    }

    // With counts 9, 4 and 1, the highest count gets the largest size and the lowest the smallest.
    // The middle word lands strictly between them, and an empty input places nothing.
    void layout_sizesFollowCounts()
    {
        const QList<WordCount> input{{QStringLiteral("aa"), 9}, {QStringLiteral("bb"), 4}, {QStringLiteral("cc"), 1}};
        const auto placed = WordCloudLayout::layout(input, QSizeF(400, 300), boxMeasure);
        QCOMPARE(placed.size(), 3);
        QCOMPARE(placed[0].pixelSize, WordCloudLayout::maxPixelSize);
        QCOMPARE(placed[2].pixelSize, WordCloudLayout::minPixelSize);
        QVERIFY(placed[1].pixelSize > WordCloudLayout::minPixelSize &&
                placed[1].pixelSize < WordCloudLayout::maxPixelSize);
        QVERIFY(WordCloudLayout::layout({}, QSizeF(400, 300), boxMeasure).isEmpty());
    }

    // Only plain ASCII digits pass, with blanks allowed only at the ends, leading zeros allowed,
    // and a value from 1 to 1,000,000. Signs, fractions, exponents, full-width digits, inner
    // blanks and values too big for int are all refused.
    void dayGoal_acceptsWholeNumbersFromOneToAMillion_data()
    {
        QTest::addColumn<QString>("text");
        // The goal column uses 0 to mean the text must be refused; the test turns 0 into nullopt.
        QTest::addColumn<int>("goal"); // 0: refused
        QTest::addRow("8000") << QStringLiteral("8000") << 8000;
        QTest::addRow("lowest") << QStringLiteral("1") << 1;
        QTest::addRow("highest") << QStringLiteral("1000000") << 1000000;
        QTest::addRow("blanks around") << QStringLiteral(" 300 ") << 300;
        QTest::addRow("leading zeros") << QStringLiteral("0042") << 42;
        QTest::addRow("empty") << QString() << 0;
        QTest::addRow("blank") << QStringLiteral("   ") << 0;
        QTest::addRow("zero") << QStringLiteral("0") << 0;
        QTest::addRow("negative") << QStringLiteral("-5") << 0;
        QTest::addRow("plus sign") << QStringLiteral("+5") << 0;
        QTest::addRow("above a million") << QStringLiteral("1000001") << 0;
        QTest::addRow("beyond int") << QStringLiteral("99999999999999999999") << 0;
        QTest::addRow("fraction") << QStringLiteral("12.5") << 0;
        QTest::addRow("exponent") << QStringLiteral("1e3") << 0;
        QTest::addRow("words") << QStringLiteral("五千") << 0;
        QTest::addRow("full-width digits") << QStringLiteral("５０００") << 0;
        QTest::addRow("inner blank") << QStringLiteral("50 00") << 0;
    }
    void dayGoal_acceptsWholeNumbersFromOneToAMillion()
    {
        QFETCH(QString, text);
        QFETCH(int, goal);
        QCOMPARE(DayGoalUtil::parse(text), goal ? std::optional<int>(goal) : std::nullopt);
    }

    // The percentage is today × 100 / goal with the fraction dropped: 2999 × 100 / 1000 = 299.9
    // gives 299. A goal of zero or below counts as 5000, so 2500 gives 50. 2,000,000,000 × 100
    // does not fit an int, and the result stops at 2147483647.
    void dayGoal_percentage_data()
    {
        QTest::addColumn<int>("today");
        QTest::addColumn<int>("goal");
        QTest::addColumn<int>("percentage");
        QTest::addRow("at the goal") << 5000 << 5000 << 100;
        QTest::addRow("past the goal") << 7500 << 5000 << 150;
        QTest::addRow("fraction dropped") << 2999 << 1000 << 299;
        QTest::addRow("nothing yet") << 0 << 5000 << 0;
        QTest::addRow("stored goal 0 reads as 5000") << 2500 << 0 << 50;
        QTest::addRow("negative goal reads as 5000") << 5000 << -10 << 100;
        QTest::addRow("large count, small goal") << 2000000000 << 1 << 2147483647;
    }
    void dayGoal_percentage()
    {
        QFETCH(int, today);
        QFETCH(int, goal);
        QFETCH(int, percentage);
        QCOMPARE(DayGoalUtil::percentage(today, goal), percentage);
    }

    // The existing "earlier" series is kept and a new one is appended after it.
    void buildSeries_zeroesAbsentValuesInDataOrder()
    {
        // The value missing for "02" becomes 0 in the chart data, and entries itself is rewritten
        // too, so entries[1] holds 0 afterwards.
        StatSeries entries{{QStringLiteral("01"), 5}, {QStringLiteral("02"), std::nullopt}, {QStringLiteral("03"), 7}};
        QList<ChartSeries> out{ChartSeries{QStringLiteral("earlier"), {}}};
        StatisticsDataUtil::buildSeries(entries, out);
        QCOMPARE(out.size(), 2);
        QCOMPARE(out[1].id, QStringLiteral("实写"));
        const QList<OrdinalSales> expected{
            {QStringLiteral("01"), 5}, {QStringLiteral("02"), 0}, {QStringLiteral("03"), 7}};
        QCOMPARE(out[1].data, expected);
        QCOMPARE(entries[1].value, std::optional<int64_t>(0));
    }

    // View 0 to 3 select years, months, weeks and days. An empty diary still yields one series
    // with every bucket present and zero: 1, 12, 10 and 30 bars.
    void loaders_keepEveryBucketOnAnEmptyDiary_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<int>("bars");
        QTest::addRow("years: this one alone") << 0 << 1;
        QTest::addRow("months") << 1 << 12;
        QTest::addRow("weeks") << 2 << 10;
        QTest::addRow("days") << 3 << 30;
    }
    void loaders_keepEveryBucketOnAnEmptyDiary()
    {
        QFETCH(int, view);
        QFETCH(int, bars);
        // A fixed 15 March 2024 keeps the bucket count independent of the real date. With no
        // notes, the years view has only the current year.
        Clock::setFixed(F::localMs(2024, 3, 15, 10));
        F f;
        const QList<ChartSeries> series = StatisticsDataUtil::load(f.notes(), view).result();
        QCOMPARE(series.size(), 1);
        QCOMPARE(series[0].data.size(), bars);
        for (const OrdinalSales &bar : series[0].data)
            QCOMPARE(bar.count, 0);
    }

    // Dropping the note table makes every query fail. Both futures must then rethrow a QException
    // from waitForFinished instead of returning an empty result.
    void loaders_failWithTheQuery()
    {
        F f;
        f.execRaw(QStringLiteral("DROP TABLE note"));
        QVERIFY_THROWS_EXCEPTION(QException, StatisticsDataUtil::get30Day(f.notes()).waitForFinished());
        QVERIFY_THROWS_EXCEPTION(QException, WordCloudUtil::load(f.notes()).waitForFinished());
    }
};

// Runs the tests under a QCoreApplication without a GUI.
QTEST_GUILESS_MAIN(WordCloudTest)
#include "tst_wordcloud.moc"
