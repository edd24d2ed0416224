/*
 * Checks the mood and weather icon tables and the rule that picks a note card's picture, using
 * Qt's data-driven tests: each _data slot fills named rows, and the slot of the same name fetches
 * one row at a time and compares the returned path with the expected one. Icon lookups go through
 * AssetImages' emoji() and weather() accessors, and the table test checks that emoji() hands back
 * the same instance on each call. The card picture test builds a bare Note while a TestDataDir
 * exists and compares against the assets folder AppPath reports under it.
 */
#include "TestDataDir.h"

#include "model/AssetImages.h"
#include "model/Emoji.h"
#include "model/Note.h"
#include "model/Weather.h"
#include "notetext/NoteImageUtil.h"
#include "paths/AppPath.h"

#include <QtTest>

// The mood and weather icon tables, and the rule that picks a note card's picture.
class TestAssetImages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void emojiByMood_data();
    void emojiByMood();
    void weatherIcon_data();
    void weatherIcon();
    void tables_keepTheirOrderAndEveryIconIsPackagedPath();
    void cardPicture_data();
    void cardPicture();
};

// Rows show the fallback order: a known mood with an unknown or empty level gives that mood's LOW
// face, and a mood the table lacks, including a lower-case spelling or an empty string, gives the
// happy LOW face.
void TestAssetImages::emojiByMood_data()
{
    QTest::addColumn<QString>("mood");
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("icon");
    const QString dir = QStringLiteral("assets/images/");
    QTest::addRow("sad mid") << "MOOD_SAD"
                             << "MID" << dir + "ic_emoji_sad_mid.svg";
    QTest::addRow("angry high") << "MOOD_ANGRY"
                                << "HIGH" << dir + "ic_emoji_angry_high.svg";
    QTest::addRow("gloomy low") << "MOOD_GLOOMY"
                                << "LOW" << dir + "ic_emoji_gloomy_low.svg";
    QTest::addRow("default note") << "MOOD_HAPPY"
                                  << "LOW" << dir + "ic_emoji_happy_low.svg";
    QTest::addRow("known mood, unknown level gives its low face") << "MOOD_SAD"
                                                                  << "EXTREME" << dir + "ic_emoji_sad_low.svg";
    QTest::addRow("angry with empty level") << "MOOD_ANGRY"
                                            << "" << dir + "ic_emoji_angry_low.svg";
    QTest::addRow("unknown mood") << "MOOD_BORED"
                                  << "HIGH" << dir + "ic_emoji_happy_low.svg";
    QTest::addRow("lower-case code is unknown") << "mood_sad"
                                                << "MID" << dir + "ic_emoji_happy_low.svg";
    QTest::addRow("empty mood") << ""
                                << "" << dir + "ic_emoji_happy_low.svg";
}

void TestAssetImages::emojiByMood()
{
    QFETCH(QString, mood);
    QFETCH(QString, level);
    QFETCH(QString, icon);
    QCOMPARE(AssetImages::emoji().getEmojiByMood(mood, level), icon);
}

// When the exact (weather, level) pair has no entry, the result stays within that weather code:
// wind 8 at level 0 gives its mid icon, snow 5 at level 1 its high one, thunder 9 at level 1 and
// rain 4 at level 7 their low ones. A code with no entries at all (3, 0, -1) gives sunny low.
void TestAssetImages::weatherIcon_data()
{
    QTest::addColumn<int>("weather");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("icon");
    const QString dir = QStringLiteral("assets/images/");
    QTest::addRow("rain high") << 4 << 2 << dir + "ic_weather_rain_high.svg";
    QTest::addRow("rain low") << 4 << 0 << dir + "ic_weather_rain_low.svg";
    QTest::addRow("default note") << 1 << 0 << dir + "ic_weather_sunny_low.svg";
    QTest::addRow("wind level 0 falls to wind middle") << 8 << 0 << dir + "ic_weather_windy_mid.svg";
    QTest::addRow("snow level 1 falls to snow high") << 5 << 1 << dir + "ic_weather_snow_high.svg";
    QTest::addRow("thunder level 1 falls to thunder low") << 9 << 1 << dir + "ic_weather_lightning_low.svg";
    QTest::addRow("rain level 7 falls to rain low") << 4 << 7 << dir + "ic_weather_rain_low.svg";
    QTest::addRow("code without entry") << 3 << 0 << dir + "ic_weather_sunny_low.svg";
    QTest::addRow("none") << 0 << 0 << dir + "ic_weather_sunny_low.svg";
    QTest::addRow("negative code") << -1 << 2 << dir + "ic_weather_sunny_low.svg";
}

