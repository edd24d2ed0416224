// test-time-zones: Asia/Shanghai America/Los_Angeles
// The readers of other diaries' exports, fed files the test writes in each format (jrnl's JSON, Day One's
// zip or folder, RedNotebook's month files): every field of what they read, what they skip and what they
// cannot carry, keys that recognise an entry read again, time zones, photos unpacked from a zip, zip
// entries built to exhaust memory or disk, damaged files named with their line, and the YAML that
// RedNotebook's month files are written in.
#include "TestDataDir.h"

#include "exchange/ExchangeError.h"
#include "exchange/ImportReaders.h"
#include "exchange/ImportSupport.h"
#include "exchange/SimpleYaml.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <sys/resource.h>
#include <zlib.h>

#include <functional>

using Files = QList<std::pair<QString, QByteArray>>;

// Selects which reader a test row goes to. Day One appears twice, as a zip and as an unpacked
// folder, because both layouts are handed to the same readDayOne call.
enum class Format { Jrnl, DayOneFolder, DayOneZip, RedNotebook };
// Format and Files are registered as metatypes so that QTest::addColumn and QFETCH can carry them
// as data columns.
Q_DECLARE_METATYPE(Format)
Q_DECLARE_METATYPE(Files)

namespace {

// Thirty-two hex characters used as a Day One photo's md5. An export names the photo file
// photos/<md5>.jpeg, so this one value links the journal's photo reference to the file the tests
// write.
const QByteArray kMd5 = "0123456789abcdef0123456789abcdef";

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// One zip entry, packed by QuaZip as it packs any file.
void addZipEntry(QuaZip &zip, const QString &name, const std::function<void(QuaZipFile &)> &write)
{
    // The entry is opened on the zip itself and the caller's function streams its bytes in.
    // close() completes the entry in the archive, which is why the zip error is read only after
    // it.
    QuaZipFile entry(&zip);
    QVERIFY(entry.open(QIODevice::WriteOnly, QuaZipNewInfo(name)));
    write(entry);
    entry.close();
    QCOMPARE(entry.getZipError(), ZIP_OK);
}

// Returns the path on success and an empty string if the archive cannot be created. UTF-8 names
// are switched on so that entries such as 旅行.json keep their names. Entries are added in the order
// given.
QString writeZip(const QString &path, const Files &files)
{
    QuaZip zip(path);
    zip.setUtf8Enabled(true);
    if (!zip.open(QuaZip::mdCreate))
        return {};
    for (const auto &[name, bytes] : files)
        addZipEntry(zip, name, [&bytes](QuaZipFile &f) { f.write(bytes); });
    zip.close();
    return path;
}

// Writes the files in the layout the format's reader takes, and gives the path to hand it.
QString writeSource(const QTemporaryDir &dir, Format format, const Files &files)
{
    // Only the Day One zip is written outside the "source" folder. It becomes export.zip beside
    // that folder, and that file name is what the expected error messages quote.
    const QString folder = dir.filePath(QStringLiteral("source"));
    if (format == Format::DayOneZip)
        return writeZip(dir.filePath(QStringLiteral("export.zip")), files);
    for (const auto &[name, bytes] : files)
        writeFile(folder + QLatin1Char('/') + name, bytes);
    // jrnl reads a single file, so its path is the first file listed; for example, {journal.json}
    // gives <dir>/source/journal.json. Day One folders and RedNotebook are given the whole folder.
    return format == Format::Jrnl ? folder + QLatin1Char('/') + files.first().first : folder;
}

ImportSource readSource(Format format, const QString &path)
{
    switch (format) {
    case Format::Jrnl:
        return ImportReaders::readJrnl(path);
    case Format::DayOneFolder:
    case Format::DayOneZip:
        return ImportReaders::readDayOne(path);
    case Format::RedNotebook:
        return ImportReaders::readRedNotebook(path);
    }
    // Reached only by a value outside the enum, since every listed case returns inside the switch;
    // it gives an empty source.
    return {};
}

// Keys are collected in entry order, so the key lists from two reads can be compared position by
// position.
QList<QByteArray> keysOf(const ImportSource &source)
{
    QList<QByteArray> keys;
    for (const ImportEntry &e : source.entries)
        keys << e.sourceKey;
    return keys;
}

// Everything a reader says about an entry, in one line: where | title | text | time | mood | weather |
// place | category | tags | extras | pictures | not carried. The time is the local wall clock, or UTC
// for formats that record the instant.
QString summary(const ImportEntry &e, bool utc)
{
    // Each extra prints as label=value, and the extras are joined with "; ".
    QStringList extras;
    for (const auto &[label, value] : e.extras)
        extras << label + QLatin1Char('=') + value;
    QStringList pictures;
    for (const ImportPicture &p : e.pictures)
        pictures << p.name;
    // note.time holds milliseconds since the epoch. Day One is shown in UTC and the other formats
    // in the system zone, so a jrnl "21:07" prints back as 21:07 under any zone the run uses.
    const QDateTime time =
        QDateTime::fromMSecsSinceEpoch(e.note.time, utc ? QTimeZone::utc() : QTimeZone::systemTimeZone());
    // The fields appear in the order the comment above lists them. Newlines in the content print
    // as ⏎ so that each entry stays on one line, and mood and weather each print as value/level.
    return QStringList{e.where,
                       e.note.title,
                       QString(e.note.content).replace(QLatin1Char('\n'), QStringLiteral("⏎")),
                       time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                       e.note.mood + QLatin1Char('/') + e.note.moodLevel,
                       QStringLiteral("%1/%2").arg(e.note.weather).arg(e.note.weatherLevel),
                       e.note.location,
                       e.note.categoryName,
                       e.tags.join(QLatin1Char(',')),
                       extras.join(QStringLiteral("; ")),
                       pictures.join(QLatin1Char(',')),
                       e.notCarried.join(QStringLiteral("; "))}
        .join(QStringLiteral(" | "));
}

// Builds an expected line with the same " | " separator as summary, so that expected rows can be
// written field by field.
QString row(std::initializer_list<QString> fields)
{
    return QStringList(fields).join(QStringLiteral(" | "));
}

// The mood and weather fields as summary prints them for entries that give no mood and no weather.
// Most expected rows use them.
const QString none = QStringLiteral("MOOD_UNKNOWN/LOW");
const QString noWeather = QStringLiteral("0/0");

// The process's own zone, for Day One entries that were written where the diary runs.
QByteArray hereZone()
{
    // Used both to write Day One entries "in" the run's own zone and to decide which time-zone
    // notes to expect.
    return QTimeZone::systemTimeZoneId();
}

// ru_maxrss is the process's peak resident size, which Linux reports in kilobytes. As a high-water
// mark it never falls, so a later reading minus an earlier one bounds how far memory grew between
// the two readings.
qint64 peakMemoryKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A zip entry stored as given: `packed` is raw deflate data, and the header says the entry inflates to
// `declared` bytes with checksum `crc`, whatever the data really holds.
void addRawEntry(QuaZip &zip, const QString &name, const QByteArray &packed, quint64 declared, quint32 crc)
{
    // The declared size is set on the entry info here, independently of what the packed data
    // inflates to.
    QuaZipNewInfo info(name);
    info.uncompressedSize = declared;
    QuaZipFile entry(&zip);
    // The final true opens the entry raw. The packed bytes are written unchanged, and the crc and
    // declared size given here go into the header as they are. Together with Z_DEFLATED, this
    // means packed must already be a raw deflate stream, which deflated() produces.
    QVERIFY(entry.open(QIODevice::WriteOnly, info, nullptr, crc, Z_DEFLATED, Z_BEST_COMPRESSION, true));
    QCOMPARE(entry.write(packed), packed.size());
    entry.close();
    QCOMPARE(entry.getZipError(), ZIP_OK);
}

// Raw deflate data of `size` bytes of `fill`, and their checksum.
std::pair<QByteArray, quint32> deflated(qint64 size, char fill)
{
    // -MAX_WBITS asks zlib for a raw stream with no zlib header or trailer, which is the form a
    // zip entry holds. Memory level 8 is zlib's default.
    z_stream zs{};
    deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // One 1 MiB chunk is fed over and over, so memory holds one chunk plus the compressed output
    // however large size is. For example, 32 MiB runs the loop 32 times.
    const QByteArray chunk(1 << 20, fill);
    QByteArray out;
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    // The checksum starts at crc32's initial value and runs over the uncompressed bytes, which is
    // the value a zip header records.
    uLong crc = crc32(0, nullptr, 0);
    for (qint64 done = 0; done < size;) {
        // The last pass may be shorter: a size of 1.5 MiB would feed 1 MiB and then 0.5 MiB.
        const qint64 n = qMin<qint64>(chunk.size(), size - done);
        crc = crc32(crc, reinterpret_cast<const Bytef *>(chunk.constData()), uInt(n));
        done += n;
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(chunk.constData()));
        zs.avail_in = uInt(n);
        // Z_FINISH is passed only with the last chunk, so the stream is closed exactly once and
        // after all of its input.
        const int flush = done == size ? Z_FINISH : Z_NO_FLUSH;
        // deflate can fill the 64 KiB buffer before it has used all the input. A full buffer
        // (avail_out of 0) means more output may be pending, so the loop drains until a call
        // leaves room.
        do {
            zs.next_out = reinterpret_cast<Bytef *>(buffer.data());
            zs.avail_out = uInt(buffer.size());
            deflate(&zs, flush);
            out.append(buffer.constData(), buffer.size() - zs.avail_out);
        } while (zs.avail_out == 0);
    }
    deflateEnd(&zs);
    // Returns the compressed bytes together with the checksum narrowed to 32 bits.
    return {out, quint32(crc)};
}

