// The packaged pictures: every asset path the pages ask for is compiled in, loads, and draws something.
#include "DiaryFiles.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>
#include <QtTest>

namespace {

// Resource-system prefix. Each test joins it with a bare name and ".svg" or a PNG file name, so
// "ic_add" becomes ":/assets/images/ic_add.svg", a path that exists only if the picture is
// compiled into the program's resources.
const QString kPrefix = QStringLiteral(":/assets/images/");

// Every picture a page names by its asset path, plus the selected variants of the panel icons.
const QStringList kSvgNames = {
    "emojiSad",
    "ic_about_tips",
    "ic_add",
    "ic_arrow_down",
    "ic_artist",
    "ic_category",
    "ic_category_select",
    "ic_cloud",
    "ic_cloud_select",
    "ic_designer",
    "ic_developer",
    "ic_earn",
    "ic_edit",
    "ic_edit_more",
    "ic_edit_time",
    "ic_emoji_amazing",
    "ic_emoji_angry",
    "ic_emoji_angry_high",
    "ic_emoji_angry_low",
    "ic_emoji_angry_mid",
    "ic_emoji_gloomy_high",
    "ic_emoji_gloomy_low",
    "ic_emoji_gloomy_mid",
    "ic_emoji_happy_high",
    "ic_emoji_happy_low",
    "ic_emoji_happy_mid",
    "ic_emoji_sad_high",
    "ic_emoji_sad_low",
    "ic_emoji_sad_mid",
    "ic_emoji_smile",
    "ic_enter",
    "ic_exchange",
    "ic_folder",
    "ic_home_left_search",
    "ic_location",
    "ic_login_setting",
    "ic_operator",
    "ic_preview",
    "ic_qq",
    "ic_search",
    "ic_sheet",
    "ic_sign_in",
    "ic_statistics",
    "ic_statistics_select",
    "ic_timeline",
    "ic_timeline_select",
    "ic_trash",
    "ic_trash_close",
    "ic_trash_select",
    "ic_weather_lightning_high",
    "ic_weather_lightning_low",
    "ic_weather_rain_high",
    "ic_weather_rain_low",
    "ic_weather_rain_mid",
    "ic_weather_snow_high",
    "ic_weather_snow_low",
    "ic_weather_sunny_low",
    "ic_weather_windy_high",
    "ic_weather_windy_mid",
    "ic_webdav",
    "ic_wechat",
};

// Joined as "ic_emoji_<mood>_<level>", these give twelve names, and each of them is also in
// kSvgNames. The level order runs from high to low, which moodFaces_fadeFromHighToLow relies on
// when it walks the levels in list order.
const QStringList kMoods = {"happy", "angry", "gloomy", "sad"};
const QStringList kLevels = {"high", "mid", "low"};
// Each of these five names has a "_select" twin in kSvgNames, and the panel test builds that twin
// by appending "_select".
const QStringList kPanelIcons = {"ic_timeline", "ic_category", "ic_statistics", "ic_cloud", "ic_trash"};

// Scales the picture's view box to fill a size by size square on a transparent canvas. The helpers
// below read the result with pixel() and the qRed/qAlpha family, so it ends as straight ARGB32 and
// not premultiplied. Any pixel the picture does not paint keeps alpha 0.
QImage render(const QString &path, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(path);
    QPainter painter(&image);
    renderer.render(&painter);
    // Ends painting before the image is converted and returned, so the copy holds every stroke.
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Share of the picture's area that is covered by paint (alpha above one half).
double coverage(const QImage &image)
{
    // Counts whole pixels. An antialiased edge pixel is counted only once it is at least half
    // opaque, so thin outlines still register at the 48-pixel size the SVG test uses.
    int covered = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 127)
                ++covered;
        }
    }
    // Divides by the full canvas area. At 48 by 48 that area is 2304, so 230 covered pixels give
    // about 0.0998.
    return double(covered) / (image.width() * image.height());
}

// Mean HSV saturation of the painted pixels, in 0..1.
double meanSaturation(const QImage &image)
{
    double sum = 0;
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Only nearly opaque pixels are counted, which keeps blended edge pixels out of the
            // mean.
            if (qAlpha(pixel) < 250)
                continue;
            sum += QColor(pixel).hsvSaturationF();
            ++count;
        }
    }
    // With no pixel at alpha 250 or above, the mean is 0 rather than a division by zero.
    return count ? sum / count : 0;
}

