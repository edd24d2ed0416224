// `orvalen import` run as a user would (the real binary as a child process) on files the test
// writes: the dry run's report that imports nothing, the import and its report, a second run that
// adds nothing, the category option, and a damaged file that names where, exits non-zero and
// imports nothing.
#include "DiaryFiles.h"
#include "PngBytes.h"
#include "ProgramRun.h"

#include "exchange/ImportLedger.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using Files = QMap<QString, QByteArray>;

namespace {

// Two Markdown notes whose file names carry their dates, one at the top and one in a year
// subfolder, so the dry-run row can expect one note counted under 2023 and one under 2024.
const Files twoDays{{QStringLiteral("2024-03-05 2107.md"), QByteArrayLiteral("# 晚饭\n面条")},
                    {QStringLiteral("2023/2023-01-01.md"), QByteArrayLiteral("新年第一天")}};

// The added file's third line, "date: yesterday", is a front-matter date that is not a date. That
// is why the damaged rows expect "第 3 行" next to the file's relative path.
Files withDamaged()
{
    Files files = twoDays;
    files.insert(QStringLiteral("2024/坏.md"), QByteArrayLiteral("---\ntitle: \"x\"\ndate: yesterday\n---\n"));
    return files;
}

} // namespace

class TestCliImport : public QObject
{
    Q_OBJECT

private:
    // Every call points the binary at the given data folder through --data-dir, so each test's
    // notes stay inside its own temporary directory. The child inherits the test's environment
    // unchanged.
    ProgramRun run(const QString &dataDir, const QStringList &args)
    {
        return runProgram(QStringLiteral(ORVALEN_BINARY), QStringList{QStringLiteral("--data-dir"), dataDir} + args,
                          QProcessEnvironment::systemEnvironment());
    }

    int noteCount(const QString &dataDir)
    {
        // Counts notes by asking the binary itself for "info --json" rather than reading the data
        // folder.
        const ProgramRun r = run(dataDir, {QStringLiteral("info"), QStringLiteral("--json")});
        // The result is -1 when stdout is not a JSON object or has no "notes" key, because of the
        // toInt(-1) default. Callers check for that before trusting the count.
        return QJsonDocument::fromJson(r.out.toUtf8()).object().value(QStringLiteral("notes")).toInt(-1);
    }

private slots:
    // One row per import scenario: the exit code to expect, how many notes the run must add, and
    // text the matching output stream must contain.
    void import_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<Files>("files");
        QTest::addColumn<QString>("entry"); // the file to import inside the folder; none: the folder
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("added");
        QTest::addColumn<QStringList>("printed"); // on stdout, or on stderr for a failure

        // A dry run exits 0 and adds nothing, yet its report already counts the two notes and
        // splits them by year.
        QTest::addRow("dry run reports and imports nothing")
            << QStringLiteral("md") << twoDays << QString() << QStringList{QStringLiteral("--dry-run")} << 0 << 0
            << QStringList{QStringLiteral("将导入 2 篇日记、0 张图片"), QStringLiteral("2023 年 1 篇，2024 年 1 篇")};
        QTest::addRow("import") << QStringLiteral("md") << twoDays << QString() << QStringList{} << 0 << 2
                                << QStringList{QStringLiteral("已导入 2 篇日记、0 张图片")};
        QTest::addRow("into one category")
            << QStringLiteral("md") << twoDays << QString()
            << QStringList{QStringLiteral("--category"), QStringLiteral("搬家")} << 0 << 2
            << QStringList{QStringLiteral("已导入 2 篇日记"), QStringLiteral("新建了分类：搬家")};
        // The .txt file is not a diary note, so only one note is added and the report lists the
        // skipped name.
        QTest::addRow("skipped files are listed")
            << QStringLiteral("md")
            << Files{{QStringLiteral("2024-01-01.md"), QByteArrayLiteral("好")},
                     {QStringLiteral("notes.txt"), QByteArrayLiteral("不是")}}
            << QString() << QStringList{} << 0 << 1
            << QStringList{QStringLiteral("跳过（1 项）"), QStringLiteral("notes.txt")};
        // Two good files sit beside the damaged one, yet added is 0. One bad file stops the whole
        // import, and the run exits with 1.
        QTest::addRow("damaged file names file and line")
            << QStringLiteral("md") << withDamaged() << QString() << QStringList{} << 1 << 0
            << QStringList{QStringLiteral("2024/坏.md 第 3 行"), QStringLiteral("没有导入任何内容")};
        // Even without --dry-run's write step, the dry run must still parse every file and report
        // the damaged line.
        QTest::addRow("damaged file, dry run")
            << QStringLiteral("md") << withDamaged() << QString() << QStringList{QStringLiteral("--dry-run")} << 1 << 0
            << QStringList{QStringLiteral("2024/坏.md 第 3 行")};
        // A wrong option exits with 2 and prints usage. Because the code is non-zero, the check
        // reads stderr.
        QTest::addRow("unknown option") << QStringLiteral("md") << twoDays << QString()
                                        << QStringList{QStringLiteral("--format-of-nothing")} << 2 << 0
                                        << QStringList{QStringLiteral("usage: orvalen import")};