// entries is the text of comma-separated entry objects. It is wrapped in the top-level object with
// metadata and an entries array.
QByteArray dayOneJournal(const QByteArray &entries)
{
    return R"({"metadata": {"version": "1.0"}, "entries": [)" + entries + "]}";
}

QByteArray photoEntry(const QByteArray &md5)
{
    return "{\"uuid\": \"E1\", \"creationDate\": \"2024-03-05T13:07:00Z\", \"text\": \"![](dayone-moment://P1)\", "
           "\"photos\": [{\"identifier\": \"P1\", \"md5\": \"" +
           md5 + "\", \"type\": \"jpeg\"}]}";
}

} // namespace

// Each test slot has a matching _data slot that fills its rows. The zip tests also look inside
// m_data's tmp folder, where unpacked work folders are expected to appear and then vanish.
class TestImportReaders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void zipBomb_isRefusedUnread_data();
    void zipBomb_isRefusedUnread();
    void reads_data();
    void reads();
    void sourceKeys_followTheEntry_data();
    void sourceKeys_followTheEntry();
    void dayOne_timeZones_data();
    void dayOne_timeZones();
    void dayOne_largePhoto_isCopiedWhole_data();
    void dayOne_largePhoto_isCopiedWhole();
    void damaged_namesFileAndPlace_data();
    void damaged_namesFileAndPlace();
    void yaml_data();
    void yaml();
    void jsonString_isTheJsonLibrarys_data();
    void jsonString_isTheJsonLibrarys();

private:
    // Its filePath("tmp") is where the tests expect a zip's unpacked work folder to be made, and
    // where no file may remain after a refused bomb.
    TestDataDir m_data;
};

void TestImportReaders::zipBomb_isRefusedUnread_data()
{
    // entry is the zip entry that holds the bomb, and said is the phrase its error message must
    // contain.
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("said");

    const QString photo = QStringLiteral("photos/%1.jpeg").arg(QLatin1String(kMd5));
    // Two of these rows (the "1 TiB" ones and the "past what it says" one) are built from words in
    // their tag, so renaming a tag changes what the test builds.
    QTest::newRow("photo says it holds 1 TiB") << photo << QStringLiteral("拒绝解压");
    QTest::newRow("journal says it holds 1 TiB") << QStringLiteral("Journal.json") << QStringLiteral("拒绝解压");
    // Both 64 MiB rows are honest entries packed by QuaZip. Only how small they pack gives them
    // away.
    QTest::newRow("photo packs 64 MiB of zeros") << photo << QStringLiteral("压缩比异常");
    QTest::newRow("journal packs 64 MiB of spaces") << QStringLiteral("Journal.json") << QStringLiteral("压缩比异常");
    // The header promises 1024 bytes but the data inflates to 32 MiB. The expected message calls
    // the entry damaged.
    QTest::newRow("photo inflates past what it says") << photo << QStringLiteral("已损坏");
}

