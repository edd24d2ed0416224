// The backup file format without a database: reading the table dump, writing it, and the
// archive's entry checks.
#include "backup/AppArchive.h"
#include "backup/BackupError.h"
#include "backup/DataDump.h"

#include <QBuffer>
#include <QtTest>

namespace {

// Returns a note row with every key and a valid value. `overrides` must begin with a comma and is
// spliced in before the closing brace, so it can add keys; to change a value, use replace() on the
// result.
QByteArray noteRow(const QByteArray &overrides = {})
{
    QByteArray row = R"({"id":1,"title":"t","content":"c","categoryId":-1,"weather":1,"weatherLevel":2,)"
                     R"("location":"l","isRemove":0,"time":5,"mood":"MOOD_SAD","moodLevel":"HIGH","contentType":2)";
    return row + overrides + "}";
}

// Returns a category row built the same way, with every key present and valid.
QByteArray categoryRow(const QByteArray &overrides = {})
{
    QByteArray row = R"({"id":7,"categoryName":"n","categoryCover":"cov","categoryDesc":"d","noteCount":0,)"
                     R"("bgColor":16777215,"isDefault":1,"isLock":0,"time":9,"parentCategoryId":-1)";
    return row + overrides + "}";
}

// Wraps a tables array in a top-level object that also carries version 2 and a platform.
QByteArray dump(const QByteArray &tables)
{
    return R"({"version":2,"platform":"windows","tables":)" + tables + "}";
}

// Returns a table named "note" whose data array holds `rows` as given; an empty argument gives an
// empty table.
QByteArray noteTable(const QByteArray &rows)
{
    return R"({"name":"note","data":[)" + rows + "]}";
}
QByteArray categoryTable(const QByteArray &rows)
{
    return R"({"name":"category","data":[)" + rows + "]}";
}

} // namespace

class TestBackupFormat : public QObject
{
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void read_optionalKeysTakeTheirDefaults();
    void write_isCompactWithKeysInRecordOrder();
    void isSafeEntryName_data();
    void isSafeEntryName();
};