// Mean colour of the painted pixels.
QColor meanColour(const QImage &image)
{
    // The sums are doubles, and each channel is averaged separately over the pixels of alpha 200
    // or more.
    double r = 0, g = 0, b = 0;
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) < 200)
                continue;
            r += qRed(pixel);
            g += qGreen(pixel);
            b += qBlue(pixel);
            ++count;
        }
    }
    // An invalid QColor marks "nothing painted"; the panel test checks isValid() before it reads
    // hue or saturation.
    if (!count)
        return QColor();
    // Each channel is truncated, not rounded: a red sum of 1000 over 3 pixels gives 333.
    return QColor(int(r / count), int(g / count), int(b / count));
}

} // namespace

// Each slot with a _data twin runs once per row its data function adds; the other slots run once.
// Every slot draws with the helpers above and keeps no state between slots.
class TestPictures : public QObject
{
    Q_OBJECT

private slots:
    void svg_isCompiledInAndDrawsOn24Grid_data();
    void svg_isCompiledInAndDrawsOn24Grid();
    void png_isCompiledInWithItsShape_data();
    void png_isCompiledInWithItsShape();
    void moodAndWeather_everyLevelIsItsOwnDrawing();
    void moodFaces_fadeFromHighToLow();
    void panelIcons_selectedVariantIsPurpleAndNormalIsGrey_data();
    void panelIcons_selectedVariantIsPurpleAndNormalIsGrey();
};

// One row per name, tagged with the bare name, so a failure points at the icon.
void TestPictures::svg_isCompiledInAndDrawsOn24Grid_data()
{
    QTest::addColumn<QString>("path");
    for (const QString &name : kSvgNames)
        QTest::addRow("%s", qPrintable(name)) << kPrefix + name + ".svg";
}

void TestPictures::svg_isCompiledInAndDrawsOn24Grid()
{
    QFETCH(QString, path);
    // QFile::exists on a ":/" path checks the compiled resources, not the disk.
    QVERIFY2(QFile::exists(path), qPrintable(path));

    QSvgRenderer renderer(path);
    QVERIFY(renderer.isValid());
    // The view box must be exactly 0,0 to 24,24; the drawing still scales to whatever size
    // render() asks for.
    QCOMPARE(renderer.viewBoxF(), QRectF(0, 0, 24, 24));

    // A picture whose strokes or fills the renderer ignores comes out blank; a filled square is not an icon.
    const double painted = coverage(render(path, 48));
    // At 48 by 48 (2304 pixels), more than 0.04 needs at least 93 covered pixels.
    QVERIFY2(painted > 0.04, qPrintable(QString::number(painted)));
    // Less than 0.95 allows at most 2188 covered pixels, so a near-solid square fails.
    QVERIFY2(painted < 0.95, qPrintable(QString::number(painted)));
}

void TestPictures::png_isCompiledInWithItsShape_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("minimumSize");
    QTest::addColumn<double>("aspect");

    // The logo is shown at 28 by 32 and the cover fills boxes of 77 by 103; both are drawn at least twice as large.
    QTest::addRow("logo") << kPrefix + "ic_logo.png" << QSize(56, 64) << 28.0 / 32.0;
    // 154 by 206 is twice 77 by 103, and the expected aspect is 77/103, about 0.748.
    QTest::addRow("category cover") << kPrefix + "category_cover.png" << QSize(154, 206) << 77.0 / 103.0;
    // The badge must be square and at least 48 pixels on each side.
    QTest::addRow("community badge") << kPrefix + "ic_coolapk.png" << QSize(48, 48) << 1.0;
}

void TestPictures::png_isCompiledInWithItsShape()
{
    QFETCH(QString, path);
    QFETCH(QSize, minimumSize);
    QFETCH(double, aspect);

    QVERIFY2(QFile::exists(path), qPrintable(path));
    const QImage image(path);
    QVERIFY(!image.isNull());
    QVERIFY(image.width() >= minimumSize.width());
    QVERIFY(image.height() >= minimumSize.height());
    const double actual = double(image.width()) / image.height();
    // The tolerance is relative, one percent of the expected aspect. For the logo, 56 by 64 gives
    // exactly 0.875 and passes, while 57 by 64 gives 0.8906, about 1.8 percent off, and fails.
    QVERIFY2(qAbs(actual - aspect) / aspect < 0.01, qPrintable(QString::number(actual)));
}