void TestImportReaders::zipBomb_isRefusedUnread()
{
    QFETCH(QString, entry);
    QFETCH(QString, said);
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    // When the journal itself is the bomb, no separate journal is written, so the reader meets the
    // bomb first.
    const bool bombIsJournal = entry == QLatin1String("Journal.json");

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bomb.zip"));
    {
        QuaZip zip(path);
        // Zip64 is needed so that a declared size of 1 TiB, far above the 4 GiB a plain zip header
        // can record, can be written.
        zip.setZip64Enabled(true);
        QVERIFY(zip.open(QuaZip::mdCreate));
        // For photo bombs a valid journal goes in first. Its entry refers to kMd5's photo, so the
        // reader reaches the bomb only by following that reference.
        if (!bombIsJournal)
            addZipEntry(zip, QStringLiteral("Journal.json"),
                        [](QuaZipFile &f) { f.write(dayOneJournal(photoEntry(kMd5))); });
        if (tag.contains(QLatin1String("1 TiB"))) {
            // 1 MiB of zeros is packed and declared as 1 << 40 bytes (1 TiB). The checksum matches
            // the real 1 MiB, so only the declared size lies.
            const auto [packed, crc] = deflated(1 << 20, 0);
            addRawEntry(zip, entry, packed, quint64(1) << 40, crc);
        } else if (tag.contains(QLatin1String("past what it says"))) {
            // 32 MiB of zeros is declared as 1024 bytes, so only inflating past the declared size
            // can reveal it.
            const auto [packed, crc] = deflated(qint64(32) << 20, 0);
            addRawEntry(zip, entry, packed, 1024, crc);
        } else {
            // The journal is filled with spaces and the photo with zero bytes, matching the row
            // names.
            const char fill = bombIsJournal ? ' ' : 0;
            // Sixty-four writes of the same 1 MiB chunk give 64 MiB while only one chunk is held
            // in memory.
            addZipEntry(zip, entry, [fill](QuaZipFile &f) {
                const QByteArray chunk(1 << 20, fill);
                for (int i = 0; i < 64; ++i)
                    f.write(chunk);
            });
        }
        zip.close();
        QCOMPARE(zip.getZipError(), ZIP_OK);
    }

    // The baseline is taken after the zip is built. Building it may already have raised the
    // high-water mark, and the check concerns only the read.
    const qint64 before = peakMemoryKiB();
    // readDayOne must throw ExchangeFormatError. If it returns normally the row fails, and any
    // other exception type escapes the catch.
    try {
        ImportReaders::readDayOne(path);
        QFAIL("the bomb was read");
    } catch (const ExchangeFormatError &e) {
        // The message must start with the archive's file name, name the bombed entry and give the
        // reason.
        QVERIFY2(e.message().startsWith(QLatin1String("bomb.zip")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(entry), qPrintable(e.message()));
        QVERIFY2(e.message().contains(said), qPrintable(e.message()));
    }
    // Nothing near the bomb's size was ever held in memory.
    QVERIFY2(peakMemoryKiB() - before < 24 * 1024, qPrintable(QString::number(peakMemoryKiB() - before)));
    // Nor left on disk.
    QDirIterator left(m_data.filePath(QStringLiteral("tmp")), QDir::Files, QDirIterator::Subdirectories);
    // The tmp folder is walked with its subfolders, and the first file found is printed if one
    // remains. Together with the memory bound above (24 * 1024 KiB, or 24 MiB, less than the 32 or
    // 64 MiB a bomb expands to), this shows the bomb was neither inflated into memory nor written
    // out.
    QVERIFY2(!left.hasNext(), qPrintable(left.hasNext() ? left.next() : QString()));
}

void TestImportReaders::reads_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<Files>("files");
    // expected holds one summary line per entry in reading order, and skipped holds the messages
    // for whatever the reader passed over.
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("skipped");

    // In the first jrnl row, the body loses its leading and trailing blank lines but keeps inner
    // indentation. Tags lose their @ and #, and the repeated @work is read once. starred becomes
    // an extra. The top-level tags map raises no message. The second entry lists creator and mood
    // as not carried, while its uuid brings no note.
    const QString jrnl = QStringLiteral("journal.json");

    // ---- jrnl
    QTest::newRow("jrnl: a journal") << Format::Jrnl << Files{{jrnl, R"({"tags": {"@work": 1, "#家": 1}, "entries": [
        {"title": "Dinner with Gabriel.", "body": "\n\nWe ate noodles.\n\n  - and tea\n", "date": "2024-03-05",
         "time": "21:07", "tags": ["@work", "#家", "@work"], "starred": true},
        {"title": "Late", "body": "", "date": "2023-12-31", "time": "23:59", "tags": [], "starred": false,
         "uuid": "B6D5", "creator": {"software_agent": "Day One"}, "mood": "happy"}]})"}}
                                     << QStringList{row({"journal.json 第 1 篇", "Dinner with Gabriel.",
                                                         "We ate noodles.⏎⏎  - and tea", "2024-03-05 21:07:00.000",
                                                         none, noWeather, "", "", "work,家", "星标=是", "", ""}),
                                                    row({"journal.json 第 2 篇", "Late", "", "2023-12-31 23:59:00.000",
                                                         none, noWeather, "", "", "", "", "",
                                                         "creator：写下这篇的设备和程序，日记里没有对应的地方; "
                                                         "mood：不认识的字段，没有带过来"})}
                                     << QStringList();
    // An entry with no time is set at 12:00. An entry with no date is skipped, and so is one whose
    // body is only white space and whose title is empty. The unknown top-level key "version" gives
    // a file-level message, which comes first. Entry numbers count skipped entries too, so the
    // third is still 第 3 篇.
    QTest::newRow("jrnl: missing fields")
        << Format::Jrnl << Files{{jrnl, R"({"entries": [
        {"body": "no title, no time", "date": "2024-03-05"},
        {"title": "no date"},
        {"title": "", "body": " \n ", "date": "2024-03-06", "time": "08:00"}], "version": "v4"})"}}
        << QStringList{row({"journal.json 第 1 篇", "", "no title, no time", "2024-03-05 12:00:00.000", none, noWeather,
                            "", "", "", "", "", ""})}
        << QStringList{QStringLiteral("journal.json：不认识的字段 version，没有读"),
                       QStringLiteral("journal.json 第 2 篇：没有日期"),
                       QStringLiteral("journal.json 第 3 篇：没有文字")};
    // Three entries share a minute and two are identical. All three are kept and none are merged,
    // and reads() then requires their keys to differ.
    QTest::newRow("jrnl: duplicate dates, twice the same entry")
        << Format::Jrnl << Files{{jrnl, R"({"entries": [
        {"title": "A", "body": "one", "date": "2024-03-05", "time": "09:00"},
        {"title": "A", "body": "one", "date": "2024-03-05", "time": "09:00"},
        {"title": "B", "body": "two", "date": "2024-03-05", "time": "09:00"}]})"}}
        << QStringList{row({"journal.json 第 1 篇", "A", "one", "2024-03-05 09:00:00.000", none, noWeather, "", "", "",
                            "", "", ""}),
                       row({"journal.json 第 2 篇", "A", "one", "2024-03-05 09:00:00.000", none, noWeather, "", "", "",
                            "", "", ""}),
                       row({"journal.json 第 3 篇", "B", "two", "2024-03-05 09:00:00.000", none, noWeather, "", "", "",
                            "", "", ""})}
        << QStringList();
    // A lone \xE9 and the bytes \xFF\xFE each become U+FFFD, while the valid sequence \xE4\xBD\xA0
    // still reads as 你.
    QTest::newRow("jrnl: bytes that are no UTF-8")
        << Format::Jrnl
        << Files{{jrnl, "{\"entries\": [{\"title\": \"caf\xE9\", \"body\": \"\xFF\xFE ok \xE4\xBD\xA0\", \"date\": "
                        "\"2024-03-05\", \"time\": \"10:00\"}]}"}}
        << QStringList{row({"journal.json 第 1 篇", "caf\uFFFD", "\uFFFD\uFFFD ok 你", "2024-03-05 10:00:00.000", none,
                            noWeather, "", "", "", "", "", ""})}
        << QStringList();
    // A folder-export file holds one entry object instead of an entries list. That entry is named
    // by its file alone, without an entry number.
    QTest::newRow("jrnl: one entry of a folder export")
        << Format::Jrnl
        << Files{{QStringLiteral("2024_03_05_dinner.json"),
                  R"({"title": "Dinner", "body": "x", "date": "2024-03-05", "time": "19:30", "tags": ["@food"]})"}}
        << QStringList{row({"2024_03_05_dinner.json", "Dinner", "x", "2024-03-05 19:30:00.000", none, noWeather, "", "",
                            "food", "", "", ""})}
        << QStringList();

    // ---- Day One
    const QByteArray here = hereZone();
    const QByteArray photo = "photos/" + kMd5 + ".jpeg";
    // E1 uses nearly every field, and its timeZone is the run's own, so no zone extra is expected.
    // E2 shares E1's minute and photo md5. E3 has empty text, E4 has no date, and E5's time
    // carries half a second.
    const Files journal{
        {QStringLiteral("Journal.json"), dayOneJournal(R"(
        {"uuid": "E1", "creationDate": "2024-03-05T13:07:00Z", "timeZone": ")" +
                                                       here + R"(",
         "text": "# 晚饭\n\n吃了面 ![](dayone-moment://P1)\n\nwith \\.escapes\\.",
         "richText": "{}", "modifiedDate": "2024-03-06T00:00:00Z", "duration": 0,
         "photos": [{"identifier": "P1", "md5": ")" + kMd5 +
                                                       R"(", "type": "jpeg", "width": 40},
                    {"identifier": "P2", "md5": "ffffffffffffffffffffffffffffffff", "type": "jpeg"}],
         "videos": [{"identifier": "V1", "md5": "aaaa", "type": "mov"}],
         "audios": [{"identifier": "A1", "md5": "bbbb", "type": "m4a"}],
         "location": {"placeName": "西湖", "localityName": "杭州", "administrativeArea": "浙江", "country": "中国",
                      "latitude": 30.25, "longitude": 120.15},
         "weather": {"conditionsDescription": "Rain", "weatherCode": "rain-night", "temperatureCelsius": 12.46},
         "tags": ["家", "food"], "starred": true, "userActivity": {"stepCount": 9}},
        {"uuid": "E2", "creationDate": "2024-03-05T13:07:00Z", "timeZone": ")" +
                                                       here + R"(",
         "text": "Same minute, another entry",
         "photos": [{"identifier": "P3", "md5": ")" + kMd5 +
                                                       R"(", "type": "jpeg"}],
         "weather": {"conditionsDescription": "Partly Cloudy", "weatherCode": "partly-cloudy-night", "temperatureCelsius": 12}},
        {"uuid": "E3", "creationDate": "2024-03-07T01:00:00Z", "text": "", "photos": []},
        {"uuid": "E4", "text": "no date"},
        {"uuid": "E5", "creationDate": "2024-03-08T02:00:00.5Z", "text": "Snow day",
         "weather": {"conditionsDescription": "Heavy Snow", "weatherCode": "snow"}}
        )")},
        {QString::fromLatin1(photo), QByteArray("not really a jpeg")},
    };
    const QStringList dayOneExpected{
        row({"Journal.json 第 1 篇", "晚饭",
             "# 晚饭⏎⏎吃了面 ![](assets:///image/" + QLatin1String(kMd5) + ".jpeg)⏎⏎with \\.escapes\\.",
             "2024-03-05 13:07:00.000", none, "4/1", "西湖, 杭州", "", "家,food",
             "地区=浙江, 中国; 坐标=30.250000, 120.150000; 天气=Rain · 12.5°C; 星标=是", QLatin1String(kMd5) + ".jpeg",
             "照片 P2：导出里没有它的文件; 视频 aaaa.mov：不支持的媒体; 音频 bbbb.m4a：不支持的媒体; "
             "userActivity：不认识的字段，没有带过来"}),
        row({"Journal.json 第 2 篇", "Same minute, another entry",
             "Same minute, another entry⏎⏎![](assets:///image/" + QLatin1String(kMd5) + ".jpeg)",
             "2024-03-05 13:07:00.000", none, noWeather, "", "", "", "天气=Partly Cloudy · 12°C",
             QLatin1String(kMd5) + ".jpeg", ""}),
        row({"Journal.json 第 5 篇", "Snow day", "Snow day", "2024-03-08 02:00:00.500", none, "5/0", "", "", "",
             "天气=Heavy Snow", "", ""}),
    };
    // E3 and E4 are skipped and named by their positions in the file.
    const QStringList dayOneSkipped{QStringLiteral("Journal.json 第 3 篇：没有文字"),
                                    QStringLiteral("Journal.json 第 4 篇：没有日期")};
    // The same files are read as a zip and as a folder, so both layouts must give identical rows.
    QTest::newRow("Day One: zip") << Format::DayOneZip << journal << dayOneExpected << dayOneSkipped;
    QTest::newRow("Day One: unpacked folder") << Format::DayOneFolder << journal << dayOneExpected << dayOneSkipped;
    // With two journals, each file's name without .json becomes the category of its entries; a
    // lone journal, as in the rows above, sets none. The escaped surrogate pair reads as one
    // emoji, and text with no heading serves as its own title.
    QTest::newRow("Day One: two journals become categories")
        << Format::DayOneZip
        << Files{{QStringLiteral("Journal.json"),
                  dayOneJournal(R"({"uuid": "J1", "creationDate": "2024-01-01T00:00:00Z", "text": "home"})")},
                 {QStringLiteral("旅行.json"),
                  dayOneJournal(
                      R"({"uuid": "T1", "creationDate": "2024-01-02T00:00:00Z", "text": "\uD83C\uDF0F trip"})")}}
        << QStringList{row({"Journal.json 第 1 篇", "home", "home", "2024-01-01 00:00:00.000", none, noWeather, "",
                            "Journal", "", "", "", ""}),
                       row({"旅行.json 第 1 篇", "🌏 trip", "🌏 trip", "2024-01-02 00:00:00.000", none, noWeather, "",
                            "旅行", "", "", "", ""})}
        << QStringList();
    // The journal and its photo are found one folder down, under Export/, yet the entry's name
    // drops that folder.
    QTest::newRow("Day One: one journal in a folder of the zip")
        << Format::DayOneZip
        << Files{{QStringLiteral("Export/Journal.json"), dayOneJournal(photoEntry(kMd5))},
                 {QStringLiteral("Export/") + QString::fromLatin1(photo), QByteArray("jpeg")}}
        << QStringList{row({"Journal.json 第 1 篇", "", "![](assets:///image/" + QLatin1String(kMd5) + ".jpeg)",
                            "2024-03-05 13:07:00.000", none, noWeather, "", "", "", "", QLatin1String(kMd5) + ".jpeg",
                            ""})}
        << QStringList();

    // ---- RedNotebook, as Python's YAML writer lays a month out (short mappings in flow style)
    const QByteArray march =
        "3:\n"
        "  Ideas: {Build a boat: null}\n"
        "  Tags: {work: null, 家: null}\n"
        "  text: '=Monday=\n"
        "\n"
        "    First paragraph with **bold** and a line the writer folds at eighty\n"
        "    columns, it''s long.\n"
        "\n"
        "\n"
        "    ==Later==\n"
        "\n"
        "    Second paragraph: a colon.'\n"
        "5: {text: ''}\n"
        "12:\n"
        "  Mood: {happy: null}\n"
        "  Weather: {小雨: null}\n"
        "  text: \"Caf\\xE9 \\U0001F600\\tand \\\"quotes\\\"\"\n"
        "20:\n"
        "  Cinema: {? 'A film whose name is so long that the writer had to put it after a question\n"
        "      mark': null}\n"
        "  Mood: {brooding: null}\n";
    // Day 3's single-quoted text folds its line break after "eighty" into a space and reads '' as
    // one quote; =Monday= and ==Later== become # and ## headings, the first also the title. Day
    // 12's double-quoted escapes decode. Day 5, with empty text, is skipped by day number. Day 20,
    // with no text, is kept for its categories: Mood happy sets the mood, while brooding stays an
    // extra. Entries are named by the line their day starts on, which is 14 for day 12, and are
    // set at noon.
    QTest::newRow("RedNotebook: a month")
        << Format::RedNotebook << Files{{QStringLiteral("2024-03.txt"), march}}
        << QStringList{row({"2024-03.txt 第 1 行", "Monday",
                            "# Monday⏎First paragraph with **bold** and a line the writer folds at eighty columns, "
                            "it's "
                            "long.⏎⏎## Later⏎Second paragraph: a colon.",
                            "2024-03-03 12:00:00.000", none, noWeather, "", "", "work,家", "Ideas=Build a boat", "",
                            ""}),
                       row({"2024-03.txt 第 14 行", "Café 😀\tand \"quotes\"", "Café 😀\tand \"quotes\"",
                            "2024-03-12 12:00:00.000", "MOOD_HAPPY/MID", "4/0", "", "", "", "", "", ""}),
                       row({"2024-03.txt 第 18 行", "", "", "2024-03-20 12:00:00.000", none, noWeather, "", "", "",
                            "Cinema=A film whose name is so long that the writer had to put it after a question mark; "
                            "Mood=brooding",
                            "", ""})}
        << QStringList{QStringLiteral("2024-03.txt 第 5 天：没有文字")};
    // |- drops the final newline and keeps "indented"'s extra indent. > folds lines into a space,
    // keeps the blank-line break and clips to one final newline. An empty month {} gives nothing
    // and no message. Files not named YYYY-MM.txt, month 13 included, are skipped with a message.
    QTest::newRow("RedNotebook: block style, several months, odd files")
        << Format::RedNotebook
        << Files{{QStringLiteral("2023-12.txt"),
                  "31:\n  text: |-\n    last day\n      indented\n  Tags:\n    year end: null\n"},
                 {QStringLiteral("2024-01.txt"), "1:\n  text: >\n    folded\n    text\n\n    kept\n"},
                 {QStringLiteral("2024-02.txt"), "{}\n"},
                 {QStringLiteral("notes.txt"), "not a month"},
                 {QStringLiteral("2024-13.txt"), "1: {text: x}\n"}}
        << QStringList{row({"2023-12.txt 第 1 行", "last day", "last day⏎  indented", "2023-12-31 12:00:00.000", none,
                            noWeather, "", "", "year end", "", "", ""}),
                       row({"2024-01.txt 第 1 行", "folded text", "folded text⏎kept⏎", "2024-01-01 12:00:00.000", none,
                            noWeather, "", "", "", "", "", ""})}
        << QStringList{QStringLiteral("2024-13.txt：不是月份文件（YYYY-MM.txt），没有读"),
                       QStringLiteral("notes.txt：不是月份文件（YYYY-MM.txt），没有读")};
    // The same day written twice gives two entries, each named by its own line, and reads()
    // requires their keys to differ. A bad byte inside quotes becomes U+FFFD.
    QTest::newRow("RedNotebook: the same day twice, bytes that are no UTF-8")
        << Format::RedNotebook
        << Files{{QStringLiteral("2024-03.txt"), "7: {text: 'morning \xFF'}\n7: {text: evening}\n"}}
        << QStringList{row({"2024-03.txt 第 1 行", "morning \uFFFD", "morning \uFFFD", "2024-03-07 12:00:00.000", none,
                            noWeather, "", "", "", "", "", ""}),
                       row({"2024-03.txt 第 2 行", "evening", "evening", "2024-03-07 12:00:00.000", none, noWeather, "",
                            "", "", "", "", ""})}
        << QStringList();
}