        // Each other diary's export, through the same command.
        QTest::addRow("jrnl")
            << QStringLiteral("jrnl")
            << Files{{QStringLiteral("journal.json"),
                      QByteArrayLiteral(
                          "{\"tags\": {\"@work\": 1}, \"entries\": [\n"
                          "                {\"title\": \"上班\", \"body\": \"开会\", \"date\": \"2024-03-05\", "
                          "\"time\": \"09:30\", \"tags\": [\"@work\"], \"starred\": true},\n"
                          "                {\"title\": \"周末\", \"body\": \"爬山\", \"date\": \"2024-03-09\", "
                          "\"time\": \"08:00\", \"tags\": [], \"starred\": false}]}")}}
            << QStringLiteral("journal.json") << QStringList{} << 0 << 2
            << QStringList{QStringLiteral("已导入 2 篇日记"), QStringLiteral("2024 年 2 篇")};
        // Day 7's text is empty, so it becomes the one skipped item. Days 5 and 6 become the two
        // notes.
        QTest::addRow("RedNotebook")
            << QStringLiteral("rednotebook")
            << Files{{QStringLiteral("2024-03.txt"),
                      QByteArrayLiteral("5: {text: 第一天}\n6: {Tags: {旅行: null}, text: 第二天}\n7: {text: ''}\n")}}
            << QString() << QStringList{} << 0 << 2
            << QStringList{QStringLiteral("已导入 2 篇日记"), QStringLiteral("跳过（1 项）")};
        // entry is empty here, so the folder holding Journal.json is passed, not the file.
        QTest::addRow("Day One folder")
            << QStringLiteral("dayone")
            << Files{{QStringLiteral("Journal.json"),
                      QByteArrayLiteral("{\"metadata\": {\"version\": \"1.0\"}, \"entries\": [{\"uuid\": \"A1\",\n"
                                        "                \"creationDate\": \"2024-03-05T13:07:00Z\", \"timeZone\": "
                                        "\"Asia/Shanghai\", \"text\": \"# 海边\\n看日落\",\n"
                                        "                \"tags\": [\"旅行\"]}]}")}}
            << QString() << QStringList{} << 0 << 1 << QStringList{QStringLiteral("已导入 1 篇日记")};
        // The JSON breaks at "{,". This row checks only that the file is named, not a line number.
        QTest::addRow("jrnl, damaged") << QStringLiteral("jrnl")
                                       << Files{{QStringLiteral("journal.json"),
                                                 QByteArrayLiteral("{\"entries\": [\n{,\n]}")}}
                                       << QStringLiteral("journal.json") << QStringList{} << 1 << 0
                                       << QStringList{QStringLiteral("journal.json"),
                                                      QStringLiteral("没有导入任何内容")};
    }

    void import()
    {
        QFETCH(QString, format);
        QFETCH(Files, files);
        QFETCH(QString, entry);
        QFETCH(QStringList, options);
        QFETCH(int, code);
        QFETCH(int, added);
        QFETCH(QStringList, printed);
        // Each row gets a fresh data folder and a fresh source folder, so rows cannot see each
        // other's notes.
        QTemporaryDir data, source;
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            DiaryFiles::writeFile(source.filePath(it.key()), it.value());
        // Later counts are compared with this baseline rather than with zero, so only the notes
        // this import adds are judged.
        const int before = noteCount(data.path());
        QVERIFY(before >= 0);

        // An empty entry means the whole source folder is imported; otherwise only that one file
        // inside it is.
        const QString path = entry.isEmpty() ? source.path() : source.filePath(entry);
        const ProgramRun r = run(data.path(), QStringList{QStringLiteral("import"), format, path} + options);
        QCOMPARE(r.code, code);
        // Success reports go to stdout and failures to stderr, so only the stream that matches the
        // expected code is searched.
        const QString shown = code == 0 ? r.out : r.err;
        for (const QString &line : printed)
            QVERIFY2(shown.contains(line), qPrintable(r.out + r.err));
        QCOMPARE(noteCount(data.path()), before + added);
        // The import ledger file must exist exactly when notes were added. Dry runs, failures and
        // unknown options leave none.
        QCOMPARE(QFile::exists(data.filePath(QStringLiteral("databases/") + ImportLedger::fileName())), added > 0);
    }

    // `orvalen import` killed at random moments (SIGKILL), from before the diary opens to the moves of
    // the pictures after the commit: the next import finishes what the killed one left, and then the
    // diary holds every note exactly once, with every picture, and no work folder is left.
    void killedAnywhere_nextImportCompletes()
    {
        // Forty notes, each linking its own picture. Hue i*9 and width 200+i differ for every i,
        // so no two PNGs are alike.
        constexpr int days = 40;
        QTemporaryDir source;
        Files pictures;
        for (int i = 0; i < days; ++i) {
            const QString name = QStringLiteral("p%1.png").arg(i);
            pictures.insert(name, pngBytes(QColor::fromHsv(i * 9, 200, 200), QSize(200 + i, 150)));
            DiaryFiles::writeFile(source.filePath(QStringLiteral("assets/") + name), pictures.value(name));
            const QDate day = QDate(2024, 1, 1).addDays(i);
            DiaryFiles::writeFile(source.filePath(day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".md")),
                                  QStringLiteral("# 第 %1 天\n![](assets/%2)\n").arg(i).arg(name).toUtf8());
        }
        const QStringList args{QStringLiteral("import"), QStringLiteral("md"), source.path()};
        // Imported pictures end up under documents/assets/image. Comparing that tree with the
        // source map checks names and bytes together.
        const auto imagesOf = [](const QTemporaryDir &data) {
            return DiaryFiles::tree(data.filePath(QStringLiteral("documents/assets/image")));
        };

        // One whole import gives the length to spread the kills over.
        QTemporaryDir whole;
        const int before = noteCount(whole.path());
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(run(whole.path(), args).code, 0);
        // The 50 ms floor keeps the random range non-empty even when the reference import finishes
        // almost at once.
        const qint64 length = qMax<qint64>(clock.elapsed(), 50);
        QCOMPARE(noteCount(whole.path()), before + days);
        QCOMPARE(imagesOf(whole), pictures);

        // A fixed seed makes the eight kill moments the same on every test run.
        QRandomGenerator random(20261216);
        int killed = 0;
        for (int round = 0; round < 8; ++round) {
            QTemporaryDir data;
            // Each kill moment falls between 0 and the reference import's length in milliseconds.
            const qint64 at = qint64(random.bounded(double(length)));
            QProcess p;
            p.start(QStringLiteral(ORVALEN_BINARY), QStringList{QStringLiteral("--data-dir"), data.path()} + args);
            QVERIFY(p.waitForStarted());
            clock.restart();
            // Polls in 1 ms steps until the moment arrives, stopping early if the import finishes
            // by itself first.
            while (clock.elapsed() < at && !p.waitForFinished(1)) {
            }
            // Only a still-running process is killed and counted. A round where the import already
            // ended still checks the rerun below.
            if (p.state() != QProcess::NotRunning) {
                p.kill();
                ++killed;
            }
            // Waits after kill() so the killed process is gone before the next import opens the
            // same data folder.
            p.waitForFinished();

            // The rerun uses the same data folder and source. It must succeed and leave the same
            // forty notes and pictures that a single uninterrupted import gives.
            const ProgramRun again = run(data.path(), args);
            QVERIFY2(again.code == 0, qPrintable(QStringLiteral("round %1: ").arg(round) + again.err));
            QCOMPARE(noteCount(data.path()), before + days);
            QCOMPARE(imagesOf(data), pictures);
            // Whatever a killed run left in tmp/import must be cleaned up by the rerun.
            QCOMPARE(DiaryFiles::entries(data.filePath(QStringLiteral("tmp/import"))), QStringList());
        }
        // If no round caught the import still running, nothing above was tested under a kill, so
        // the test fails.
        QVERIFY(killed > 0);
    }

    // The same folder twice: the second run adds nothing and says why.
    void importTwice_addsNothing()
    {
        QTemporaryDir data, source;
        for (auto it = twoDays.cbegin(); it != twoDays.cend(); ++it)
            DiaryFiles::writeFile(source.filePath(it.key()), it.value());
        const QStringList args{QStringLiteral("import"), QStringLiteral("md"), source.path()};
        QCOMPARE(run(data.path(), args).code, 0);
        // The count after the first run is the reference. The second run must leave it unchanged.
        const int after = noteCount(data.path());
        const ProgramRun again = run(data.path(), args);
        QCOMPARE(again.code, 0);
        QVERIFY2(again.out.contains(QStringLiteral("已导入 0 篇日记")), qPrintable(again.out));
        // The report must give the reason: both notes were skipped as already imported.
        QVERIFY2(again.out.contains(QStringLiteral("以前导入过而跳过：2 篇")), qPrintable(again.out));
        QCOMPARE(noteCount(data.path()), after);
    }
};

QTEST_GUILESS_MAIN(TestCliImport)
#include "tst_cliimport.moc"
