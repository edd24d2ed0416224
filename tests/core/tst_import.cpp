// test-time-zones: Asia/Shanghai America/Los_Angeles
// Import into a real diary (a private database in a temporary folder, pictures on disk): a diary
// exported to Markdown by the real exporter comes back field for field into an empty one; plain
// folders of dated Markdown files; dry runs that write nothing; a second import that adds nothing;
// notes and pictures already there left alone; failures and cancels that import nothing.
#include "DiaryFiles.h"
#include "PngBytes.h"
#include "PrivateDatabaseFixture.h"
#include "WorkerHold.h"

#include "exchange/ExchangeError.h"
#include "exchange/ImportLedger.h"
#include "exchange/ImportReaders.h"
#include "exchange/NoteExport.h"
#include "exchange/NoteImport.h"
#include "paths/AppPath.h"
#include "print/ExportWriters.h"

#include <QDir>
#include <QFutureWatcher>
#include <QLockFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <memory>

using Notes = QList<Note>;
using Categories = QList<Category>;
using Files = QMap<QString, QByteArray>;

namespace {

using F = PrivateDatabaseFixture;

// Every stored field of a note, as one text that QCOMPARE can show.
QStringList fieldsOf(const Note &note)
{
    // toJson gives every stored field as one Json object. Each key becomes "key=<dump of its
    // value>", so two notes compare equal only when every key and its serialized value match. A
    // mismatch shows in the QCOMPARE output as the exact field that differs.
    const Json fields = note.toJson();
    QStringList out;
    for (auto it = fields.begin(); it != fields.end(); ++it)
        out << QString::fromStdString(it.key() + "=" + it.value().dump());
    return out;
}

QString imageDir()
{
    // The result is joined to relative picture paths by plain string concatenation (imageDir() +
    // "a.png"), so the tests rely on it ending in a separator.
    return AppPath::getImageDir();
}

Note fullNote(int64_t id, int64_t time, const QString &title, const QString &content)
{
    // Starts from Records::note and gives mood, weather, their levels and location non-default
    // values. A round trip that drops any of them then fails the fieldsOf comparison.
    Note n = Records::note(id, time, title, content);
    n.mood = QStringLiteral("MOOD_ANGRY");
    n.moodLevel = QStringLiteral("HIGH");
    n.weather = 5;
    n.weatherLevel = 2;
    // CJK text with an inner space, so the exported field has to keep it intact.
    n.location = QStringLiteral("成都 武侯区");
    return n;
}

QList<Note> allNotes(F &f)
{
    // The repository call runs on the database worker and result() blocks until it is done. The
    // sort by id lets the tests compare notes index by index without relying on the repository's
    // order.
    QList<Note> notes = f.db().worker().run([&f] { return f.notes().noteRepository()->allNow(); }).result();
    std::sort(notes.begin(), notes.end(), [](const Note &a, const Note &b) { return a.id < b.id; });
    return notes;
}

QList<Category> allCategories(F &f)
{
    // Sorted by id for the same reason as allNotes. roundTrip compares this list index by index
    // against categories taken in data order, so its rows list categories in ascending id.
    QList<Category> list = f.categories().categoryRepository()->all().result();
    std::sort(list.begin(), list.end(), [](const Category &a, const Category &b) { return a.id < b.id; });
    return list;
}

// Runs with the TZ variable set to `zone`, then sets it back.
class ZoneSwitch final
{
public:
    // The old TZ is read before anything changes. An empty zone leaves TZ as it is, but the
    // destructor still writes the saved value back.
    explicit ZoneSwitch(const QByteArray &zone) : m_old(qgetenv("TZ"))
    {
        if (!zone.isEmpty())
            set(zone);
    }
    ~ZoneSwitch() { set(m_old); }
    Q_DISABLE_COPY_MOVE(ZoneSwitch)

private:
    // The same setter serves both the switch and the restore.
    static void set(const QByteArray &zone)
    {
        qputenv("TZ", zone);
        // tzset makes the C runtime reread TZ. Without it, local-time conversions would keep using
        // the zone they last loaded.
        tzset();
    }
    QByteArray m_old;
};

// Everything of a diary that an import must not touch: the rows of both tables and the pictures.
struct DiaryState
{
    // Each note row as Json, in id order from allNotes.
    QList<Json> notes;
    QList<Json> categories;
    // Relative path under the image folder mapped to the file's bytes.
    QMap<QString, QByteArray> pictures;
    // The defaulted == compares all three members, so any changed row or picture byte makes two
    // states unequal.
    bool operator==(const DiaryState &) const = default;
};

DiaryState stateOf(F &f)
{
    // A snapshot taken before an import and compared after it, to prove nothing already there was
    // touched.
    return {DiaryFiles::rows(allNotes(f)), DiaryFiles::rows(allCategories(f)), DiaryFiles::tree(imageDir())};
}

// A folder our exporter wrote: the notes given (with their pictures and categories) put in a diary
// of their own, which is gone again afterwards.
void exportDiary(const QString &destination, const Notes &notes, const Categories &categories, const Files &pictures)
{
    F source;
    for (auto it = pictures.cbegin(); it != pictures.cend(); ++it)
        DiaryFiles::writeFile(imageDir() + it.key(), it.value());
    source.add(notes);
    for (const Category &c : categories)
        source.categories().insert(c).waitForFinished();
    ExportRequest request;
    // Trashed notes (isRemove = 1) are exported too, which the "trash" row needs in order to come
    // back.
    request.includeTrash = true;
    request.destination = destination;
    // request.format keeps its default. The folder is later read with Format::Markdown.
    const ExportSummary summary =
        NoteExport::start(source.notes(), source.categories(), request, ExportWriters::forFormat(request.format))
            .result();
    // A failing QCOMPARE here returns only from this helper, so callers check
    // QTest::currentTestFailed() afterwards.
    QCOMPARE(summary.notes, int(notes.size()));
}

ImportSource readFolder(const QString &folder)
{
    // Only reads the folder into an ImportSource; the diary is not touched. Tests edit the entries
    // or reuse the same source across dry runs and imports.
    return ImportReaders::readMarkdownFolder(folder);
}

// A small export with two pictures and a category, for the importer's own tests.
Notes sampleNotes()
{
    // Note a uses category 4 and a.png, b keeps text before b.png, and c has no picture. The years
    // 2023, 2024, 2024 give the dry run's byYear of {2023: 1, 2024: 2}.
    Note a =
        fullNote(1, F::localMs(2023, 5, 1, 9), QStringLiteral("五一"), QStringLiteral("![](assets:///image/a.png)"));
    a.categoryId = 4;
    Note b = fullNote(2, F::localMs(2024, 2, 3, 20), QStringLiteral("春节前"),
                      QStringLiteral("文字\n![](assets:///image/b.png)"));
    Note c = fullNote(3, F::localMs(2024, 8, 8, 8), QStringLiteral("夏天"), QStringLiteral("没有图片"));
    return {a, b, c};
}

Files samplePictures()
{
    // Different colours and sizes make the two files' bytes differ. existingDiary_neverChanged
    // uses this to pre-place one equal picture and one that clashes.
    return {{QStringLiteral("a.png"), pngBytes(Qt::red, QSize(30, 20))},
            {QStringLiteral("b.png"), pngBytes(Qt::blue, QSize(20, 30))}};
}

Categories sampleCategories()
{
    // The id 4 matches sampleNotes' a.categoryId, so the category is used and will be imported.
    return {Records::category(4, 1, QStringLiteral("假期"))};
}

QStringList workLeftovers()
{
    // An empty list means the import left no staged copies or run folders behind.
    return DiaryFiles::entries(AppPath::getImportDir());
}

bool ledgerExists()
{
    // The ledger file sits next to the database. Its presence tells whether an import recorded
    // anything.
    return QFile::exists(QDir(AppPath::getDatabaseDir()).filePath(ImportLedger::fileName()));
}

} // namespace