// notes / categories: the number of rows read, or -1 when the table is left unchanged.
void TestBackupFormat::read_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("notes");
    QTest::addColumn<int>("categories");

    const QByteArray both = "[" + noteTable(noteRow() + "," + noteRow()) + "," + categoryTable(categoryRow()) + "]";
    QTest::addRow("both tables") << dump(both) << true << 2 << 1;
    QTest::addRow("empty tables empty the tables")
        << dump("[" + noteTable("") + "," + categoryTable("") + "]") << true << 0 << 0;
    QTest::addRow("category-only dump") << dump("[" + categoryTable(categoryRow()) + "]") << true << -1 << 1;
    // A null data value leaves the note table unset (-1), while the empty array of the category
    // table empties it (0).
    QTest::addRow("null table data") << dump(R"([{"name":"note","data":null},)" + categoryTable("") + "]") << true << -1
                                     << 0;
    // A null element in the tables array is skipped, and reading goes on to the note table after
    // it.
    QTest::addRow("null table element skipped") << dump("[null," + noteTable(noteRow()) + "]") << true << 1 << -1;
    QTest::addRow("unknown table skipped") << dump(R"([{"name":"music","data":[1,2]})"
                                                   "," +
                                                   noteTable("") + "]")
                                           << true << 0 << -1;
    QTest::addRow("unknown keys ignored") << QByteArray(R"({"extra":{"a":[1]},"version":2,"tables":[)" +
                                                        noteTable(noteRow(R"(,"music":"x")")) + R"(],"more":true})")
                                          << true << 1 << -1;
    QTest::addRow("version 3 read the same")
        << QByteArray(R"({"version":3,"tables":[)" + noteTable(noteRow()) + "]}") << true << 1 << -1;
    // Sets isRemove to the 32-bit maximum, time to the 64-bit minimum and id to the 64-bit
    // maximum; all three must be accepted as they are.
    QByteArray edges = noteRow();
    edges.replace(R"("isRemove":0,)", R"("isRemove":2147483647,)");
    edges.replace(R"("time":5,)", R"("time":-9223372036854775808,)");
    edges.replace(R"("id":1,)", R"("id":9223372036854775807,)");
    QTest::addRow("integers at the edges of their range") << dump("[" + noteTable(edges) + "]") << true << 1 << -1;
    // Neither version nor platform is required. With an empty tables array, both tables stay
    // unset.
    QTest::addRow("no platform") << QByteArray(R"({"tables":[]})") << true << -1 << -1;
    // Rows are read as they are parsed; a table that names itself after its rows is read as well.
    QTest::addRow("data before name") << dump("[" + QByteArray(R"({"data":[)") + noteRow() + "," + noteRow() +
                                              R"(],"name":"note"})" + "]")
                                      << true << 2 << -1;
    // The extra "name" and "data" keys sit inside a row, so they neither rename the table nor add
    // rows: one note row is read.
    QTest::addRow("rows holding the key names of a table")
        << dump("[" + noteTable(noteRow(R"(,"name":"category","data":[{"tables":1}])")) + "]") << true << 1 << -1;
    // Three note rows spread over two tables give 1, not 3: the second table replaces the first
    // instead of adding to it.
    QTest::addRow("later table of the same name wins")
        << dump("[" + noteTable(noteRow() + "," + noteRow()) + "," + noteTable(noteRow()) + "]") << true << 1 << -1;
    // The data holds neither note nor category rows, yet nothing fails, because the table turns
    // out to be one that is not read.
    QTest::addRow("unknown table before its name, not looked at")
        << dump(R"([{"data":[1,{"x":[]}],"name":"music"}])") << true << -1 << -1;

    // Every case added through this lambda must throw a BadDump error; the counts it passes are
    // never compared.
    auto bad = [](const char *name, const QByteArray &json) { QTest::addRow("%s", name) << json << false << 0 << 0; };
    QByteArray missingTitle = noteRow();
    missingTitle.replace(R"("title":"t",)", "");
    bad("missing required note key", dump("[" + noteTable(missingTitle) + "]"));
    QByteArray missingDesc = categoryRow();
    missingDesc.replace(R"("categoryDesc":"d",)", "");
    bad("missing required category key", dump("[" + categoryTable(missingDesc) + "]"));
    QByteArray fractionId = noteRow();
    fractionId.replace(R"("id":1,)", R"("id":1.0,)");
    // Integers must be written as plain JSON integers: a fraction, a quoted number or an exponent
    // is refused even when the value is whole.
    bad("1.0 for an integer", dump("[" + noteTable(fractionId) + "]"));
    QByteArray textId = noteRow();
    textId.replace(R"("id":1,)", R"("id":"1",)");
    bad("\"1\" for an integer", dump("[" + noteTable(textId) + "]"));
    QByteArray exponentTime = categoryRow();
    exponentTime.replace(R"("time":9,)", R"("time":9e0,)");
    bad("exponent for an integer", dump("[" + categoryTable(exponentTime) + "]"));
    // Integers beyond their field's range are refused, never narrowed (4294967297 would read as 1).
    auto badNote = [&](const char *name, const QByteArray &row) { bad(name, dump("[" + noteTable(row) + "]")); };
    auto badCategory = [&](const char *name, const QByteArray &row) {
        bad(name, dump("[" + categoryTable(row) + "]"));
    };
    QByteArray wideRemove = noteRow();
    wideRemove.replace(R"("isRemove":0,)", R"("isRemove":4294967297,)");
    badNote("isRemove above 32 bits", wideRemove);
    QByteArray lowWeather = noteRow();
    // -2147483649 is one below the 32-bit minimum and 2147483648 is one above the 32-bit maximum:
    // the nearest values that do not fit.
    lowWeather.replace(R"("weather":1,)", R"("weather":-2147483649,)");
    badNote("weather below 32 bits", lowWeather);
    QByteArray wideLevel = noteRow();
    wideLevel.replace(R"("weatherLevel":2,)", R"("weatherLevel":2147483648,)");
    badNote("optional weatherLevel above 32 bits", wideLevel);
    QByteArray wideCount = categoryRow();
    // 4294967296 is 2^32, which narrowing would turn into 0.
    wideCount.replace(R"("noteCount":0,)", R"("noteCount":4294967296,)");
    badCategory("noteCount above 32 bits", wideCount);
    QByteArray unsignedTime = noteRow();
    // 18446744073709551615 is the unsigned 64-bit maximum, which no signed 64-bit field can hold.
    unsignedTime.replace(R"("time":5,)", R"("time":18446744073709551615,)");
    badNote("time above 64 bits signed", unsignedTime);
    QByteArray unsignedId = categoryRow();
    unsignedId.replace(R"("id":7,)", R"("id":9223372036854775808,)");
    badCategory("id one above the 64-bit maximum", unsignedId);
    QByteArray nullTitle = noteRow();
    nullTitle.replace(R"("title":"t")", R"("title":null)");
    bad("null for a required text", dump("[" + noteTable(nullTitle) + "]"));
    // A bad row after valid ones still fails the whole read; here the third note row is an array.
    bad("bad note row after good ones", dump("[" + noteTable(noteRow() + "," + noteRow() + ",[]") + "]"));
    bad("bad category row after a good note table",
        dump("[" + noteTable(noteRow()) + "," + categoryTable(categoryRow() + ",3") + "]"));
    bad("data not an array", dump(R"([{"name":"note","data":{}}])"));
    bad("data not an array, before the name", dump(R"([{"data":"x","name":"category"}])"));
    bad("bad row before the name", dump(R"([{"data":[{"id":1}],"name":"note"}])"));
    // The note table inside "x" comes before "tables" and is valid, yet the non-array value of
    // tables still fails the read.
    bad("tables not an array, after good rows",
        QByteArray(R"({"version":2,"x":[)") + noteTable(noteRow()) + R"(],"tables":5})");
    bad("table element not an object", dump("[1]"));
    bad("tables missing", R"({"version":2})");
    bad("tables not an array", R"({"tables":{}})");
    bad("top level not an object", "[]");
    bad("not JSON", "{\"tables\":[");
    bad("empty file", "");
}