void TestImportReaders::reads()
{
    QFETCH(Format, format);
    QFETCH(Files, files);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, skipped);
    // Day One records instants (the Z suffix), so it is compared in UTC. jrnl and RedNotebook give
    // wall-clock times, which are compared in the run's zone.
    const bool utc = format == Format::DayOneFolder || format == Format::DayOneZip;

    QTemporaryDir dir;
    const QString path = writeSource(dir, format, files);
    const ImportSource source = readSource(format, path);
    QStringList got;
    for (const ImportEntry &e : source.entries)
        got << summary(e, utc);
    // Both lists are compared whole and in order, so a reordered or extra entry or message fails
    // the row.
    QCOMPARE(got, expected);
    QCOMPARE(source.skipped, skipped);

    // Every picture names a file that holds the photo's bytes.
    for (const ImportEntry &e : source.entries) {
        for (const ImportPicture &p : e.pictures) {
            // Each picture's path must open and hold exactly the bytes the test wrote.
            QFile f(p.path);
            QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(p.path));
            // The written file is found by suffix: picture name <md5>.jpeg matches
            // photos/<md5>.jpeg, and in the nested row it matches Export/photos/<md5>.jpeg.
            const auto it = std::find_if(files.cbegin(), files.cend(),
                                         [&p](const auto &file) { return file.first.endsWith(p.name); });
            QVERIFY(it != files.cend());
            QCOMPARE(f.readAll(), it->second);
        }
    }

    // Keys: one per entry, all different, and the same again when the source is read again.
    const QList<QByteArray> keys = keysOf(source);
    // The set is as large as the list only if no key repeats.
    QCOMPARE(QSet<QByteArray>(keys.cbegin(), keys.cend()).size(), keys.size());
    // Each reader is expected to stamp its own prefix on every key.
    const QByteArray prefix = format == Format::Jrnl          ? "jrnl:"
                              : format == Format::RedNotebook ? "rednotebook:"
                                                              : "dayone:";
    for (const QByteArray &key : keys)
        QVERIFY2(key.startsWith(prefix), key.constData());
    // A second read of the same files must give the same keys in the same order.
    QCOMPARE(keysOf(readSource(format, path)), keys);
}

