// `orvalen import` run as a user would (the real binary as a child process) on folders the test
// writes: the dry run's report that imports nothing, the import and its report, a second run that
// adds nothing, the category option, and a damaged file that names where, exits non-zero and
// imports nothing.
#include "DiaryFiles.h"
#include "ProgramRun.h"

#include "exchange/ImportLedger.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using Files = QMap<QString, QByteArray>;

namespace {

const Files twoDays{{QStringLiteral("2024-03-05 2107.md"), QByteArrayLiteral("# 晚饭\n面条")},
                    {QStringLiteral("2023/2023-01-01.md"), QByteArrayLiteral("新年第一天")}};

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
    ProgramRun run(const QString &dataDir, const QStringList &args)
    {
        return runProgram(QStringLiteral(ORVALEN_BINARY), QStringList{QStringLiteral("--data-dir"), dataDir} + args,
                          QProcessEnvironment::systemEnvironment());
    }

    int noteCount(const QString &dataDir)
    {
        const ProgramRun r = run(dataDir, {QStringLiteral("info"), QStringLiteral("--json")});
        return QJsonDocument::fromJson(r.out.toUtf8()).object().value(QStringLiteral("notes")).toInt(-1);
    }

private slots:
    void import_data()
    {
        QTest::addColumn<Files>("files");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("added");
        QTest::addColumn<QStringList>("printed"); // on stdout, or on stderr for a failure

        QTest::addRow("dry run reports and imports nothing")
            << twoDays << QStringList{QStringLiteral("--dry-run")} << 0 << 0
            << QStringList{QStringLiteral("将导入 2 篇日记、0 张图片"), QStringLiteral("2023 年 1 篇，2024 年 1 篇")};
        QTest::addRow("import") << twoDays << QStringList{} << 0 << 2
                                << QStringList{QStringLiteral("已导入 2 篇日记、0 张图片")};
        QTest::addRow("into one category")
            << twoDays << QStringList{QStringLiteral("--category"), QStringLiteral("搬家")} << 0 << 2
            << QStringList{QStringLiteral("已导入 2 篇日记"), QStringLiteral("新建了分类：搬家")};
        QTest::addRow("skipped files are listed")
            << Files{{QStringLiteral("2024-01-01.md"), QByteArrayLiteral("好")},
                     {QStringLiteral("notes.txt"), QByteArrayLiteral("不是")}}
            << QStringList{} << 0 << 1 << QStringList{QStringLiteral("跳过（1 项）"), QStringLiteral("notes.txt")};
        QTest::addRow("damaged file names file and line")
            << withDamaged() << QStringList{} << 1 << 0
            << QStringList{QStringLiteral("2024/坏.md 第 3 行"), QStringLiteral("没有导入任何内容")};
        QTest::addRow("damaged file, dry run") << withDamaged() << QStringList{QStringLiteral("--dry-run")} << 1 << 0
                                               << QStringList{QStringLiteral("2024/坏.md 第 3 行")};
        QTest::addRow("unknown option") << twoDays << QStringList{QStringLiteral("--format-of-nothing")} << 2 << 0
                                        << QStringList{QStringLiteral("usage: orvalen import")};
    }

    void import()
    {
        QFETCH(Files, files);
        QFETCH(QStringList, options);
        QFETCH(int, code);
        QFETCH(int, added);
        QFETCH(QStringList, printed);
        QTemporaryDir data, source;
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            DiaryFiles::writeFile(source.filePath(it.key()), it.value());
        const int before = noteCount(data.path());
        QVERIFY(before >= 0);

        const ProgramRun r =
            run(data.path(), QStringList{QStringLiteral("import"), QStringLiteral("md"), source.path()} + options);
        QCOMPARE(r.code, code);
        const QString shown = code == 0 ? r.out : r.err;
        for (const QString &line : printed)
            QVERIFY2(shown.contains(line), qPrintable(r.out + r.err));
        QCOMPARE(noteCount(data.path()), before + added);
        QCOMPARE(QFile::exists(data.filePath(QStringLiteral("databases/") + ImportLedger::fileName())), added > 0);
    }

    // The same folder twice: the second run adds nothing and says why.
    void importTwice_addsNothing()
    {
        QTemporaryDir data, source;
        for (auto it = twoDays.cbegin(); it != twoDays.cend(); ++it)
            DiaryFiles::writeFile(source.filePath(it.key()), it.value());
        const QStringList args{QStringLiteral("import"), QStringLiteral("md"), source.path()};
        QCOMPARE(run(data.path(), args).code, 0);
        const int after = noteCount(data.path());
        const ProgramRun again = run(data.path(), args);
        QCOMPARE(again.code, 0);
        QVERIFY2(again.out.contains(QStringLiteral("已导入 0 篇日记")), qPrintable(again.out));
        QVERIFY2(again.out.contains(QStringLiteral("以前导入过而跳过：2 篇")), qPrintable(again.out));
        QCOMPARE(noteCount(data.path()), after);
    }
};

QTEST_GUILESS_MAIN(TestCliImport)
#include "tst_cliimport.moc"