void TestBackupFormat::read()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, ok);
    QFETCH(int, notes);
    QFETCH(int, categories);
    // Expected failures arrive as a BackupError of kind BadDump; any other exception escapes and
    // fails the test. An unset table is compared as -1, so it is told apart from an empty one.
    try {
        const DataDump::Tables t = DataDump::read(json);
        QVERIFY2(ok, "a faulty dump was accepted");
        QCOMPARE(t.notes ? int(t.notes->size()) : -1, notes);
        QCOMPARE(t.categories ? int(t.categories->size()) : -1, categories);
    } catch (const BackupError &e) {
        QVERIFY2(!ok, qPrintable(e.message()));
        QCOMPARE(e.kind(), BackupError::Kind::BadDump);
    }
}

void TestBackupFormat::read_optionalKeysTakeTheirDefaults()
{
    // Drops weatherLevel and moodLevel from the note, leaves categoryCover out of one category and
    // sets it to null in another. The expected results are 0, "LOW" and an empty QString.
    QByteArray note = noteRow();
    note.replace(R"("weatherLevel":2,)", "");
    // The leading comma is removed along with the key, so the row stays valid JSON.
    note.replace(R"(,"moodLevel":"HIGH")", "");
    QByteArray category = categoryRow();
    category.replace(R"("categoryCover":"cov",)", "");
    QByteArray nullCover = categoryRow();
    nullCover.replace(R"("categoryCover":"cov")", R"("categoryCover":null)");
    const auto t = DataDump::read(dump("[" + noteTable(note) + "," + categoryTable(category + "," + nullCover) + "]"));
    QCOMPARE(t.notes->at(0).weatherLevel, 0);
    QCOMPARE(t.notes->at(0).moodLevel, QStringLiteral("LOW"));
    QCOMPARE(t.categories->at(0).categoryCover, QString());
    QCOMPARE(t.categories->at(1).categoryCover, QString());
}