// Each test builds its own diary with PrivateDatabaseFixture. Sources are exported into a
// QTemporaryDir that is removed when the test returns.
class ImportTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function. QStandardPaths test mode points the standard locations at
    // test folders instead of the user's real ones.
    void init() { QStandardPaths::setTestModeEnabled(true); }

    // Export to Markdown, import into an empty diary: every field of every note, every category
    // the notes use and every picture come back as they were.
    void roundTrip_everyFieldAndPicture_data()
    {
        // An empty readInZone means the folder is read in the zone the test already runs in.
        QTest::addColumn<Notes>("notes");
        QTest::addColumn<Categories>("categories");
        QTest::addColumn<Files>("pictures");
        QTest::addColumn<QByteArray>("readInZone");

        // Two notes in the same minute, so the export must give them distinct files and the import
        // must keep both.
        QTest::addRow("CJK and emoji titles")
            << Notes{fullNote(1, F::localMs(2024, 3, 5, 21, 7), QStringLiteral("晚饭 😀"),
                              QStringLiteral("面条\n\n第二段 🍜")),
                     fullNote(2, F::localMs(2024, 3, 5, 21, 7), QStringLiteral("🎉🎂"), QStringLiteral("同一分钟"))}
            << Categories{} << Files{} << QByteArray();

        // The title holds every character a file name cannot take, YAML-significant marks, a tab
        // and U+2028. The text opens with a front-matter lookalike and a relative link. The time
        // is the last millisecond of 1999's eve, to show milliseconds survive.
        Note hostile = fullNote(3, F::localMs(2023, 12, 31, 23, 59, 59, 999),
                                QStringLiteral("a/b\\c:d*e?f\"g<h>i|j # x: 'y' \t\u2028"),
                                QStringLiteral("---\ntitle: not me\n---\n[link](../assets/x.png)"));
        // A quote, a colon and a trailing backslash, which the front matter has to escape and the
        // reader has to undo.
        hostile.location = QStringLiteral("\"quoted\": place\\");
        QTest::addRow("every forbidden character") << Notes{hostile} << Categories{} << Files{} << QByteArray();

        // Only id and time are set, and the mood fields and weather are cleared. Empty strings and
        // zero must come back as they are.
        Note empty = Records::note(4, F::localMs(1999, 1, 1));
        empty.mood = QString();
        empty.moodLevel = QString();
        empty.weather = 0;
        QTest::addRow("empty title and text") << Notes{empty} << Categories{} << Files{} << QByteArray();

        // Kiritimati is UTC+14. With a 23:59 note written under Asia/Shanghai (UTC+8), the instant
        // is 15:59 UTC, which reads as 05:59 the next day there. The import must keep the stored
        // instant, not the wall clock.
        QTest::addRow("23:59 read in another zone")
            << Notes{fullNote(5, F::localMs(2024, 6, 30, 23, 59), QStringLiteral("月末"), QStringLiteral("最后一分钟"))}
            << Categories{} << Files{} << QByteArrayLiteral("Pacific/Kiritimati");

        // a.png and trip/a.png share a file name but have different bytes. gone.png is linked but
        // never written, so it must not appear in the image tree after import.
        QTest::addRow("pictures with the same name in two notes")
            << Notes{fullNote(6, F::localMs(2024, 1, 1, 9), QStringLiteral("一"),
                              QStringLiteral("![](assets:///image/a.png)\n![](assets:///image/gone.png)")),
                     fullNote(7, F::localMs(2024, 1, 2, 9), QStringLiteral("二"),
                              QStringLiteral("![](assets:///image/trip/a.png) ![](assets:///image/a.png)"))}
            << Categories{}
            << Files{{QStringLiteral("a.png"), pngBytes(Qt::red, QSize(30, 20))},
                     {QStringLiteral("trip/a.png"), pngBytes(Qt::green, QSize(10, 40))}}
            << QByteArray();

        Note trashed = fullNote(8, F::localMs(2022, 7, 7, 7), QStringLiteral("删掉的"), QStringLiteral("在回收站"));
        trashed.isRemove = 1;
        // The {} leaves the note's text an empty QString.
        QTest::addRow("trash") << Notes{trashed, fullNote(9, F::localMs(2022, 7, 8), QStringLiteral("留着"), {})}
                               << Categories{} << Files{} << QByteArray();

        Note life = fullNote(10, F::localMs(2021, 4, 1, 12), QStringLiteral("午饭"), QStringLiteral("米饭"));
        life.categoryId = 5;
        Note trip = fullNote(11, F::localMs(2021, 4, 2, 12), QStringLiteral("出发"), QStringLiteral("火车"));
        trip.categoryId = 9;
        // Note 12 keeps whatever categoryId Records::note gives. Only categories whose id some
        // note carries are expected back.
        QTest::addRow("categories") << Notes{life, trip,
                                             fullNote(12, F::localMs(2021, 4, 3), QStringLiteral("无分类"), {})}
                                    << Categories{Records::category(5, 1, QStringLiteral("生活")),
                                                  Records::category(9, 2, QStringLiteral("旅行"))}
                                    << Files{} << QByteArray();
    }

    void roundTrip_everyFieldAndPicture()
    {
        QFETCH(Notes, notes);
        QFETCH(Categories, categories);
        QFETCH(Files, pictures);
        QFETCH(QByteArray, readInZone);
        QTemporaryDir out;
        const QString folder = out.filePath(QStringLiteral("导出"));
        // The export runs in the test's own zone, before any switch.
        exportDiary(folder, notes, categories, pictures);
        // Stops here if exportDiary's QCOMPARE failed, because that failure returned only from the
        // helper.
        if (QTest::currentTestFailed())
            return;

        // Kept until the function ends, so both the import and the later reads of allNotes run in
        // readInZone.
        const ZoneSwitch zone(readInZone);
        if (!readInZone.isEmpty())
            QVERIFY(QDateTime::fromMSecsSinceEpoch(notes.first().time).time() != QTime(23, 59));
        F target;
        const ImportReport report = NoteImport::importPath(target.db(), NoteImport::Format::Markdown, folder);
        QCOMPARE(report.notes, int(notes.size()));
        // The target diary is fresh, so nothing can count as imported before.
        QCOMPARE(report.importedBefore, 0);

        // allNotes sorts by id, so the expected list is sorted the same way before comparing by
        // index.
        Notes expected = notes;
        std::sort(expected.begin(), expected.end(), [](const Note &a, const Note &b) { return a.id < b.id; });
        const Notes imported = allNotes(target);
        QCOMPARE(imported.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i)
            QCOMPARE(fieldsOf(imported[i]), fieldsOf(expected[i]));
        // Collects the category ids the notes actually use. Only those categories are expected to
        // be created in the target.
        QSet<int64_t> used;
        for (const Note &n : notes)
            used.insert(n.categoryId);
        Categories usedCategories;
        for (const Category &c : categories) {
            if (used.contains(c.id))
                usedCategories.append(c);
        }
        const Categories made = allCategories(target);
        QCOMPARE(made.size(), usedCategories.size());
        for (qsizetype i = 0; i < made.size(); ++i) {
            QCOMPARE(made[i].id, usedCategories[i].id);
            QCOMPARE(made[i].categoryName, usedCategories[i].categoryName);
        }
        // The image tree must equal exactly the pictures given. The missing gone.png adds nothing,
        // and both a.png and trip/a.png keep their paths.
        QCOMPARE(DiaryFiles::tree(imageDir()), pictures);
        // A finished import leaves no work folder content.
        QCOMPARE(workLeftovers(), QStringList());
    }

    // Plain folders of "YYYY-MM-DD*.md" files: the day (and time) from the name, the title from the
    // first heading or line. Each note reads "title|text|local time".
    void plainFolder_data()
    {
        // Each expected string is "title|text|yyyy-MM-dd HH:mm" in local time.
        QTest::addColumn<Files>("files");
        QTest::addColumn<QStringList>("expected");
        // skipped and notCarried are compared as counts of the report's lists, not as texts.
        QTest::addColumn<int>("skipped");
        QTest::addColumn<int>("notCarried");

        // With a date alone the time is 00:00. The heading becomes the title and is removed from
        // the text, and the trailing newline is kept ("面条\n").
        QTest::addRow("day only, heading")
            << Files{{QStringLiteral("2024-03-05.md"), QByteArrayLiteral("# 晚饭\n\n面条\n")}}
            << QStringList{QStringLiteral("晚饭|面条\n|2024-03-05 00:00")} << 0 << 0;
        // Four digits after the date give 21:07. With no heading, the first line is the title and
        // the text still starts with it.
        QTest::addRow("day and time, first line")
            << Files{{QStringLiteral("2024-03-05 2107 随便.md"), QByteArrayLiteral("第一行\n第二行")}}
            << QStringList{QStringLiteral("第一行|第一行\n第二行|2024-03-05 21:07")} << 0 << 0;
        // T joins date and time. Leading blank lines are passed over and the closing ## is
        // stripped from the heading. The file lives in a subfolder.
        QTest::addRow("time joined by T, in a subfolder")
            << Files{{QStringLiteral("2023/2023-01-02T0830.md"), QByteArrayLiteral("\n\n## 早上 ##\n内容")}}
            << QStringList{QStringLiteral("早上|内容|2023-01-02 08:30")} << 0 << 0;
        // Seven digits are not read as a time, so the note falls at 00:00.
        QTest::addRow("no time after seven digits")
            << Files{{QStringLiteral("2023-01-02 1234567.md"), QByteArrayLiteral("x")}}
            << QStringList{QStringLiteral("x|x|2023-01-02 00:00")} << 0 << 0;
        // The UTF-8 BOM is dropped and CRLF becomes LF: "# T\r\n\r\nbody\r\n" gives title T and
        // text "body\n".
        QTest::addRow("BOM and CRLF") << Files{{QStringLiteral("2024-01-01.md"),
                                                QByteArrayLiteral("\xEF\xBB\xBF# T\r\n\r\nbody\r\n")}}
                                      << QStringList{QStringLiteral("T|body\n|2024-01-01 00:00")} << 0 << 0;
        // The lone 0xE9 byte decodes to U+FFFD and is reported once in notCarried, yet the note is
        // still imported.
        QTest::addRow("non-UTF-8 bytes")
            << Files{{QStringLiteral("2024-01-02.md"), QByteArrayLiteral("caf\xe9 au lait")}}
            << QStringList{QStringLiteral("caf\uFFFD au lait|caf\uFFFD au lait|2024-01-02 00:00")} << 0 << 1;
        // An empty file and a whitespace-only file make no note, and each counts as skipped.
        QTest::addRow("empty files") << Files{{QStringLiteral("2024-01-03.md"), QByteArray()},
                                              {QStringLiteral("2024-01-04.md"), QByteArrayLiteral("\n \n")}}
                                     << QStringList{} << 2 << 0;
        // Two files on one date give two notes with the same time. The test sorts strings, so
        // their order does not matter.
        QTest::addRow("duplicate dates, two notes")
            << Files{{QStringLiteral("2024-01-04.md"), QByteArrayLiteral("早")},
                     {QStringLiteral("2024-01-04 晚上.md"), QByteArrayLiteral("晚")}}
            << QStringList{QStringLiteral("早|早|2024-01-04 00:00"), QStringLiteral("晚|晚|2024-01-04 00:00")} << 0
            << 0;
        // Equal text on different days is not taken for a duplicate.
        QTest::addRow("the same text on two days, two notes")
            << Files{{QStringLiteral("2024-01-05.md"), QByteArrayLiteral("同")},
                     {QStringLiteral("2024-01-06.md"), QByteArrayLiteral("同")}}
            << QStringList{QStringLiteral("同|同|2024-01-05 00:00"), QStringLiteral("同|同|2024-01-06 00:00")} << 0
            << 0;
        // None of the four files makes a note, and three of them count as skipped.
        QTest::addRow("undated and other files skipped")
            << Files{{QStringLiteral("readme.md"), QByteArrayLiteral("# 说明")},
                     {QStringLiteral("2024-01-07.txt"), QByteArrayLiteral("文字")},
                     {QStringLiteral("2024-02-30.md"), QByteArrayLiteral("不存在的日子")},
                     {QStringLiteral(".hidden/2024-01-08.md"), QByteArrayLiteral("隐藏")}}
            << QStringList{} << 3 << 0;
    }

    void plainFolder()
    {
        QFETCH(Files, files);
        QFETCH(QStringList, expected);
        QFETCH(int, skipped);
        QFETCH(int, notCarried);
        QTemporaryDir source;
        // Keys may name subfolders ("2023/…", ".hidden/…"), which writeFile places under the
        // temporary source.
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            DiaryFiles::writeFile(source.filePath(it.key()), it.value());
        F f;
        const ImportReport report = NoteImport::importPath(f.db(), NoteImport::Format::Markdown, source.path());
        QStringList got;
        Notes notes = allNotes(f);
        // A stable sort by time, then formatted in local time with the same pattern as the data
        // rows.
        std::stable_sort(notes.begin(), notes.end(), [](const Note &a, const Note &b) { return a.time < b.time; });
        for (const Note &n : notes)
            got << QStringLiteral("%1|%2|%3")
                       .arg(n.title, n.content,
                            QDateTime::fromMSecsSinceEpoch(n.time).toString(QStringLiteral("yyyy-MM-dd HH:mm")));
        // Both lists are sorted, so notes sharing a time compare regardless of read order.
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        QCOMPARE(got, expected);
        QCOMPARE(report.skipped.size(), skipped);
        QCOMPARE(report.notCarried.size(), notCarried);
        // Notes from a plain folder never land in the trash.
        for (const Note &n : notes)
            QCOMPARE(n.isRemove, 0);
    }

    // A plain file's pictures linked by a relative path inside the folder come in with it, under the
    // diary's references; links to the web stay, links to what is missing or outside are reported.
    void plainFolder_linkedPictures()
    {
        QTemporaryDir outside;
        // A file outside the source folder, reachable only through the link made below.
        DiaryFiles::writeFile(outside.filePath(QStringLiteral("secret.png")), "outside");
        QTemporaryDir source;
        const QByteArray one = pngBytes(Qt::red, QSize(4, 4));
        const QByteArray two = pngBytes(Qt::blue, QSize(5, 5));
        const QByteArray spaced = pngBytes(Qt::green, QSize(6, 6));
        DiaryFiles::writeFile(source.filePath(QStringLiteral("img/a.png")), one);
        DiaryFiles::writeFile(source.filePath(QStringLiteral("other/a.png")), two);
        DiaryFiles::writeFile(source.filePath(QStringLiteral("img/my pic (1).png")), spaced);
        DiaryFiles::writeFile(source.filePath(QStringLiteral("img/unused.png")), spaced);
        // img/link.png points out of the source folder, so following it would reach the outside
        // file.
        QFile::link(outside.filePath(QStringLiteral("secret.png")), source.filePath(QStringLiteral("img/link.png")));
        // The note sits in 2024/, so ../img resolves to the folder root's img. The links cover:
        // two a.png files in different folders; an angle-bracket path with spaces and a title; the
        // same file written %20-encoded; a web URL; a missing file; and the outward link.
        DiaryFiles::writeFile(source.filePath(QStringLiteral("2024/2024-05-01.md")),
                              "# 五一\n![](../img/a.png) ![x](../other/a.png)\n"
                              "![](<../img/my pic (1).png> \"标题\") ![](../img/my%20pic%20(1).png)\n"
                              "![](https://example.org/x.png) ![](../img/gone.png) ![](../img/link.png)\n");
        F f;
        const ImportReport report = NoteImport::importPath(f.db(), NoteImport::Format::Markdown, source.path());
        QCOMPARE(report.notes, 1);
        // Three pictures: one, two and spaced. The two spellings of "my pic (1).png" bring it in
        // only once.
        QCOMPARE(report.pictures, 3);
        // The pictures the note shows are no skipped files; the one nobody shows is, and so is the link
        // that leads out of the folder.
        QCOMPARE(report.skipped, (QStringList{QStringLiteral("img/link.png：不是 Markdown 文件"),
                                              QStringLiteral("img/unused.png：不是 Markdown 文件")}));
        // Two links are not carried: the missing gone.png and the outward link.png.
        QVERIFY2(report.notCarried.size() == 2, qPrintable(report.notCarried.join(QLatin1Char('\n'))));
        const Notes notes = allNotes(f);
        QCOMPARE(notes.size(), 1);
        // The heading line is gone. img/a.png lands at the image root while other/a.png keeps its
        // folder. "my pic (1)" becomes my_pic__1_ (space, "(" and ")" each turned to "_"), and the
        // link title stays. Unresolved links are left verbatim.
        QCOMPARE(notes.first().content,
                 QStringLiteral("![](assets:///image/a.png) ![x](assets:///image/other/a.png)\n"
                                "![](assets:///image/my_pic__1_.png \"标题\") ![](assets:///image/my_pic__1_.png)\n"
                                "![](https://example.org/x.png) ![](../img/gone.png) ![](../img/link.png)\n"));
        // unused.png, which no note shows, is not copied.
        QCOMPARE(DiaryFiles::tree(imageDir()), (Files{{QStringLiteral("a.png"), one},
                                                      {QStringLiteral("other/a.png"), two},
                                                      {QStringLiteral("my_pic__1_.png"), spaced}}));
    }

    // A damaged front matter stops the read: the message names the file and the line.
    void damagedFile_namesFileAndLine_importsNothing()
    {
        QTemporaryDir source;
        // A valid file, to show that nothing is imported once any file fails.
        DiaryFiles::writeFile(source.filePath(QStringLiteral("2024-01-01.md")), QByteArrayLiteral("好的"));
        DiaryFiles::writeFile(source.filePath(QStringLiteral("2024/坏.md")),
                              QByteArrayLiteral("---\ntitle: \"x\"\nweather: [1\n---\n文字"));
        F f;
        try {
            NoteImport::importPath(f.db(), NoteImport::Format::Markdown, source.path());
            QFAIL("a damaged file was read");
        } catch (const ExchangeFormatError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("2024/坏.md")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("第 3 行")), qPrintable(e.message()));
        }
        // Even the valid file's note is absent, and no ledger was started.
        QCOMPARE(allNotes(f).size(), 0);
        QVERIFY(!ledgerExists());
    }

    // A dry run reports what would come in and writes nothing: note.db's bytes stay, no ledger is made.
    void dryRun_writesNothing()
    {
        QTemporaryDir out;
        const QString folder = out.filePath(QStringLiteral("导出"));
        exportDiary(folder, sampleNotes(), sampleCategories(), samplePictures());
        // Read once here, then the last entry (the one titled 夏天) is edited by hand. This adds
        // tags, an extra field and a not-carried item that an export never produces.
        ImportSource source = readFolder(folder);
        // The space in "夏 天" later turns into "_" in the written tag.
        source.entries.last().tags = QStringList{QStringLiteral("旅行"), QStringLiteral("夏 天")};
        source.entries.last().extras = {{QStringLiteral("天气"), QStringLiteral("Sunny")}};
        source.entries.last().notCarried = QStringList{QStringLiteral("视频 a.mov：不支持的媒体")};

        F f;
        // An existing note makes the dry run measure against a diary that is not empty.
        f.add(Records::note(77, F::localMs(2020, 1, 1), QStringLiteral("原有")));
        // TRUNCATE moves the WAL into note.db and empties it. The bytes of both files are then a
        // stable snapshot that any write would change.
        f.execRaw(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        const QString db = f.db().databasePath();
        const QByteArray before = DiaryFiles::readFile(db);
        const QByteArray walBefore = DiaryFiles::readFile(db + QStringLiteral("-wal"));
        const DiaryState state = stateOf(f);

        const ImportReport report = NoteImport::dryRunNow(f.db(), source, {});
        // Waits for any queued worker task, so a write the dry run queued would show in the
        // comparisons below.
        f.db().worker().waitForDone();
        QCOMPARE(DiaryFiles::readFile(db), before);
        QCOMPARE(DiaryFiles::readFile(db + QStringLiteral("-wal")), walBefore);
        QVERIFY(stateOf(f) == state);
        QVERIFY(!ledgerExists());

        QVERIFY(report.dryRun);
        QCOMPARE(report.entries, 3);
        QCOMPARE(report.notes, 3);
        // Counted from the sample dates: 2023-05-01 once, then 2024-02-03 and 2024-08-08.
        QCOMPARE(report.byYear, (QMap<int, int>{{2023, 1}, {2024, 2}}));
        QCOMPARE(report.pictures, 2);
        // 假期 would be new, because this diary has no categories yet.
        QCOMPARE(report.newCategories, QStringList{QStringLiteral("假期")});
        // Counted per kind of field kept in the text: the tags under 标签 and the extra under its
        // own key 天气.
        QCOMPARE(report.keptAsText, (QMap<QString, int>{{QStringLiteral("标签"), 1}, {QStringLiteral("天气"), 1}}));
        QCOMPARE(report.notCarried, QStringList{QStringLiteral("视频 a.mov：不支持的媒体")});
        const QString text = report.lines().join(QLatin1Char('\n'));
        QVERIFY2(text.contains(QStringLiteral("将导入 3 篇日记、2 张图片")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("2023 年 1 篇，2024 年 2 篇")), qPrintable(text));

        // What the import then writes for the tags and the other fields.
        NoteImport::importNow(f.db(), source, {});
        const Notes notes = allNotes(f);
        const auto summer =
            std::find_if(notes.cbegin(), notes.cend(), [](const Note &n) { return n.title == QStringLiteral("夏天"); });
        QVERIFY(summer != notes.cend());
        // "夏 天" is written as #夏_天.
        QCOMPARE(summer->content, QStringLiteral("没有图片\n\n天气：Sunny\n#旅行 #夏_天"));
    }

    // The same source twice: the second import adds nothing and changes nothing, also when the first
    // was made with another category option and the dry run says so.
    void importTwice_addsNothingTheSecondTime()
    {
        QTemporaryDir out;
        const QString folder = out.filePath(QStringLiteral("导出"));
        exportDiary(folder, sampleNotes(), sampleCategories(), samplePictures());
        F f;
        const ImportReport first = NoteImport::importPath(f.db(), NoteImport::Format::Markdown, folder);
        QCOMPARE(first.notes, 3);
        // The first real import creates the ledger that later runs check keys against.
        QVERIFY(ledgerExists());
        const DiaryState state = stateOf(f);

        ImportOptions elsewhere;
        elsewhere.category = QStringLiteral("别处");
        const ImportSource again = readFolder(folder);
        // The other category option must not make the same entries count as new. All three are
        // importedBefore, and no category 别处 would be made.
        const ImportReport dry = NoteImport::dryRunNow(f.db(), again, elsewhere);
        QCOMPARE(dry.notes, 0);
        QCOMPARE(dry.importedBefore, 3);
        QCOMPARE(dry.newCategories, QStringList());
        const ImportReport second = NoteImport::importNow(f.db(), again, elsewhere);
        QCOMPARE(second.notes, 0);
        QCOMPARE(second.importedBefore, 3);
        // Equal state also shows that no 别处 category was created.
        QVERIFY(stateOf(f) == state);
        QCOMPARE(workLeftovers(), QStringList());
    }

    // Notes, categories and pictures already in the diary stay as they are: taken ids give the new
    // notes others, a category of the same name is used, a picture of the same name but other bytes
    // makes the new one take another name (its references follow), one with the same bytes is shared.
    void existingDiary_neverChanged()
    {
        QTemporaryDir out;
        const QString folder = out.filePath(QStringLiteral("导出"));
        exportDiary(folder, sampleNotes(), sampleCategories(), samplePictures());
        F f;
        // Ids 1 and 2 are taken, as are the names a.png and b.png that the imported notes refer
        // to.
        f.add(Records::note(1, F::localMs(2020, 1, 1), QStringLiteral("原有一"),
                            QStringLiteral("![](assets:///image/a.png)")));
        f.add(Records::note(2, F::localMs(2020, 1, 2), QStringLiteral("原有二"),
                            QStringLiteral("![](assets:///image/b.png)")));
        // Same name as the exported category but id 40, not 4. The import is expected to match it
        // by name.
        f.categories().insert(Records::category(40, 1, QStringLiteral("假期"))).waitForFinished();
        // a.png with bytes unlike the exported red one, so the imported picture has to take
        // another name.
        DiaryFiles::writeFile(imageDir() + QStringLiteral("a.png"), pngBytes(Qt::yellow, QSize(5, 5)));
        // b.png with exactly the exported bytes, so the imported note shares it.
        DiaryFiles::writeFile(imageDir() + QStringLiteral("b.png"), samplePictures().value(QStringLiteral("b.png")));
        const DiaryState before = stateOf(f);

        const ImportReport report = NoteImport::importPath(f.db(), NoteImport::Format::Markdown, folder);
        QCOMPARE(report.notes, 3);
        QCOMPARE(report.newCategories, QStringList());

        const Notes notes = allNotes(f);
        QCOMPARE(notes.size(), 5);
        // The two original notes still sort first by id and their rows are unchanged.
        QCOMPARE(DiaryFiles::rows(notes.mid(0, 2)), before.notes);
        QCOMPARE(DiaryFiles::rows(allCategories(f)), before.categories);
        const QMap<QString, QByteArray> pictures = DiaryFiles::tree(imageDir());
        for (auto it = before.pictures.cbegin(); it != before.pictures.cend(); ++it)
            QCOMPARE(pictures.value(it.key()), it.value());
        // a.png, b.png and the renamed a-2.png; the shared b.png adds no file.
        QCOMPARE(pictures.size(), 3);
        // The clashing picture gets "-2" before its extension and keeps the exported bytes.
        QCOMPARE(pictures.value(QStringLiteral("a-2.png")), samplePictures().value(QStringLiteral("a.png")));
        // Looks up an imported note by title; every title in sampleNotes is unique.
        const auto titled = [&notes](const QString &title) {
            return *std::find_if(notes.cbegin(), notes.cend(), [&title](const Note &n) { return n.title == title; });
        };
        QCOMPARE(titled(QStringLiteral("五一")).content, QStringLiteral("![](assets:///image/a-2.png)"));
        // The note keeps its category through the existing 假期, id 40.
        QCOMPARE(titled(QStringLiteral("五一")).categoryId, 40);
        QCOMPARE(titled(QStringLiteral("春节前")).content, QStringLiteral("文字\n![](assets:///image/b.png)"));
        for (const Note &n : notes.mid(2))
            QVERIFY(n.id != 1 && n.id != 2);
    }

    // Options: every entry into one named category (made once), or into none.
    void categoryOption_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<int>("categories");
        // One category named 搬家 is made, and every note goes into it, even a note that had
        // category 4 in the export.
        QTest::addRow("one named category") << QStringLiteral("搬家") << 1;
        // A null QString means no category: none is made, and every note ends with categoryId -1.
        QTest::addRow("no category") << QString() << 0;
    }

    void categoryOption()
    {
        QFETCH(QString, category);
        QFETCH(int, categories);
        QTemporaryDir out;
        const QString folder = out.filePath(QStringLiteral("导出"));
        exportDiary(folder, sampleNotes(), sampleCategories(), samplePictures());
        F f;
        ImportOptions options;
        options.category = category;
        NoteImport::importPath(f.db(), NoteImport::Format::Markdown, folder, options);
        const Categories made = allCategories(f);
        QCOMPARE(made.size(), categories);
        for (const Note &n : allNotes(f))
            QCOMPARE(n.categoryId, made.isEmpty() ? -1 : made.first().id);
        if (!made.isEmpty())
            QCOMPARE(made.first().categoryName, category);
    }

    // A failure or a cancel before the commit imports nothing: no note, no picture, no key, no copy left.
    void failure_importsNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addRow("a picture vanished after the read") << QStringLiteral("vanished");
        QTest::addRow("cancelled before the notes commit") << QStringLiteral("cancel");
    }

    void failure_importsNothing()
    {
        QFETCH(QString, how);
        QTemporaryDir out;
        const QString folder = out.filePath(QStringLiteral("导出"));
        exportDiary(folder, sampleNotes(), sampleCategories(), samplePictures());
        F f;
        f.add(Records::note(50, F::localMs(2020, 1, 1), QStringLiteral("原有")));
        const DiaryState before = stateOf(f);
        // The source is read while b.png still exists, so it lists the picture, and the import
        // then finds it gone.
        const ImportSource source = readFolder(folder);
        if (how == QLatin1String("vanished")) {
            QVERIFY(QFile::remove(QDir(folder).filePath(QStringLiteral("assets/b.png"))));
            QVERIFY_THROWS_EXCEPTION(FileError, NoteImport::importNow(f.db(), source, {}));
        } else {
            // The hold is taken before start() and dropped only after cancel(). The row's name
            // states that this cancel falls before the notes commit.
            auto hold = std::make_unique<WorkerHold>(f.db());
            QFuture<ImportReport> running = NoteImport::start(f.db(), source, {});
            running.cancel();
            hold.reset();
            running.waitForFinished(); // a cancelled future carries no result and no exception
            // Only the result count is checked, because a cancelled future has no result to read.
            QCOMPARE(running.resultCount(), 0);
        }
        // Lets any work left on the worker finish before the diary is inspected.
        f.db().worker().waitForDone();
        QVERIFY(stateOf(f) == before);
        QCOMPARE(workLeftovers(), QStringList());
        // Reads the ledger on the worker. No key may have been recorded for a run that never
        // committed.
        QCOMPARE(f.db()
                     .worker()
                     .run([&f] {
                         return ImportLedger::knownKeys(AppPath::getDatabaseDir(), *f.notes().noteRepository()).size();
                     })
                     .result(),
                 0);

        // The same source imports whole afterwards.
        QCOMPARE(NoteImport::importNow(f.db(), readFolder(folder), {}).notes, 3);
    }

    // A picture that cannot move into the image folder after the notes committed stays in the work
    // folder and comes in at the next start, once its place can take it.
    void pictureNotMoved_comesInLater()
    {
        QTemporaryDir out;
        const QString folder = out.filePath(QStringLiteral("导出"));
        Note n = fullNote(1, F::localMs(2024, 4, 1, 10), QStringLiteral("旅行"),
                          QStringLiteral("![](assets:///image/trip/a.png)"));
        const QByteArray png = pngBytes(Qt::green, QSize(10, 40));
        // The picture sits in a subfolder, trip/, so moving it needs that folder to be created.
        exportDiary(folder, {n}, {}, {{QStringLiteral("trip/a.png"), png}});
        F f;
        // A file where the picture's folder should be: the move fails after the commit.
        DiaryFiles::writeFile(imageDir() + QStringLiteral("trip"), "not a folder");
        const ImportReport report = NoteImport::importPath(f.db(), NoteImport::Format::Markdown, folder);
        QCOMPARE(report.notes, 1);
        // The report tells that the picture will be retried at the next start.
        QVERIFY(report.notCarried.join(QLatin1Char('\n')).contains(QStringLiteral("下次启动时再试")));
        // The staged copy is still in the work folder.
        QVERIFY(!workLeftovers().isEmpty());

        QFile::remove(imageDir() + QStringLiteral("trip"));
        // With the blocking file gone, the interrupted run finishes and returns 1. A second call
        // finds nothing left and returns 0.
        QCOMPARE(NoteImport::finishInterrupted(f.db()), 1);
        QCOMPARE(DiaryFiles::tree(imageDir()), (Files{{QStringLiteral("trip/a.png"), png}}));
        QCOMPARE(workLeftovers(), QStringList());
        QCOMPARE(NoteImport::finishInterrupted(f.db()), 0);
    }

    // What an import killed at each step leaves in the work folder, finished at the next start: after
    // the commit (its list of moves written) the pictures a note refers to come in, never one without
    // a note nor over a picture there; before it the staged copies go; a running import is left alone.
    void killedImport_finishedAtNextStart()
    {
        F f;
        // The note refers to a.png and taken.png. Only pictures a note refers to may be moved in.
        f.add(Records::note(1, 1000, QStringLiteral("导入的"),
                            QStringLiteral("![](assets:///image/a.png) ![](assets:///image/taken.png)")));
        const QByteArray red = pngBytes(Qt::red, QSize(3, 3));
        const QByteArray mine = pngBytes(Qt::blue, QSize(4, 4));
        // taken.png already exists with other bytes and must not be overwritten.
        DiaryFiles::writeFile(imageDir() + QStringLiteral("taken.png"), mine);
        const QString root = AppPath::getImportDir();
        // Killed after the commit.
        DiaryFiles::writeFile(root + QStringLiteral("run-after/0"), red);
        DiaryFiles::writeFile(root + QStringLiteral("run-after/1"), red);
        DiaryFiles::writeFile(root + QStringLiteral("run-after/2"), red);
        DiaryFiles::writeFile(root + QStringLiteral("run-after/3"), red);
        // Each pair maps a staged file to its image path. 0 → a.png is moved in. 1 → nobody.png
        // has no note. 2 → taken.png is occupied. 3 → ../../escape.png points out of the image
        // folder.
        DiaryFiles::writeFile(root + QStringLiteral("run-after/moves.json"),
                              "[[\"0\",\"a.png\"],[\"1\",\"nobody.png\"],[\"2\",\"taken.png\"],"
                              "[\"3\",\"../../escape.png\"]]");
        // Killed before it.
        DiaryFiles::writeFile(root + QStringLiteral("run-before/0"), red);
        // Still running.
        DiaryFiles::writeFile(root + QStringLiteral("run-live/0"), red);
        // This run has moves.json like a committed run. Only its held lock keeps it from being
        // finished.
        DiaryFiles::writeFile(root + QStringLiteral("run-live/moves.json"), "[[\"0\",\"a.png\"]]");
        QLockFile live(root + QStringLiteral("run-live/run.lock"));
        // tryLock(0) takes the lock without waiting. It is held while finishInterrupted runs, so
        // that run counts as live.
        QVERIFY(live.tryLock(0));

        QCOMPARE(NoteImport::finishInterrupted(f.db()), 1);
        QCOMPARE(DiaryFiles::tree(imageDir()),
                 (Files{{QStringLiteral("a.png"), red}, {QStringLiteral("taken.png"), mine}}));
        // run-before and run-after are cleared entirely, while run-live stays with all its files.
        QCOMPARE(workLeftovers(),
                 (QStringList{QStringLiteral("run-live"), QStringLiteral("run-live/0"),
                              QStringLiteral("run-live/moves.json"), QStringLiteral("run-live/run.lock")}));
        // The escaping move wrote nothing above the work folder.
        QVERIFY(!QFile::exists(QDir(root).filePath(QStringLiteral("../escape.png"))));
        live.unlock();
    }

    // A key left pending by an import killed between its two commits counts only when its note is there.
    void pendingKeys_countOnlyWithTheirNote()
    {
        F f;
        f.add(Records::note(10, 1000, QStringLiteral("提交了")));
        f.db()
            .worker()
            .run([&f] {
                ImportLedger ledger;
                ledger.open(AppPath::getDatabaseDir(), *f.notes().noteRepository());
                // Each pending key names a note id and time. md:committed matches note 10 at 1000.
                // md:rolled-back points at note 11, which does not exist. md:other has id 10 but
                // time 999, so it does not match either.
                ledger.addPending({{"md:committed", 10, 1000}, {"md:rolled-back", 11, 2000}, {"md:other", 10, 999}});
                ledger.close();
            })
            .waitForFinished();
        const auto keys = [&f] {
            return f.db()
                .worker()
                .run([&f] { return ImportLedger::knownKeys(AppPath::getDatabaseDir(), *f.notes().noteRepository()); })
                .result();
        };
        // Only the key whose id and time both match an existing note counts.
        QCOMPARE(keys(), QSet<QByteArray>{"md:committed"});
        const QSet<QByteArray> settled =
            f.db()
                .worker()
                .run([&f] {
                    ImportLedger ledger;
                    // open() returns the known keys after settling the pending ones, which comes
                    // to the same single key.
                    return ledger.open(AppPath::getDatabaseDir(), *f.notes().noteRepository());
                })
                .result();
        QCOMPARE(settled, QSet<QByteArray>{"md:committed"});
        // Settled: the key stays once its note has gone, the others are forgotten.
        f.db().worker().run([&f] { f.notes().noteRepository()->removeNow(10); }).waitForFinished();
        QCOMPARE(keys(), QSet<QByteArray>{"md:committed"});
    }
};

// Builds main() with a QCoreApplication and no GUI application.
QTEST_GUILESS_MAIN(ImportTest)
#include "tst_import.moc"