void TestImportReaders::sourceKeys_followTheEntry_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<Files>("before");
    QTest::addColumn<Files>("after");
    // sameKey[i] says whether entry i should keep its key between the "before" files and the
    // "after" files.
    QTest::addColumn<QList<bool>>("sameKey");

    const QString month = QStringLiteral("2024-03.txt");
    // The single-quoted 'one\n\n    two' folds to one\ntwo, the same string as the double-quoted
    // "one\ntwo". The comment line and the new layout change nothing, so the keys follow what is
    // read, not how it is laid out.
    QTest::newRow("RedNotebook: flow style written again in block style")
        << Format::RedNotebook << Files{{month, "1: {Tags: {a: null}, text: 'one\n\n    two'}\n2: {text: x}\n"}}
        << Files{{month, "# rewritten\n1:\n  Tags:\n    a: null\n  text: \"one\\ntwo\"\n2:\n  text: x\n"}}
        << QList<bool>{true, true};
    // The comma ends day 1's text at "one" and adds a key "more" with a null value. Day 1
    // therefore reads differently and gets a new key, while day 2 keeps its key.
    QTest::newRow("RedNotebook: one day edited")
        << Format::RedNotebook << Files{{month, "1: {text: one}\n2: {text: two}\n"}}
        << Files{{month, "1: {text: one, more}\n2: {text: two}\n"}} << QList<bool>{false, true};
    // The text is identical but the day differs, and the key is expected to differ too.
    QTest::newRow("RedNotebook: the same text on another day")
        << Format::RedNotebook << Files{{month, "1: {text: same}\n"}} << Files{{month, "2: {text: same}\n"}}
        << QList<bool>{false};
    const QString jrnl = QStringLiteral("journal.json");
    // Compact versus indented JSON, plus an added empty tags map, must not change the key.
    QTest::newRow("jrnl: compact written again indented")
        << Format::Jrnl << Files{{jrnl, R"({"entries":[{"title":"A","body":"b","date":"2024-03-05","time":"09:00"}]})"}}
        << Files{{jrnl, "{\n  \"tags\": {},\n  \"entries\": [\n    {\n      \"title\": \"A\",\n      \"body\": \"b\",\n"
                        "      \"date\": \"2024-03-05\",\n      \"time\": \"09:00\"\n    }\n  ]\n}\n"}}
        << QList<bool>{true};
    // With a uuid, the key follows the uuid through an edit. Without one, edited content gives a
    // new key.
    QTest::newRow("jrnl: an entry with a uuid edited")
        << Format::Jrnl
        << Files{{jrnl, R"({"entries":[{"title":"A","body":"b","date":"2024-03-05","time":"09:00","uuid":"U1"},
                                      {"title":"C","body":"d","date":"2024-03-05","time":"09:00"}]})"}}
        << Files{{jrnl, R"({"entries":[{"title":"A","body":"b, edited","date":"2024-03-05","time":"09:00","uuid":"U1"},
                                      {"title":"C","body":"d, edited","date":"2024-03-05","time":"09:00"}]})"}}
        << QList<bool>{true, false};
    const QString journal = QStringLiteral("Journal.json");
    // Day One keys follow the entry's uuid, so an edit to the text keeps the key.
    QTest::newRow("Day One: an entry edited keeps its uuid")
        << Format::DayOneZip
        << Files{{journal, dayOneJournal(R"({"uuid": "U1", "creationDate": "2024-03-05T13:07:00Z", "text": "a"})")}}
        << Files{{journal,
                  dayOneJournal(R"({"uuid": "U1", "creationDate": "2024-03-05T13:07:00Z", "text": "a, edited"})")}}
        << QList<bool>{true};
}

