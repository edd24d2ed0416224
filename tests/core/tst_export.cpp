// test-time-zones: Asia/Shanghai America/Los_Angeles
// Export of a real diary (a private database in a temporary folder, pictures on disk): safe file
// names, the Markdown folder and its front matter read back, the HTML page parsed as XML, the PDF
// read with poppler's pdftotext and pdfimages, which notes a request picks, and what a failed or
// cancelled export leaves behind.
#include "DiaryFiles.h"
#include "PngBytes.h"
#include "PrivateDatabaseFixture.h"
#include "WorkerHold.h"

#include "exchange/ExchangeError.h"
#include "exchange/ExportNames.h"
#include "exchange/MarkdownFolderWriter.h"
#include "exchange/NoteExport.h"
#include "exchange/NoteMarkdownFile.h"
#include "paths/AppPath.h"
#include "print/ExportWriters.h"

#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

using Ids = QList<int64_t>;
using PictureLinks = QList<std::pair<QString, QString>>;
// Registering the request and its two enums as metatypes lets QTest data columns carry them;
// addColumn and QFETCH need a metatype for every column type.
Q_DECLARE_METATYPE(ExportRequest)
Q_DECLARE_METATYPE(ExportRequest::Page)
Q_DECLARE_METATYPE(ExportRequest::Format)