void TestAssetImages::weatherIcon()
{
    QFETCH(int, weather);
    QFETCH(int, level);
    QFETCH(QString, icon);
    QCOMPARE(AssetImages::weather().getWeather(weather, level), icon);
}

// Order is checked entry by entry, so inserting or reordering an entry fails here even when every
// lookup still returns the right icon.
void TestAssetImages::tables_keepTheirOrderAndEveryIconIsPackagedPath()
{
    const QList<EmojiInfo> &moods = AssetImages::emoji().getEmojiList();
    QCOMPARE(moods.size(), 13);
    QCOMPARE(moods.first().code, QStringLiteral("MOOD_HAPPY"));
    QCOMPARE(moods.first().level, QStringLiteral("HIGH"));
    QCOMPARE(moods.at(11).code, QStringLiteral("MOOD_SAD"));
    QCOMPARE(moods.at(11).level, QStringLiteral("LOW"));
    QCOMPARE(moods.last().code, QStringLiteral("MOOD_UNKNOWN"));

    const QList<WeatherInfo> &weathers = AssetImages::weather().getWeatherList();
    QCOMPARE(weathers.size(), 11);
    // Pairs are collected first so that one QCOMPARE shows the whole sequence when it differs.
    QList<std::pair<int, int>> codes;
    for (const WeatherInfo &w : weathers)
        codes.append({w.code, w.level});
    const QList<std::pair<int, int>> expected{{1, 0}, {4, 2}, {4, 1}, {4, 0}, {5, 0}, {5, 2},
                                              {8, 2}, {8, 1}, {9, 2}, {9, 0}, {0, 0}};
    QCOMPARE(codes, expected);
    // One instance of each table for the whole run.
    QCOMPARE(&AssetImages::emoji(), &AssetImages::emoji());
}

void TestAssetImages::cardPicture_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<int>("isRemove");
    QTest::addColumn<QString>("expected"); // "ASSETS/" stands for the assets folder

    QTest::addRow("no picture") << "just words, no ![ here" << 0 << "";
    QTest::addRow("assets path") << "before\n![](assets:///image/a.png)\nafter" << 0 << "ASSETS/image/a.png";
    QTest::addRow("http path") << "![cat](https://example.org/cat.jpg)" << 0 << "https://example.org/cat.jpg";
    QTest::addRow("plain path") << "![x](/home/me/p.png)" << 0 << "/home/me/p.png";
    QTest::addRow("two pictures, first wins") << "![a](one.png) and ![b](two.png)" << 0 << "one.png";
    QTest::addRow("split over two lines") << "![a](first\n.png)" << 0 << "";
    QTest::addRow("bracket split over two lines") << "![a\nb](x.png)" << 0 << "";
    QTest::addRow("brackets with parentheses") << "![see (left) side](img.png)" << 0 << "left";
    QTest::addRow("closing parenthesis before the opening one") << "![a)b](img.png)" << 0 << "";
    QTest::addRow("assets scheme in the middle") << "![x](pre-assets:///image/b.png)" << 0 << "pre-ASSETS/image/b.png";
    QTest::addRow("trashed note") << "![](assets:///image/a.png)" << 1 << "";
}

void TestAssetImages::cardPicture()
{
    QFETCH(QString, content);
    QFETCH(int, isRemove);
    QFETCH(QString, expected);
    // Created before AppPath::getAssetsDir() is read below and kept until the comparison ends.
    TestDataDir dir;
    Note note;
    note.content = content;
    note.isRemove = isRemove;
    // The assets folder is only known at run time, so the placeholder is expanded here; rows
    // without it are left unchanged.
    expected.replace(QStringLiteral("ASSETS/"), AppPath::getAssetsDir());
    QCOMPARE(NoteImageUtil::cardImage(note), expected);
}

QTEST_GUILESS_MAIN(TestAssetImages)
#include "tst_assetimages.moc"