void TestImportReaders::sourceKeys_followTheEntry()
{
    QFETCH(Format, format);
    QFETCH(Files, before);
    QFETCH(Files, after);
    QFETCH(QList<bool>, sameKey);

    QTemporaryDir first;
    QTemporaryDir second;
    // Before and after are written to two separate temporary folders. A kept key therefore also
    // shows that the key does not depend on where the source lies.
    const QList<QByteArray> a = keysOf(readSource(format, writeSource(first, format, before)));
    const QList<QByteArray> b = keysOf(readSource(format, writeSource(second, format, after)));
    QCOMPARE(a.size(), sameKey.size());
    QCOMPARE(b.size(), sameKey.size());
    // Keys are compared position by position, and a failure names the entry counting from 1.
    for (qsizetype i = 0; i < sameKey.size(); ++i)
        QVERIFY2((a[i] == b[i]) == sameKey[i], qPrintable(QStringLiteral("entry %1").arg(i + 1)));
}

void TestImportReaders::dayOne_timeZones_data()
{
    QTest::addColumn<QString>("creationDate");
    QTest::addColumn<QString>("timeZone");
    QTest::addColumn<qint64>("time");
    // The expected 时区 extra is compared whole, so its wording and the local time it shows must
    // match exactly.
    QTest::addColumn<QString>("zoneNote"); // the "时区" extra; empty: none

    const qint64 march5 = 1709644020000; // 2024-03-05T13:07:00Z
    // The Shanghai row expects a note only when the run itself is not in Shanghai.
    const bool inShanghai = hereZone() == "Asia/Shanghai";
    // Tokyo is UTC+9, so 13:07Z shows a local time of 22:07. The instant is unchanged, and the
    // zone appears only as a note.
    QTest::newRow("Tokyo") << "2024-03-05T13:07:00Z"
                           << "Asia/Tokyo" << march5 << QStringLiteral("Asia/Tokyo，当地时间 2024-03-05 22:07");
    // An entry written in the run's own zone gets no note.
    QTest::newRow("where the diary runs")
        << "2024-03-05T13:07:00Z" << QString::fromLatin1(hereZone()) << march5 << QString();
    QTest::newRow("Shanghai") << "2024-03-05T13:07:00Z"
                              << "Asia/Shanghai" << march5
                              << (inShanghai ? QString() : QStringLiteral("Asia/Shanghai，当地时间 2024-03-05 21:07"));
    // With no offset, the time is read as a wall clock in the entry's zone: 22:07 in Tokyo is
    // 13:07Z.
    QTest::newRow("no offset: the entry's own zone")
        << "2024-03-05T22:07:00"
        << "Asia/Tokyo" << march5 << QStringLiteral("Asia/Tokyo，当地时间 2024-03-05 22:07");
    // With neither an offset nor a zone, the time is read as UTC.
    QTest::newRow("no offset and no zone: UTC") << "2024-03-05T13:07:00" << QString() << march5 << QString();
    // The entry's own +08:00 offset decides the instant (21:07+08:00 is 13:07Z). Kolkata, at
    // +5:30, appears only in the note, as 18:37.
    QTest::newRow("an offset of its own")
        << "2024-03-05T21:07:00+08:00"
        << "Asia/Kolkata" << march5 << QStringLiteral("Asia/Kolkata，当地时间 2024-03-05 18:37");
    // A fraction of .250 adds 250 ms to the instant.
    QTest::newRow("milliseconds") << "2024-03-05T13:07:00.250Z" << QString() << march5 + 250 << QString();
    // In July New York is at UTC−4, so 12:00Z (1719835200000) is 08:00 local.
    QTest::newRow("summer time in New York")
        << "2024-07-01T12:00:00Z"
        << "America/New_York" << qint64(1719835200000) << QStringLiteral("America/New_York，当地时间 2024-07-01 08:00");
    // The instant still comes from the Z suffix. For an unknown zone the note holds only the zone
    // name, with no local time.
    QTest::newRow("a zone no one knows") << "2024-03-05T13:07:00Z"
                                         << "Mars/Olympus_Mons" << march5 << QStringLiteral("Mars/Olympus_Mons");
}

void TestImportReaders::dayOne_timeZones()
{
    QFETCH(QString, creationDate);
    QFETCH(QString, timeZone);
    QFETCH(qint64, time);
    QFETCH(QString, zoneNote);

    // The entry is built as a JSON value so that its strings are escaped when dumped. timeZone is
    // left out entirely when the row's zone is empty.
    Json entry = {{"uuid", "Z"}, {"creationDate", toStd(creationDate)}, {"text", "t"}};
    if (!timeZone.isEmpty())
        entry["timeZone"] = toStd(timeZone);
    QTemporaryDir dir;
    const QString path =
        writeSource(dir, Format::DayOneFolder, {{QStringLiteral("Journal.json"), dayOneJournal(entry.dump().c_str())}});
    const ImportSource source = ImportReaders::readDayOne(path);
    QCOMPARE(source.entries.size(), 1);
    const ImportEntry &e = source.entries.first();
    QCOMPARE(e.note.time, time);
    QString said;
    // The value of the 时区 extra is taken; if there is none, said stays empty, matching a row with
    // no note.
    for (const auto &[label, value] : e.extras) {
        if (label == QStringLiteral("时区"))
            said = value;
    }
    QCOMPARE(said, zoneNote);
}

void TestImportReaders::dayOne_largePhoto_isCopiedWhole_data()
{
    QTest::addColumn<Format>("format");
    QTest::newRow("zip") << Format::DayOneZip;
    QTest::newRow("folder") << Format::DayOneFolder;
}