namespace {

using F = PrivateDatabaseFixture;

// A picture of the diary: its file under the image folder and the reference a note uses.
QString plantPicture(const QString &name, const QColor &colour, QSize size = QSize(40, 30))
{
    DiaryFiles::writeFile(AppPath::getImageDir() + name, pngBytes(colour, size));
    return QStringLiteral("assets:///image/") + name;
}

// Gives every optional field a fixed non-empty value, so round trips and rendered pages test the
// mood, weather and place as well as the title and text; Records::note supplies the rest.
Note fullNote(int64_t id, int64_t time, const QString &title, const QString &content)
{
    Note n = Records::note(id, time, title, content);
    n.mood = QStringLiteral("MOOD_SAD");
    n.moodLevel = QStringLiteral("MID");
    n.weather = 4;
    n.weatherLevel = 0;
    n.location = QStringLiteral("杭州 西湖");
    return n;
}

ExportSummary exportNow(F &f, ExportRequest request)
{
    // The writer is picked from the request's own format, so a test only sets request.format.
    // result() blocks until the export ends and rethrows a stored failure, which lets
    // QVERIFY_THROWS_EXCEPTION see the FileError further down.
    return NoteExport::start(f.notes(), f.categories(), request, ExportWriters::forFormat(request.format)).result();
}

// Runs a poppler tool and yields what it printed.
QString popplerOutput(const QString &tool, const QStringList &args)
{
    QProcess p;
    p.start(tool, args);
    // A start failure, a timeout after two minutes or a non-zero exit returns a marker with the
    // tool's stderr instead of its output, so the following contains or order checks fail and
    // print that message.
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return QStringLiteral("(%1 failed: %2)").arg(tool, QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Where each of `needles` first stands in `haystack` after the one before; -1 for one missing.
QList<qsizetype> positionsInOrder(const QString &haystack, const QStringList &needles)
{
    QList<qsizetype> at;
    // Each search starts just past the previous match, so the result proves order and not mere
    // presence. Example: needles a, b in "bab" give a at 1, then b is searched from 2 and found at
    // 2.
    qsizetype from = 0;
    for (const QString &n : needles) {
        const qsizetype i = haystack.indexOf(n, from);
        at << i;
        // A missing needle records -1 but leaves the start where it was, so later needles still
        // search from the last one found.
        if (i >= 0)
            from = i + n.size();
    }
    return at;
}

} // namespace

// Every test that needs a diary builds its own fixture F on a private database; each *_data slot
// feeds the rows its test reads with QFETCH.
class ExportTest : public QObject
{
    Q_OBJECT

private slots:
    void safeNames_data()
    {
        QTest::addColumn<QString>("stem");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("expected");
        // Each of the nine characters that Windows refuses in file names becomes one underscore,
        // and the letters between them stay in place.
        QTest::addRow("every forbidden character") << QStringLiteral("a/b\\c:d*e?f\"g<h>i|j") << QStringLiteral(".md")
                                                   << QStringLiteral("a_b_c_d_e_f_g_h_i_j.md");
        // Tab, newline, U+0001 and DEL each become an underscore; the literal is split so that
        // \x01 and the d after it are not read as one longer hex escape.
        QTest::addRow("control characters") << QStringLiteral("a\tb\nc\x01"
                                                              "d\x7f")
                                            << QStringLiteral(".md") << QStringLiteral("a_b_c_d_.md");
        // Trailing dots and blanks are stripped, leaving done; an empty extension appends nothing.
        QTest::addRow("trailing dots and blanks") << QStringLiteral("done. . ") << QString() << QStringLiteral("done");
        // A stem that is empty after stripping becomes a single underscore, as the empty stem in
        // the next row does.
        QTest::addRow("dots alone") << QStringLiteral("..") << QString() << QStringLiteral("_");
        QTest::addRow("empty") << QString() << QStringLiteral(".png") << QStringLiteral("_.png");
        // A reserved device name gets a leading underscore.
        QTest::addRow("device name") << QStringLiteral("CON") << QString() << QStringLiteral("_CON");
        // The device check ignores case, and it still applies when an extension follows.
        QTest::addRow("device name, any case, with extension")
            << QStringLiteral("nul") << QStringLiteral(".png") << QStringLiteral("_nul.png");
        QTest::addRow("numbered device") << QStringLiteral("com1") << QStringLiteral(".md")
                                         << QStringLiteral("_com1.md");
        // The device check looks at the part before the first dot, so LPT9.tar still counts.
        QTest::addRow("device name with dots")
            << QStringLiteral("LPT9.tar") << QStringLiteral(".gz") << QStringLiteral("_LPT9.tar.gz");
        // Only an exact device name counts; CONSOLE merely begins with CON and is kept.
        QTest::addRow("only like a device")
            << QStringLiteral("CONSOLE") << QStringLiteral(".md") << QStringLiteral("CONSOLE.md");
        // Non-ASCII text, including a four-byte emoji, passes through unchanged.
        QTest::addRow("CJK and emoji kept")
            << QStringLiteral("今天 😀 好") << QStringLiteral(".md") << QStringLiteral("今天 😀 好.md");
    }

    void safeNames()
    {
        QFETCH(QString, stem);
        QFETCH(QString, extension);
        QFETCH(QString, expected);
        QCOMPARE(ExportNames::safe(stem, extension), expected);
    }

    // Long titles are cut below the byte limit at a character boundary: no half of a CJK character,
    // of a surrogate pair or of a flag made of two code points.
    void safeNames_longTitlesCutWhole_data()
    {
        // The UTF-16 length of each unit is 1, 2, 4 and 2. The flag is two regional indicators,
        // each a surrogate pair.
        QTest::addColumn<QString>("unit");
        QTest::addRow("CJK, three bytes each") << QStringLiteral("日");
        QTest::addRow("emoji, four bytes, two UTF-16 units") << QStringLiteral("😀");
        QTest::addRow("flag, two code points") << QStringLiteral("🇨🇳");
        QTest::addRow("letter and combining accent") << QStringLiteral("e\u0301");
    }

    void safeNames_longTitlesCutWhole()
    {
        QFETCH(QString, unit);
        // A leading x shifts every unit by one, so a cut that lands only on even positions would
        // still be caught. 200 units make the title 600 bytes of CJK or 800 of emoji.
        const QString title = QStringLiteral("x") + unit.repeated(200);
        const QString name = ExportNames::safe(title, QStringLiteral(".md"));
        QVERIFY(name.endsWith(QLatin1String(".md")));
        // The whole name, extension included, must fit in maxBytes as UTF-8 bytes, not as QString
        // units.
        QVERIFY2(name.toUtf8().size() <= ExportNames::maxBytes, qPrintable(QString::number(name.toUtf8().size())));
        const QString stem = name.chopped(3);
        // Keeping more than 20 characters shows that the name was cut near the limit and was not
        // emptied.
        QVERIFY(stem.size() > 20);
        // The stem must be a prefix of the title, with nothing replaced and nothing appended.
        QCOMPARE(stem, title.left(stem.size()));
        // With the flag (4 units), a stem of 1 + 4k characters passes; a stem of 1 + 4k + 2 would
        // hold half a flag and fail here.
        QCOMPARE((stem.size() - 1) % unit.size(), 0); // whole units only
        // Encoding to UTF-8 and decoding again must give the same text; a lone surrogate would not
        // survive that.
        QCOMPARE(QString::fromUtf8(name.toUtf8()), name);
    }

    void noteFileName_dateTimeAndTitle()
    {
        const QDateTime at(QDate(2024, 3, 5), QTime(21, 7, 59));
        // The date comes first, then the time as four digits without a colon, then the title with
        // the colon and question mark turned into underscores.
        QCOMPARE(ExportNames::noteFileName(at, QStringLiteral("晚饭: 面条?"), QStringLiteral(".md")),
                 QStringLiteral("2024-03-05 2107 晚饭_ 面条_.md"));
        // Without a title, the name is the date and time alone, with no trailing blank.
        QCOMPARE(ExportNames::noteFileName(at, QString(), QStringLiteral(".md")), QStringLiteral("2024-03-05 2107.md"));
        // Surrounding blanks are trimmed and the inner newline becomes one space, not an
        // underscore.
        QCOMPARE(ExportNames::noteFileName(at, QStringLiteral("  two\nlines "), QStringLiteral(".md")),
                 QStringLiteral("2024-03-05 2107 two lines.md"));
    }

    // Names that a case-blind file system would take as one get " (2)", " (3)", … before the extension.
    void folderNames_uniqueWithoutRegardToCase()
    {
        ExportNames::Folder folder;
        QCOMPARE(folder.take(QStringLiteral("a.md")), QStringLiteral("a.md"));
        // A.md clashes with a.md when case is ignored, so the number goes before the extension.
        QCOMPARE(folder.take(QStringLiteral("A.md")), QStringLiteral("A (2).md"));
        // A third take of the same name counts on to (3).
        QCOMPARE(folder.take(QStringLiteral("a.md")), QStringLiteral("a (3).md"));
        // A (2).md was handed out already and a (2).md matches it when case is ignored, so it gets
        // a suffix of its own rather than being treated as already numbered.
        QCOMPARE(folder.take(QStringLiteral("a (2).md")), QStringLiteral("a (2) (2).md"));
        // A name without an extension is tracked apart from a.md, so it is free; on a clash the
        // number goes at the end.
        QCOMPARE(folder.take(QStringLiteral("a")), QStringLiteral("a"));
        QCOMPARE(folder.take(QStringLiteral("A")), QStringLiteral("A (2)"));
    }

    void frontMatter_roundTripsEveryField_data()
    {
        QTest::addColumn<Note>("note");
        QTest::addColumn<PictureLinks>("pictures");
        // One minute before midnight, so a date written in the wrong zone would show the wrong
        // day.
        const int64_t evening = F::localMs(2024, 3, 5, 23, 59, 0, 0);
        // An id as large as a millisecond timestamp checks that 64-bit ids survive as text.
        Note plain = fullNote(1709654340000, evening, QStringLiteral("晚饭 😀"), QStringLiteral("面条\n\n第二段"));
        plain.categoryId = 7;
        plain.categoryName = QStringLiteral("生活");
        QTest::addRow("CJK and emoji, category") << plain << PictureLinks{};

        // The title packs characters forbidden in paths, YAML markers (#, colon, quotes), CR and
        // LF, control characters, U+2028 and a BOM. The content itself looks like a front matter
        // and must stay body text.
        Note hostile = fullNote(2, F::localMs(2023, 12, 31, 23, 59, 59, 999),
                                QStringLiteral("a/b\\c:d*e?f\"g<h>i|j # x: 'y' \t\r\n\x01\x7f\u2028\uFEFF"),
                                QStringLiteral("---\ntitle: not me\n---\n"));
        // The place starts with a quote and ends with a backslash, and both need escaping.
        hostile.location = QStringLiteral("\"quoted\": place\\");
        // A category named null must come back as that text, not as a YAML null.
        hostile.categoryName = QStringLiteral("null");
        hostile.isRemove = 1;
        hostile.contentType = 1;
        QTest::addRow("every forbidden and YAML character, trash, milliseconds") << hostile << PictureLinks{};

        // Only the id and time are given and the mood fields are cleared, so empty strings and
        // weather 0 must come back equal.
        Note empty = Records::note(3, F::localMs(1999, 1, 1));
        empty.mood = QString();
        empty.moodLevel = QString();
        empty.weather = 0;
        QTest::addRow("empty title, text and mood") << empty << PictureLinks{};

        // The content holds the relative links; the pictures list maps each link back to its diary
        // reference, one of which has a subfolder and quotes in its name.
        Note pictured = fullNote(4, F::localMs(2024, 7, 1, 8), QStringLiteral("图"),
                                 QStringLiteral("![](../assets/a.png) ![x](../assets/a%20(2).png)"));
        QTest::addRow("pictures") << pictured
                                  << PictureLinks{
                                         {QStringLiteral("../assets/a.png"), QStringLiteral("assets:///image/a.png")},
                                         {QStringLiteral("../assets/a%20(2).png"),
                                          QStringLiteral("assets:///image/sub/a \"b\".png")}};
    }

    void frontMatter_roundTripsEveryField()
    {
        QFETCH(Note, note);
        QFETCH(PictureLinks, pictures);
        NoteMarkdownFile file;
        file.note = note;
        file.pictures = pictures;
        // toText writes the note with its pictures, and parse reads the text back.
        const QString text = file.toText();
        const NoteMarkdownFile back = NoteMarkdownFile::parse(text);
        QCOMPARE(back.note, note);
        QCOMPARE(back.note.categoryName, note.categoryName); // not part of Note's comparison
        QCOMPARE(back.pictures, pictures);
        // No key that toText writes may be reported as unknown on reading.
        QVERIFY(back.unknownKeys.isEmpty());
        // Every line of the front matter is one line: no raw line break inside a value.
        const QStringList lines = text.left(text.indexOf(QLatin1String("\n---\n"))).split(QLatin1Char('\n'));
        for (const QString &line : lines)
            QVERIFY2(!line.contains(QLatin1Char('\r')) && !line.contains(QChar(0x2028)), qPrintable(line));
    }

    // The date carries the local offset, so the note's moment survives a reader in another zone.
    void frontMatter_dateHasTheUtcOffset()
    {
        const int64_t ms = F::localMs(2024, 3, 5, 23, 59);
        const QString iso = NoteMarkdownFile::isoDate(ms);
        // The offset is in seconds. On this date it is +28800 in Asia/Shanghai, giving +08:00, and
        // -28800 in Los Angeles, still before daylight time, giving -08:00.
        const int offset = QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc();
        QVERIFY2(iso.startsWith(QLatin1String("2024-03-05T23:59:00")), qPrintable(iso));
        // The expected suffix is built for whole-hour offsets only, which both zones in the header
        // have.
        QVERIFY2(iso.endsWith(QStringLiteral("%1%2:00")
                                  .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                                  .arg(std::abs(offset) / 3600, 2, 10, QLatin1Char('0'))),
                 qPrintable(iso));
        // Parsing the string back and comparing in UTC proves that the moment is kept, not just
        // the wall-clock time.
        QCOMPARE(QDateTime::fromString(iso, Qt::ISODate).toUTC(), QDateTime::fromMSecsSinceEpoch(ms).toUTC());
    }

    // A damaged front matter is refused with the line it stops at; plain Markdown is all text.
    void frontMatter_damaged_namesTheLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("line");
        QTest::addRow("not closed") << QStringLiteral("---\ntitle: \"a\"\n") << 2;
        QTest::addRow("quote not closed") << QStringLiteral("---\nid: 1\ntitle: \"a\n---\n") << 3;
        QTest::addRow("no key") << QStringLiteral("---\nid: 1\njust words\n---\n") << 3;
        QTest::addRow("id not a number") << QStringLiteral("---\nid: \"x\"\n---\n") << 2;
        QTest::addRow("bad date") << QStringLiteral("---\ndate: \"yesterday\"\n---\n") << 2;
        // The blank line counts, so the trashed line is 3; the number 1 is not accepted as a truth
        // value.
        QTest::addRow("trashed not a truth") << QStringLiteral("---\n\ntrashed: 1\n---\n") << 3;
        // \q is not an accepted escape inside double quotes.
        QTest::addRow("bad escape") << QStringLiteral("---\ntitle: \"a\\q\"\n---\n") << 2;
        // Entries under pictures must be list items, so a mapping line is refused at its own line.
        QTest::addRow("bad picture line") << QStringLiteral("---\npictures:\n  a: b\n---\n") << 3;
    }

    void frontMatter_damaged_namesTheLine()
    {
        QFETCH(QString, text);
        QFETCH(int, line);
        try {
            NoteMarkdownFile::parse(text);
            QFAIL("a damaged front matter was read");
        } catch (const ExchangeFormatError &e) {
            // The error message starts with the line number in the Chinese wording, and only that
            // prefix is checked.
            QVERIFY2(e.message().startsWith(QStringLiteral("第 %1 行").arg(line)), qPrintable(e.message()));
        }
    }

    void frontMatter_plainMarkdownAndOtherTools()
    {
        // Text without an opening fence is all content, heading marks included.
        QCOMPARE(NoteMarkdownFile::parse(QStringLiteral("# 标题\n正文")).note.content, QStringLiteral("# 标题\n正文"));
        // A BOM, CRLF endings, a single-quoted value with a doubled quote, and keys this writer
        // never uses.
        const NoteMarkdownFile other = NoteMarkdownFile::parse(
            QStringLiteral("\uFEFF---\r\ntitle: 'it''s'\r\ntags: [a, b]\r\nplace: 北京\r\n---\r\nbody"));
        QCOMPARE(other.note.title, QStringLiteral("it's"));
        QCOMPARE(other.note.location, QStringLiteral("北京"));
        // place fills the location; tags has no field, so it is kept as an unknown key.
        QCOMPARE(other.unknownKeys, QStringList{QStringLiteral("tags")});
        QCOMPARE(other.note.content, QStringLiteral("body"));
    }

    // Two notes show different pictures of the same name (from two folders) and one picture twice:
    // each file is copied once, none overwrites another, every link opens the right bytes, and
    // reading the files back gives the notes as stored.
    void markdownFolder_picturesAndRelativeLinks()
    {
        F f;
        // a.png and trip/a.png share a file name, con.png is a device name, my#old%pic.png has
        // characters that are special in URLs, gone.png is never written, and the last reference
        // climbs out of the image folder.
        const QString a = plantPicture(QStringLiteral("a.png"), Qt::red);
        const QString otherA = plantPicture(QStringLiteral("trip/a.png"), Qt::blue, QSize(20, 20));
        const QString device = plantPicture(QStringLiteral("con.png"), Qt::green);
        const QString spaced = plantPicture(QStringLiteral("my#old%pic.png"), Qt::yellow);
        const QString missing = QStringLiteral("assets:///image/gone.png");
        const QString escape = QStringLiteral("assets:///image/../../../../etc/hostname");
        // Notes 2 and 3 share a minute and a title, so their file names clash; note 1 shows a.png
        // twice.
        QList<Note> notes{
            fullNote(1, F::localMs(2023, 12, 31, 22), QStringLiteral("旧年"),
                     QStringLiteral("![](%1)\n文字 ![](%2)\n![](%1)").arg(a, device)),
            fullNote(2, F::localMs(2024, 1, 1, 9), QStringLiteral("新年"),
                     QStringLiteral("![](%1)\n![](%2)\n![](%3)\n![](%4)").arg(otherA, spaced, missing, escape)),
            fullNote(3, F::localMs(2024, 1, 1, 9), QStringLiteral("新年"),
                     QStringLiteral("same minute ![](%1)").arg(a)),
        };
        // Only note 3 gets a category, so only its file should carry a category name.
        notes[2].categoryId = 9;
        f.add(notes);
        Category c = Records::category(9, 1, QStringLiteral("旅行"));
        // Waiting for the insert means the category is stored before the export reads it.
        f.categories().insert(c).waitForFinished();

        QTemporaryDir out;
        ExportRequest request;
        request.destination = out.filePath(QStringLiteral("导出"));
        const ExportSummary summary = exportNow(f, request);
        QCOMPARE(summary.notes, 3);
        // Four files are copied: a, trip/a, con and my#old%pic. The repeats of a.png add nothing.
        // The two missing pictures are gone.png and the reference that leaves the image folder.
        QCOMPARE(summary.pictures, 4);
        QCOMPARE(summary.missingPictures, 2);

        const QDir root(request.destination);
        // Listing hidden entries too shows that only the year folders and assets are there, with
        // nothing left over.
        QCOMPARE(root.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 (QStringList{QStringLiteral("2023"), QStringLiteral("2024"), QStringLiteral("assets")}));
        // con.png becomes _con.png, the second a.png becomes a (2).png, and # and % are kept in
        // the file name.
        QCOMPARE(QDir(root.filePath(QStringLiteral("assets"))).entryList(QDir::Files),
                 (QStringList{QStringLiteral("_con.png"), QStringLiteral("a (2).png"), QStringLiteral("a.png"),
                              QStringLiteral("my#old%pic.png")}));
        // Each note sits in a folder for its year; the clashing third note gets (2).
        const QStringList files{QStringLiteral("2023/2023-12-31 2200 旧年.md"),
                                QStringLiteral("2024/2024-01-01 0900 新年.md"),
                                QStringLiteral("2024/2024-01-01 0900 新年 (2).md")};
        QSet<QByteArray> linkedBytes;
        for (int i = 0; i < files.size(); ++i) {
            const QString path = root.filePath(files[i]);
            QVERIFY2(QFile::exists(path), qPrintable(files[i]));
            const NoteMarkdownFile file = NoteMarkdownFile::parse(QString::fromUtf8(DiaryFiles::readFile(path)));
            Note expected = notes[i];
            QCOMPARE(file.note.title, expected.title);
            QCOMPARE(file.note.time, expected.time);
            QCOMPARE(file.diaryContent(), expected.content);
            QCOMPARE(file.note.categoryName, i == 2 ? QStringLiteral("旅行") : QString());
            QVERIFY(!file.note.content.contains(QLatin1String("assets:///image/a.png")));
            // The missing reference stays in the text as written, and only note 2 holds it.
            QCOMPARE(file.note.content.contains(missing), i == 1); // left as written
            // Every link opens the bytes of the picture it stands for.
            for (const auto &[link, reference] : file.pictures) {
                // Links are percent-encoded paths relative to the note's folder; for example
                // ../assets/a%20(2).png from 2024/ opens assets/a (2).png.
                const QString target = QFileInfo(path).dir().filePath(QUrl::fromPercentEncoding(link.toUtf8()));
                QVERIFY2(QFile::exists(target), qPrintable(link));
                QCOMPARE(DiaryFiles::readFile(target), DiaryFiles::readFile(AppPath::resolveAssetPath(reference)));
                QVERIFY2(file.note.content.contains(QStringLiteral("](%1)").arg(link)), qPrintable(link));
                linkedBytes << DiaryFiles::readFile(target);
            }
        }
        // The four colours give four distinct byte contents, so every picture is linked and none
        // was overwritten by another of the same name.
        QCOMPARE(linkedBytes.size(), 4);
        // The temporary folder holds only the export folder; nothing else is left beside it.
        QVERIFY(QDir(out.path()).entryList(QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot).size() == 1);
    }

    // Which notes a request picks: whole local days at both ends, one category or none, the trash.
    void selection_data()
    {
        QTest::addColumn<ExportRequest>("request");
        QTest::addColumn<Ids>("expected");
        ExportRequest all;
        // The default request covers all dates and categories but not the trash, so note 5 drops
        // out; the rest come in time order.
        QTest::addRow("everything live, oldest first") << all << Ids{1, 2, 3, 4, 6};
        ExportRequest march;
        march.from = QDate(2024, 3, 1);
        march.to = QDate(2024, 3, 31);
        // Note 1 falls one millisecond before March and note 4 in the last millisecond of March
        // 31, so the range covers whole local days at both ends.
        QTest::addRow("both ends whole local days") << march << Ids{2, 3, 4};
        ExportRequest fromOnly;
        fromOnly.from = QDate(2024, 4, 1);
        QTest::addRow("open end") << fromOnly << Ids{6};
        ExportRequest category = march;
        category.categoryId = 5;
        // Category 5 within March leaves only note 3.
        QTest::addRow("one category") << category << Ids{3};
        ExportRequest uncategorised;
        uncategorised.categoryId = -1;
        // -1 picks notes without a category: every live note except 3.
        QTest::addRow("no category") << uncategorised << Ids{1, 2, 4, 6};
        ExportRequest trash = march;
        trash.includeTrash = true;
        // Including the trash puts note 5 at its place in time: 3 (15th), 5 (20th), 4 (31st).
        QTest::addRow("trash too") << trash << Ids{2, 3, 5, 4};
        ExportRequest empty;
        empty.from = QDate(2030, 1, 1);
        // A range with no notes yields an empty list, not an error.
        QTest::addRow("nothing in range") << empty << Ids{};
    }

    void selection()
    {
        QFETCH(ExportRequest, request);
        QFETCH(Ids, expected);
        F f;
        f.add({Records::note(1, F::localMs(2024, 2, 29, 23, 59, 59, 999)), Records::note(2, F::localMs(2024, 3, 1)),
               Records::note(3, F::localMs(2024, 3, 15), {}, {}, 5),
               Records::note(4, F::localMs(2024, 3, 31, 23, 59, 59, 999)),
               Records::note(5, F::localMs(2024, 3, 20), {}, {}, -1, 1), Records::note(6, F::localMs(2024, 4, 1))});
        QCOMPARE(Records::idsOf(NoteExport::selectNotes(f.notes(), request).result()), expected);
    }

    void presets_countFromToday()
    {
        using P = ExportRequest::Preset;
        const QDate jan(2024, 1, 10);
        // LastMonth from a January day reaches back into the previous year.
        QCOMPARE(ExportRequest::presetRange(P::LastMonth, jan).first, QDate(2023, 12, 1));
        QCOMPARE(ExportRequest::presetRange(P::LastMonth, jan).second, QDate(2023, 12, 31));
        // The end is the last day of the previous month itself: in 2024 February ends on the 29th.
        QCOMPARE(ExportRequest::presetRange(P::LastMonth, QDate(2024, 3, 31)).second, QDate(2024, 2, 29));
        QCOMPARE(ExportRequest::presetRange(P::ThisYear, jan).first, QDate(2024, 1, 1));
        QCOMPARE(ExportRequest::presetRange(P::ThisYear, jan).second, QDate(2024, 12, 31));
        // All leaves the start empty, meaning no lower bound.
        QVERIFY(!ExportRequest::presetRange(P::All, jan).first);
    }

    // The page parses as XML, shows every title and text escaped, and embeds every picture.
    void html_wellFormedAndEmbedsEveryPicture()
    {
        F f;
        const QString red = plantPicture(QStringLiteral("red.png"), Qt::red);
        const QString blue = plantPicture(QStringLiteral("blue.jpg.png"), Qt::blue);
        // The title holds markup, an ampersand, quotes and U+0001. XML forbids that control
        // character, so the page must leave it out for the parse below to succeed.
        const QString title = QStringLiteral("<script>alert('x')</script> & \"引号\" \x01");
        // The content covers a heading, comparison signs, a task list, a table, a picture, a
        // formula, a code block and a trailing U+0002.
        f.add({fullNote(
                   1, F::localMs(2024, 5, 1, 8), title,
                   QStringLiteral("# 小标题\n\n正文 a < b && c\n\n- [ ] 任务\n\n| 甲 | 乙 |\n|---|---|\n| 1 | 2 |\n\n"
                                  "![](%1)\n\n公式 $E=mc^2$\n\n```\ncode <x>\n```\n\x02")
                       .arg(red)),
               fullNote(2, F::localMs(2024, 5, 2, 8), QStringLiteral("第二篇"),
                        QStringLiteral("![](%1) ![](%2) ![](assets:///image/none.png)").arg(red, blue))});
        QTemporaryDir out;
        ExportRequest request;
        request.format = ExportRequest::Format::Html;
        request.destination = out.filePath(QStringLiteral("page.html"));
        const ExportSummary summary = exportNow(f, request);
        // red.png is counted once even though it is shown twice; none.png is the one missing
        // picture.
        QCOMPARE(summary.pictures, 2);
        QCOMPARE(summary.missingPictures, 1);

        // The reader stops with an error on any unescaped < or &, or on a forbidden control
        // character.
        QXmlStreamReader xml(DiaryFiles::readFile(request.destination));
        QString text;
        QStringList sources;
        while (!xml.atEnd()) {
            xml.readNext();
            // Character data from all elements is joined with entities decoded, so the expected
            // strings are the raw text.
            if (xml.isCharacters())
                text += xml.text();
            if (xml.isStartElement() && xml.name() == QLatin1String("img"))
                sources << xml.attributes().value(QLatin1String("src")).toString();
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString() + QStringLiteral(" at line %1").arg(xml.lineNumber())));
        // Expected in page order: the date line, the title, the mood, weather and place line, then
        // the body parts; the formula keeps its source text.
        const QStringList expected{QStringLiteral("2024年5月1日 星期三"),
                                   QStringLiteral("<script>alert('x')</script> & \"引号\""),
                                   QStringLiteral("难过 · 小雨 · 杭州 西湖"),
                                   QStringLiteral("小标题"),
                                   QStringLiteral("正文 a < b && c"),
                                   QStringLiteral("任务"),
                                   QStringLiteral("甲"),
                                   QStringLiteral("$E=mc^2$"),
                                   QStringLiteral("code <x>"),
                                   QStringLiteral("2024年5月2日 星期四"),
                                   QStringLiteral("第二篇")};
        QVERIFY2(!positionsInOrder(text, expected).contains(-1), qPrintable(text));
        // Four images: red, red again, blue and the missing none.png.
        QCOMPARE(sources.size(), 4);
        const QRegularExpression dataUri(QStringLiteral("^data:image/png;base64,[A-Za-z0-9+/=]+$"));
        for (int i = 0; i < 3; ++i)
            QVERIFY2(dataUri.match(sources[i]).hasMatch(), qPrintable(sources[i].left(60)));
        // Decoding the base64 after the comma gives the picture file back byte for byte.
        QCOMPARE(QByteArray::fromBase64(sources[0].section(QLatin1Char(','), 1).toLatin1()),
                 DiaryFiles::readFile(AppPath::resolveAssetPath(red)));
        QCOMPARE(QByteArray::fromBase64(sources[2].section(QLatin1Char(','), 1).toLatin1()),
                 DiaryFiles::readFile(AppPath::resolveAssetPath(blue)));
        // The missing picture is not embedded as data.
        QVERIFY(!sources[3].startsWith(QLatin1String("data:")));
    }