void TestBackupFormat::write_isCompactWithKeysInRecordOrder()
{
    Note n;
    n.id = 1700000000000123;
    n.time = 253402300799999;
    // Title and content hold CJK text, an emoji, quotes, a backslash, a newline, CR LF and a tab:
    // the characters an encoder has to escape or pass through as they are.
    n.title = QStringLiteral("标题 \"q\" \\ 😀");
    n.content = QStringLiteral("a\nb\r\n\tc");
    Category c;
    c.id = 3;
    c.time = 4;

    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    DataDump::write(buf, {n, n}, {c});
    const QByteArray text = buf.data();
    // The streamed text is exactly the compact encoding of the dump object.
    QCOMPARE(text, QByteArray::fromStdString(DataDump::toJson({n, n}, {c}).dump()));
    QVERIFY(text.contains("标题"));  // UTF-8, not \u escapes
    QVERIFY(!text.contains("\": ")); // no white space between tokens

    // Key order is read back through items(), so this check holds only if Json keeps keys in
    // insertion order; an object with sorted keys would put "platform" first.
    const Json root = Json::parse(text.toStdString());
    std::vector<std::string> keys;
    for (const auto &item : root.items())
        keys.push_back(item.key());
    QCOMPARE(keys, (std::vector<std::string>{"version", "platform", "tables"}));
    QCOMPARE(root["version"].get<int>(), 2);
    // The expected platform is "linux", so this check is written for a Linux run.
    QCOMPARE(QString::fromStdString(root["platform"].get<std::string>()), QStringLiteral("linux"));
    QCOMPARE(root["tables"][0]["name"].get<std::string>(), std::string("note"));
    QCOMPARE(root["tables"][1]["name"].get<std::string>(), std::string("category"));
    std::vector<std::string> noteKeys;
    for (const auto &item : root["tables"][0]["data"][0].items())
        noteKeys.push_back(item.key());
    QCOMPARE(noteKeys, (std::vector<std::string>{"id", "title", "content", "categoryId", "weather", "weatherLevel",
                                                 "location", "isRemove", "time", "mood", "moodLevel", "contentType"}));
    std::vector<std::string> categoryKeys;
    for (const auto &item : root["tables"][1]["data"][0].items())
        categoryKeys.push_back(item.key());
    QCOMPARE(categoryKeys, (std::vector<std::string>{"id", "categoryName", "categoryCover", "categoryDesc", "noteCount",
                                                     "bgColor", "isDefault", "isLock", "time", "parentCategoryId"}));
    // Reading the written text back must give records whose JSON form equals that of the
    // originals.
    const auto back = DataDump::read(text);
    QCOMPARE(back.notes->at(0).toJson(), n.toJson());
    QCOMPARE(back.categories->at(0).toJson(), c.toJson());
}

void TestBackupFormat::isSafeEntryName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");
    QTest::addRow("plain") << "backup/data.json" << true;
    QTest::addRow("folder") << "backup/files/" << true;
    QTest::addRow("chinese") << "backup/files/image/图片 1.png" << true;
    // Two dots inside a name are not a parent step, so the name is accepted.
    QTest::addRow("dots inside a name") << "backup/files/a..b.png" << true;
    QTest::addRow("climbs out") << "backup/../../evil" << false;
    QTest::addRow("only dot-dot") << ".." << false;
    QTest::addRow("absolute") << "/etc/passwd" << false;
    QTest::addRow("drive letter") << "C:/Windows/evil" << false;
    // A drive letter followed by a colon is refused even with no slash after it.
    QTest::addRow("drive letter relative") << "c:evil" << false;
    QTest::addRow("backslash") << "backup\\..\\evil" << false;
    // The empty name is refused.
    QTest::addRow("empty") << "" << false;
}

void TestBackupFormat::isSafeEntryName()
{
    QFETCH(QString, name);
    QFETCH(bool, safe);
    QCOMPARE(AppArchive::isSafeEntryName(name), safe);
}

QTEST_GUILESS_MAIN(TestBackupFormat)
#include "tst_backupformat.moc"