void TestImportReaders::dayOne_largePhoto_isCopiedWhole()
{
    QFETCH(Format, format);

    // 6 << 20 bytes is 6 MiB, filled as size / 4 = 1572864 random 32-bit words. The fixed seed 27
    // gives the same bytes on every run, and random data hardly compresses, so the zip entry stays
    // near full size.
    QByteArray photo(6 << 20, Qt::Uninitialized);
    QRandomGenerator(27).fillRange(reinterpret_cast<quint32 *>(photo.data()), photo.size() / 4);
    QTemporaryDir dir;
    const QString path =
        writeSource(dir, format,
                    {{QStringLiteral("Journal.json"), dayOneJournal(photoEntry(kMd5))},
                     {QStringLiteral("photos/") + QLatin1String(kMd5) + QStringLiteral(".jpeg"), photo}});
    // Only the hash is kept and the buffer is released, so the comparison below reads the copy as
    // a stream rather than against a second copy in memory.
    const QByteArray hash = QCryptographicHash::hash(photo, QCryptographicHash::Sha256);
    photo.clear();

    // Set only for the zip, so that after the block ends the test can check the work folder is
    // gone.
    QString unpackedIn;
    {
        // Scoped so that the ImportSource is destroyed when the block ends, together with any work
        // folder it owns.
        const ImportSource source = ImportReaders::readDayOne(path);
        QCOMPARE(source.entries.size(), 1);
        QCOMPARE(source.entries.first().pictures.size(), 1);
        const QString copy = source.entries.first().pictures.first().path;
        QFile f(copy);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCryptographicHash read(QCryptographicHash::Sha256);
        QVERIFY(read.addData(&f));
        QCOMPARE(read.result(), hash);
        if (format == Format::DayOneZip) {
            // Unpacked into a work folder of the diary, for this user only, which goes with the source.
            QVERIFY(source.workDir);
            // The copy must lie inside the source's work folder, and that folder inside the data
            // folder's tmp.
            unpackedIn = source.workDir->path();
            QVERIFY(copy.startsWith(unpackedIn + QLatin1Char('/')));
            QVERIFY(unpackedIn.startsWith(m_data.filePath(QStringLiteral("tmp"))));
            // The unpacked copy must have no read permission for the group or for others.
            QCOMPARE(f.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
        } else {
            // Read where it lies.
            QVERIFY(!source.workDir);
            // The picture path points into the source folder itself, with no copy made.
            QVERIFY(copy.startsWith(path + QLatin1Char('/')));
        }
    }
    if (!unpackedIn.isEmpty())
        QVERIFY(!QFileInfo::exists(unpackedIn));
}

void TestImportReaders::damaged_namesFileAndPlace_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<Files>("files");
    // said must appear in the message. Messages name the file, then the line or entry number.
    QTest::addColumn<QString>("said");

    const QString jrnl = QStringLiteral("journal.json");
    QTest::newRow("jrnl: broken JSON") << Format::Jrnl
                                       << Files{{jrnl, "{\n  \"entries\": [\n    {\"date\": \"2024-03-05\",, }\n]}"}}
                                       << QStringLiteral("journal.json 第 3 行：不是完整的 JSON");
    // 2024-02-30 is no real day. The error names entry 2, even though entry 1 is fine.
    QTest::newRow("jrnl: no such day") << Format::Jrnl
                                       << Files{{jrnl, R"({"entries": [{"title": "a", "date": "2024-01-01"},
                                                                       {"title": "b", "date": "2024-02-30"}]})"}}
                                       << QStringLiteral("journal.json 第 2 篇：日期 \"2024-02-30\" 不是 YYYY-MM-DD");
    QTest::newRow("jrnl: tags that are no list")
        << Format::Jrnl << Files{{jrnl, R"({"entries": [{"title": "a", "date": "2024-01-01", "tags": "@x"}]})"}}
        << QStringLiteral("journal.json 第 1 篇：tags 应是列表");
    QTest::newRow("jrnl: not a journal") << Format::Jrnl << Files{{jrnl, "[1, 2]"}}
                                         << QStringLiteral("journal.json：不是 jrnl 导出的 JSON");

    const QString journal = QStringLiteral("Journal.json");
    QTest::newRow("Day One: broken JSON in the zip")
        << Format::DayOneZip << Files{{journal, "{\"entries\": [\n{\"uuid\": \"a\"\n"}}
        << QStringLiteral("export.zip 里的 Journal.json 第 3 行：不是完整的 JSON");
    // The first entry is valid, and only the second, with "yesterday", is rejected by its entry
    // number.
    QTest::newRow("Day One: a date that is no date")
        << Format::DayOneZip
        << Files{{journal, dayOneJournal(R"({"uuid": "a", "creationDate": "2024-03-05T13:07:00Z", "text": "x"},
                                         {"uuid": "b", "creationDate": "yesterday", "text": "y"})")}}
        << QStringLiteral("Journal.json 第 2 篇：creationDate \"yesterday\" 不是 ISO 8601 的时间");
    QTest::newRow("Day One: no journal") << Format::DayOneZip << Files{{QStringLiteral("readme.txt"), "hi"}}
                                         << QStringLiteral("export.zip 里没有 Day One 的日记文件");
    // A folder message names the folder, "source", and then the file. Here the object has metadata
    // but no entries.
    QTest::newRow("Day One: a journal without entries")
        << Format::DayOneFolder << Files{{journal, "{\"metadata\": {}}"}}
        << QStringLiteral("source 里的 Journal.json：不是 Day One 的日记");
    // An empty Files list marks this row. damaged_namesFileAndPlace builds the cut zip itself.
    QTest::newRow("Day One: a zip cut short")
        << Format::DayOneZip << Files() << QStringLiteral("export.zip：不是完整的 zip 文件");

    const QString month = QStringLiteral("2024-03.txt");
    QTest::newRow("RedNotebook: a quote that never ends")
        << Format::RedNotebook << Files{{month, "1: {text: ok}\n2:\n  text: 'open\n\n    still open\n"}}
        << QStringLiteral("2024-03.txt 第 3 行：引号没有结束");
    QTest::newRow("RedNotebook: indentation that does not line up")
        << Format::RedNotebook << Files{{month, "1:\n  text: a\n  Tags: {x: null}\n Mood: {y: null}\n"}}
        << QStringLiteral("2024-03.txt 第 4 行：这里的缩进不对");
    QTest::newRow("RedNotebook: a tab in the indentation") << Format::RedNotebook << Files{{month, "1:\n\ttext: a\n"}}
                                                           << QStringLiteral("2024-03.txt 第 2 行：缩进里有制表符");
    QTest::newRow("RedNotebook: a brace that never closes")
        << Format::RedNotebook << Files{{month, "1: {text: a,\n  Tags: {x: null}\n2: {text: b}\n"}}
        << QStringLiteral("2024-03.txt 第 3 行：这里应是“,”或“}”");
    QTest::newRow("RedNotebook: an alias") << Format::RedNotebook << Files{{month, "1: &day {text: a}\n2: *day\n"}}
                                           << QStringLiteral("2024-03.txt 第 1 行：不支持锚点和别名");
    QTest::newRow("RedNotebook: a bad escape") << Format::RedNotebook << Files{{month, "1:\n  text: \"a \\q\"\n"}}
                                               << QStringLiteral("2024-03.txt 第 2 行：无法识别的转义 \\q");
    // 2024 is a leap year, so day 29 is accepted and the error points at day 30's line.
    QTest::newRow("RedNotebook: the 30th of February")
        << Format::RedNotebook << Files{{QStringLiteral("2024-02.txt"), "29: {text: leap}\n30: {text: no}\n"}}
        << QStringLiteral("2024-02.txt 第 2 行：“30”不是这个月里的一天");
    QTest::newRow("RedNotebook: a day that is a list")
        << Format::RedNotebook << Files{{month, "1: [a, b]\n"}}
        << QStringLiteral("2024-03.txt 第 1 行：一天的内容应是“text: …”和分类");
    // The message begins with the folder's name, so only its tail is matched.
    QTest::newRow("RedNotebook: no month files") << Format::RedNotebook << Files{{QStringLiteral("notes.txt"), "x"}}
                                                 << QStringLiteral("里没有 RedNotebook 的月份文件");
}

void TestImportReaders::damaged_namesFileAndPlace()
{
    QFETCH(Format, format);
    QFETCH(Files, files);
    QFETCH(QString, said);

    QTemporaryDir dir;
    QString path;
    // The cut-zip row has no files of its own: a full zip is written and then cut.
    if (files.isEmpty()) {
        // A zip whose end, with its central directory, never arrived.
        path = writeZip(dir.filePath(QStringLiteral("export.zip")),
                        {{QStringLiteral("Journal.json"), dayOneJournal(photoEntry(kMd5))}});
        QFile f(path);
        // Halving the file cuts off its end, where a zip keeps its central directory.
        QVERIFY(f.resize(f.size() / 2));
    } else {
        path = writeSource(dir, format, files);
    }
    // Only ExchangeFormatError is caught. A normal return fails the row, and any other exception
    // escapes.
    try {
        readSource(format, path);
        QFAIL("the damaged source was read");
    } catch (const ExchangeFormatError &e) {
        QVERIFY2(e.message().contains(said), qPrintable(e.message()));
    }
}

namespace {

QString dump(const YamlNode &node)
{
    // Null prints as ~ and scalars in quotes. Map entries print as key@line: value in their
    // original order, so repeated keys show twice, and lists print in brackets.
    switch (node.kind) {
    case YamlNode::Kind::Null:
        return QStringLiteral("~");
    case YamlNode::Kind::Scalar:
        return QLatin1Char('"') + node.text + QLatin1Char('"');
    case YamlNode::Kind::Map: {
        QStringList parts;
        for (const YamlEntry &e : node.entries)
            parts << QStringLiteral("%1@%2: %3").arg(e.key).arg(e.line).arg(dump(e.value));
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    case YamlNode::Kind::List: {
        QStringList parts;
        for (const YamlNode &item : node.items)
            parts << dump(item);
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    }
    // Reached only by a kind outside the enum; it gives an empty string.
    return {};
}

} // namespace

void TestImportReaders::yaml_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("read"); // keys carry their line after "@"

    // Empty input parses to a null node.
    QTest::newRow("empty") << ""
                           << "~";
    QTest::newRow("markers, comments, a tag, CRLF")
        << "%YAML 1.1\r\n---\r\n# note\r\na: !!python/unicode 'x' # after\r\nb: plain text # after\r\n...\r\n"
        << R"({a@4: "x", b@5: "plain text"})";
    QTest::newRow("flow mapping over lines with null values")
        << "1: {text: hello, Tags: {a: null, b: ~,\n    c}, empty: {}, list: [x, 'y', [z]]}"
        << R"({1@1: {text@1: "hello", Tags@1: {a@1: ~, b@1: ~, c@2: ~}, empty@2: {}, list@2: ["x", "y", ["z"]]}})";
    QTest::newRow("plain scalar over lines") << "t: one\n  two\n\n\n  three: still text # comment\nu: x"
                                             << "{t@1: \"one two\n\nthree: still text\", u@6: \"x\"}";
    QTest::newRow("plain scalar over lines in a flow mapping") << "1: {text: a long\n    line, b: c}"
                                                               << R"({1@1: {text@1: "a long line", b@2: "c"}})";
    // Inside single quotes, spaces around a line break vanish and '' reads as one quote. One blank
    // line gives one newline, and two give two.
    QTest::newRow("single quotes folded") << "t: 'a  \n   b\n\n   c '' d\n\n\n   e'"
                                          << "{t@1: \"a b\nc ' d\n\ne\"}";
    QTest::newRow("double quotes: escapes and an escaped line break")
        << "t: \"tab\\tbell\\a \\xE9\\u00e9\\U0001F600 \\\"q\\\" \\\\ \\/ \\N\\_\\L\\P\\e\\0\n  folded\\\n  \\ joined\""
        << QStringLiteral("{t@1: \"tab\tbell\a éé😀 \"q\" \\ / \u0085\u00A0\u2028\u2029\x1b") + QChar(0) +
               QStringLiteral(" folded joined\"}");
    QTest::newRow("double quotes: white space before a break goes, escaped white space stays")
        << "t: \"a \t\n  b\\t \n  c\\ \n  d \""
        << "{t@1: \"a b\t c  d \"}";
    QTest::newRow("literal block, clipped") << "t: |\n  a\n   b\n\n  c\n\n\nu: 1"
                                            << "{t@1: \"a\n b\n\nc\n\", u@8: \"1\"}";
    // The indent is fixed at 2, so the four-space "a" keeps two spaces. The + keeps every trailing
    // newline.
    QTest::newRow("literal block, kept, explicit indentation") << "t: |2+\n    a\n  b\n\n\nu: 1"
                                                               << "{t@1: \"  a\nb\n\n\n\", u@6: \"1\"}";
    // Lines fold into spaces and a blank line gives a newline. The more-indented line keeps its
    // breaks and indent, and - drops the final newline.
    QTest::newRow("folded block, stripped") << "t: >-\n  a\n  b\n\n  c\n    more\n  d\n"
                                            << "{t@1: \"a b\nc\n  more\nd\"}";
    // A block indicator followed directly by a less-indented key gives an empty string.
    QTest::newRow("empty block scalar") << "t: |\nu: x"
                                        << R"({t@1: "", u@2: "x"})";
    QTest::newRow("nested block mappings, quoted keys")
        << "3:\n  \"Ideas: big\":\n    'it''s': null\n  text: x\n4:\n\n  text: y\n"
        << R"({3@1: {Ideas: big@2: {it's@3: ~}, text@4: "x"}, 4@5: {text@7: "y"}})";
    // An explicit ? key may span lines and folds into one, and a ? key with no : value maps to
    // null.
    QTest::newRow("explicit keys") << "? a long\n  key\n: value\n? lonely\nz: 1"
                                   << R"({a long key@1: "value", lonely@4: ~, z@5: "1"})";
    // Both entries of a repeated key are kept, which is what lets a RedNotebook day written twice
    // become two entries.
    QTest::newRow("a repeated key stays twice") << "7: a\n7: b"
                                                << R"({7@1: "a", 7@2: "b"})";
    // A value may start on the next, deeper line, and keeps the line number of its key.
    QTest::newRow("a value on the next line") << "a:\n    'quoted'\nb:\n  plain"
                                              << R"({a@1: "quoted", b@3: "plain"})";
}

void TestImportReaders::yaml()
{
    QFETCH(QString, text);
    QFETCH(QString, read);
    // "t.txt" is the file name that parse errors would carry.
    QCOMPARE(dump(SimpleYaml::parse(text, QStringLiteral("t.txt"))), read);
}

// The keys of imported entries hash a JSON form of the entry; written by hand for speed, it must stay
// byte for byte what the JSON library writes, or a source imported before would come in again.
void TestImportReaders::jsonString_isTheJsonLibrarys_data()
{
    QTest::addColumn<QString>("text");
    // Every code point from U+0000 to U+001F, plus DEL (0x7F) added below, so each escape path is
    // compared.
    QString controls;
    for (char16_t c = 0; c < 0x20; ++c)
        controls += QChar(c);
    QTest::newRow("empty") << QString();
    QTest::newRow("every control character") << controls + QChar(0x7F);
    QTest::newRow("quotes, backslash, slash") << QStringLiteral("say \"hi\" \\ / \\\\");
    QTest::newRow("CJK and emoji") << QStringLiteral("今天的天气 😀 café");
    // An unpaired high surrogate between two letters.
    QTest::newRow("a lone surrogate") << QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b");
    QTest::newRow("escapes at both ends") << QStringLiteral("\n middle \t");
}

void TestImportReaders::jsonString_isTheJsonLibrarys()
{
    QFETCH(QString, text);
    // Starting with "x" checks that appendString appends to what is already there. The expected
    // value is the library's complete quoted string after that same "x".
    QByteArray ours = "x";
    JsonWrite::appendString(ours, text);
    QCOMPARE(ours, QByteArray("x") + QByteArray::fromStdString(Json(toStd(text)).dump()));
}

QTEST_GUILESS_MAIN(TestImportReaders)
#include "tst_importreaders.moc"
