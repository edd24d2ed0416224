// `orvalen backup DIR` and `orvalen restore FILE`, run as a user would: restore a dump into one
// diary, back it up, restore the archive into a fresh diary, and see failures change nothing.
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// code stays -1 when the process times out or does not exit normally; out and err hold its decoded
// stdout and stderr.
struct Run
{
    int code = -1;
    QString out;
    QString err;
};

} // namespace

class TestBackupCli : public QObject
{
    Q_OBJECT

private:
    QString m_binary;
    QTemporaryDir m_dir;

    Run run(const QString &dataDir, const QStringList &args)
    {
        QProcess p;
        p.start(m_binary, QStringList{QStringLiteral("--data-dir"), dataDir} + args);
        // Two-minute limit; on timeout a default Run comes back with code -1 and empty output.
        if (!p.waitForFinished(120000))
            return {};
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    int noteCount(const QString &dataDir)
    {
        const Run r = run(dataDir, {QStringLiteral("info"), QStringLiteral("--json")});
        // Reads the notes field of info --json; -1 when the output is not such JSON, so a failed
        // run never matches a real count.
        return QJsonDocument::fromJson(r.out.toUtf8()).object().value(QStringLiteral("notes")).toInt(-1);
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase();
    void backupThenRestore_intoAFreshDiary();
    void failures_exitNonZeroAndChangeNothing();
};

void TestBackupCli::initTestCase()
{
    const QString dir = QCoreApplication::applicationDirPath();
    // Both candidates are tried and the last executable one wins, covering a binary under src/app
    // or next to the tests; the canonical path resolves symlinks.
    for (const QString &candidate : {dir + QStringLiteral("/../src/app/orvalen"), dir + QStringLiteral("/orvalen")}) {
        if (QFileInfo(candidate).isExecutable())
            m_binary = QFileInfo(candidate).canonicalFilePath();
    }
    QVERIFY2(!m_binary.isEmpty(), "the orvalen binary is not built");
    QVERIFY(m_dir.isValid());
}

void TestBackupCli::backupThenRestore_intoAFreshDiary()
{
    const QString dump = path(QStringLiteral("data.json"));
    QFile f(dump);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // A version-2 dump with two notes; the second has no weatherLevel or moodLevel, and the first
    // has an escaped quote and a newline in its content.
    f.write(R"({"version":2,"platform":"windows","tables":[{"name":"note","data":[)"
            R"({"id":1,"title":"一","content":"正文 \"q\"\n","categoryId":-1,"weather":1,"weatherLevel":0,)"
            R"("location":"","isRemove":0,"time":1690000000000,"mood":"MOOD_HAPPY","moodLevel":"LOW","contentType":2},)"
            R"({"id":2,"title":"二","content":"","categoryId":-1,"weather":1,"location":"","isRemove":0,)"
            R"("time":1690000000001,"mood":"MOOD_SAD","contentType":2}]},{"name":"category","data":[]}]})");
    f.close();

    const QString first = path(QStringLiteral("first"));
    Run r = run(first, {QStringLiteral("restore"), dump});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(noteCount(first), 2);

    QDir().mkpath(path(QStringLiteral("out")));
    r = run(first, {QStringLiteral("backup"), path(QStringLiteral("out"))});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // backup prints the path of the archive it wrote on stdout.
    const QString archive = r.out.trimmed();
    QVERIFY2(archive.endsWith(QStringLiteral("-backup.zip")), qPrintable(archive));
    QVERIFY(QFileInfo(archive).isFile());
    // The archive lands directly in the given folder, not below it.
    QCOMPARE(QFileInfo(archive).absolutePath(), QFileInfo(path(QStringLiteral("out"))).absoluteFilePath());

    const QString second = path(QStringLiteral("second"));
    // A fresh data folder, so the note count can only come from the archive.
    r = run(second, {QStringLiteral("restore"), archive});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(noteCount(second), 2);
}

void TestBackupCli::failures_exitNonZeroAndChangeNothing()
{
    const QString diary = path(QStringLiteral("third"));
    const QString dump = path(QStringLiteral("one.json"));
    QFile f(dump);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // A minimal dump with no version or platform, holding one note; it sets up the diary the
    // failures must leave alone.
    f.write(R"({"tables":[{"name":"note","data":[{"id":5,"title":"t","content":"c","categoryId":-1,"weather":1,)"
            R"("location":"","isRemove":0,"time":5,"mood":"M","contentType":2}]}]})");
    f.close();
    QCOMPARE(run(diary, {QStringLiteral("restore"), dump}).code, 0);

    const QString fake = path(QStringLiteral("fake.zip"));
    QFile z(fake);
    QVERIFY(z.open(QIODevice::WriteOnly));
    z.write("not a zip");
    z.close();
    // A file that is not a zip must fail with a message and leave the single note in place.
    Run r = run(diary, {QStringLiteral("restore"), fake});
    QVERIFY(r.code != 0);
    QVERIFY2(r.err.contains(QStringLiteral("not a ZIP archive")), qPrintable(r.err));
    QCOMPARE(noteCount(diary), 1);

    r = run(diary, {QStringLiteral("restore"), path(QStringLiteral("missing.zip"))});
    QVERIFY(r.code != 0);
    // A folder that does not exist is refused rather than created.
    r = run(diary, {QStringLiteral("backup"), path(QStringLiteral("no-such-folder"))});
    QVERIFY(r.code != 0);
    QVERIFY2(r.err.contains(QStringLiteral("not a folder")), qPrintable(r.err));
    // Without a folder, backup fails and prints usage.
    r = run(diary, {QStringLiteral("backup")});
    QVERIFY(r.code != 0);
    QVERIFY(r.err.contains(QStringLiteral("usage")));
}

QTEST_GUILESS_MAIN(TestBackupCli)
#include "tst_backupcli.moc"