    // The book's text, read back by poppler, holds the range, every heading, title and text in
    // order (CJK included), the pictures, a CJK font embedded, and the page size asked for.
    void pdf_textInOrderPicturesAndPageSize_data()
    {
        QTest::addColumn<ExportRequest::Page>("page");
        QTest::addColumn<QString>("pageSize");
        // A4 is about 595.28 x 841.89 points, which poppler may print rounded or with decimals,
        // hence the loose pattern; Letter is exactly 612 x 792.
        QTest::addRow("A4") << ExportRequest::Page::A4
                            << QStringLiteral("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts");
        QTest::addRow("Letter") << ExportRequest::Page::Letter << QStringLiteral("Page size:\\s+612 x 792 pts");
    }

    void pdf_textInOrderPicturesAndPageSize()
    {
        QFETCH(ExportRequest::Page, page);
        QFETCH(QString, pageSize);
        F f;
        const QString wide = plantPicture(QStringLiteral("wide.png"), Qt::red, QSize(3000, 400));
        const QString small = plantPicture(QStringLiteral("small.png"), Qt::blue, QSize(64, 48));
        QList<Note> notes;
        // The title page text, then the requested range; titles and bodies are appended below in
        // note order.
        QStringList expected{QStringLiteral("Orvalen 日记"), QStringLiteral("2024-01-01 至 2024-03-31")};
        for (int i = 0; i < 45; ++i) { // more than one part, across months
            // i / 20 picks the month and i % 20 the day; i = 44 gives March 5 at 20:30, so the 45
            // notes span January to March.
            const int64_t time = F::localMs(2024, 1 + i / 20, 1 + i % 20, 20, 30);
            const QString title = QStringLiteral("第%1篇日记").arg(i + 1);
            const QString body = QStringLiteral("正文编号%1结束").arg(i + 1);
            // Every third note (i = 0, 3, 6, …) repeats the sentence 80 times and becomes long;
            // the others have it once.
            QString content =
                body + QStringLiteral("\n\n") + QStringLiteral("很长的一段话。").repeated(i % 3 == 0 ? 80 : 1);
            // Note 4 carries a picture far wider than a page, and note 31 a small one.
            if (i == 3)
                content += QStringLiteral("\n\n![](%1)").arg(wide);
            if (i == 30)
                content += QStringLiteral("\n\n![](%1)").arg(small);
            notes << fullNote(100 + i, time, title, content);
            expected << title << body;
        }
        f.add(notes);
        QTemporaryDir out;
        ExportRequest request;
        request.format = ExportRequest::Format::Pdf;
        request.page = page;
        request.from = QDate(2024, 1, 1);
        request.to = QDate(2024, 3, 31);
        request.destination = out.filePath(QStringLiteral("book.pdf"));
        const ExportSummary summary = exportNow(f, request);
        QCOMPARE(summary.notes, 45);
        QCOMPARE(summary.pictures, 2);

        // With - as its output file, pdftotext writes to standard output, which popplerOutput
        // returns.
        const QString text = popplerOutput(QStringLiteral("pdftotext"), {request.destination, QStringLiteral("-")});
        const QList<qsizetype> at = positionsInOrder(text, expected);
        // On failure the message names the first missing string, using the index of the first -1.
        QVERIFY2(!at.contains(-1),
                 qPrintable(expected.value(at.indexOf(-1)) + QStringLiteral(" missing in ") + text.left(400)));
        QVERIFY(text.contains(QStringLiteral("2024年1月1日 星期一")));
        QVERIFY(text.contains(QStringLiteral("难过 · 小雨 · 杭州 西湖")));

        // pdfimages -list prints two header lines, which mid(2) drops; each remaining line is one
        // image.
        const QStringList images =
            popplerOutput(QStringLiteral("pdfimages"), {QStringLiteral("-list"), request.destination})
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                .mid(2);
        QCOMPARE(images.size(), 2);
        const QString info = popplerOutput(QStringLiteral("pdfinfo"), {request.destination});
        QVERIFY2(info.contains(QRegularExpression(pageSize)), qPrintable(info));
        const QString fonts = popplerOutput(QStringLiteral("pdffonts"), {request.destination});
        // Keeps the pdffonts lines that name one of the CJK font families.
        const QStringList cjk =
            fonts.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("CJK|WenQuanYi|MiSans")));
        QVERIFY2(!cjk.isEmpty(), qPrintable(fonts));
        for (const QString &line : cjk)
            QVERIFY2(line.contains(
                         QRegularExpression(QStringLiteral("\\byes\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$"))),
                     qPrintable(line)); // embedded
        // Page numbers under the pages after the title page.
        const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QVERIFY(pages.size() >= 5);
        // pages[1] is the first page after the title page, and its text ends with 2, so numbering
        // counts the title page as 1.
        QVERIFY2(pages[1].trimmed().endsWith(QLatin1String("2")), qPrintable(pages[1].right(40)));
    }

    // A destination that holds files is refused, and left as it was; so is a cancelled export's.
    void failedOrCancelled_leavesNothing_data()
    {
        QTest::addColumn<ExportRequest::Format>("format");
        QTest::addRow("md") << ExportRequest::Format::Markdown;
        QTest::addRow("html") << ExportRequest::Format::Html;
        QTest::addRow("pdf") << ExportRequest::Format::Pdf;
    }

    void failedOrCancelled_leavesNothing()
    {
        QFETCH(ExportRequest::Format, format);
        F f;
        f.add({Records::note(1, F::localMs(2024, 1, 1), QStringLiteral("a"), QStringLiteral("b"))});
        QTemporaryDir out;
        ExportRequest request;
        request.format = format;
        request.destination = out.filePath(QStringLiteral("target"));
        {
            WorkerHold hold(f.db()); // the export waits for its notes while it is cancelled
            QFuture<ExportSummary> running =
                NoteExport::start(f.notes(), f.categories(), request, ExportWriters::forFormat(format));
            // The cancel happens while the export is blocked waiting for its notes, before it has
            // written anything.
            running.cancel();
            hold.release();
            running.waitForFinished();
            QVERIFY(running.isCanceled());
        }
        // Waiting for the global pool lets every worker of the cancelled export end before the
        // folder is listed.
        QThreadPool::globalInstance()->waitForDone();
        // The temporary folder is empty: neither the target nor anything else was left.
        QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());

        // For the folder format, a destination that already holds a file is also tried.
        if (format == ExportRequest::Format::Markdown) {
            DiaryFiles::writeFile(request.destination + QStringLiteral("/keep.txt"), "mine");
            // The refusal arrives as a FileError rethrown by result().
            QVERIFY_THROWS_EXCEPTION(FileError, exportNow(f, request));
            // The person's own file stays and nothing is added beside it.
            QCOMPARE(DiaryFiles::entries(request.destination), QStringList{QStringLiteral("keep.txt")});
            QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                     QStringList{QStringLiteral("target")});
        }
    }
};

// QTEST_MAIN runs every private slot in declaration order, calling each *_data slot before its
// test.
QTEST_MAIN(ExportTest)
#include "tst_export.moc"