void TestPictures::moodAndWeather_everyLevelIsItsOwnDrawing()
{
    // Twelve mood names and then ten weather names; every one must be a separate file and a
    // separate drawing from all that come before it.
    QStringList names;
    for (const QString &mood : kMoods) {
        for (const QString &level : kLevels)
            names << QStringLiteral("ic_emoji_%1_%2").arg(mood, level);
    }
    names << "ic_weather_sunny_low"
          << "ic_weather_rain_low"
          << "ic_weather_rain_mid"
          << "ic_weather_rain_high"
          << "ic_weather_snow_low"
          << "ic_weather_snow_high"
          << "ic_weather_windy_mid"
          << "ic_weather_windy_high"
          << "ic_weather_lightning_low"
          << "ic_weather_lightning_high";

    // Both hashes map content to the first name seen with it, so a failure names the earlier
    // picture it duplicates.
    QHash<QByteArray, QString> seenFiles;
    QHash<QByteArray, QString> seenPixels;
    for (const QString &name : names) {
        const QString path = kPrefix + name + ".svg";
        const QByteArray file = DiaryFiles::readFile(path);
        // An empty read counts as a missing picture, and it stops the loop before an empty key is
        // stored.
        QVERIFY2(!file.isEmpty(), qPrintable(path));
        QVERIFY2(!seenFiles.contains(file), qPrintable(name + " is a copy of " + seenFiles.value(file)));
        seenFiles.insert(file, name);

        // Also different once drawn: a change to a comment or an unused attribute does not count.
        const QImage image = render(path, 32);
        // The key is the whole 32 by 32 ARGB32 buffer, 4096 bytes, so two pictures count as the
        // same drawing only if every pixel matches.
        const QByteArray pixels(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes());
        QVERIFY2(!seenPixels.contains(pixels), qPrintable(name + " draws like " + seenPixels.value(pixels)));
        seenPixels.insert(pixels, name);
    }
}

void TestPictures::moodFaces_fadeFromHighToLow()
{
    for (const QString &mood : kMoods) {
        // The start value of 2 is above any saturation (at most 1), so the high level always
        // passes. Each later level must then be at least 0.05 lower: after high 0.8, mid must be
        // below 0.75, and low must be 0.05 below mid.
        double previous = 2;
        for (const QString &level : kLevels) {
            const QString path = kPrefix + QStringLiteral("ic_emoji_%1_%2.svg").arg(mood, level);
            const double saturation = meanSaturation(render(path, 48));
            QVERIFY2(saturation < previous - 0.05,
                     qPrintable(QStringLiteral("%1 %2: %3 after %4").arg(mood, level).arg(saturation).arg(previous)));
            previous = saturation;
        }
    }
}

void TestPictures::panelIcons_selectedVariantIsPurpleAndNormalIsGrey_data()
{
    QTest::addColumn<QString>("name");
    // One row per panel icon; the test builds both the plain and the "_select" path from the name.
    for (const QString &name : kPanelIcons)
        QTest::addRow("%s", qPrintable(name)) << name;
}

void TestPictures::panelIcons_selectedVariantIsPurpleAndNormalIsGrey()
{
    QFETCH(QString, name);

    const QColor normal = meanColour(render(kPrefix + name + ".svg", 48));
    const QColor selected = meanColour(render(kPrefix + name + "_select.svg", 48));
    // Both colours must be valid, meaning some pixel was at least alpha 200, before any hue or
    // saturation is read.
    QVERIFY(normal.isValid());
    QVERIFY(selected.isValid());

    // Grey has next to no saturation; the accent purple is strongly saturated with its hue near 258 degrees.
    QVERIFY2(normal.hsvSaturationF() < 0.2, qPrintable(normal.name()));
    QVERIFY2(selected.hsvSaturationF() > 0.5, qPrintable(selected.name()));
    // The hue check comes after the saturation check because hsvHue() is -1 for an achromatic
    // colour. High saturation makes the hue meaningful.
    QVERIFY2(qAbs(selected.hsvHue() - 258) < 15, qPrintable(selected.name()));

    // Same drawing in another colour: the painted area matches.
    const double normalArea = coverage(render(kPrefix + name + ".svg", 48));
    const double selectedArea = coverage(render(kPrefix + name + "_select.svg", 48));
    // A difference under 0.01 of 2304 pixels allows at most 23 pixels of difference, so the
    // selected variant must be the same shape, only recoloured.
    QVERIFY(qAbs(normalArea - selectedArea) < 0.01);
}

// QTEST_MAIN supplies main(); the moc include below it is needed because TestPictures declares
// Q_OBJECT inside this .cpp file.
QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"
