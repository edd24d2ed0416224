// The command line, run as a user would (the real `orvalen` binary as a child process): info on a
// fresh folder, list / search / stats over planted notes, backup and restore from one diary into a
// fresh one, and failures that exit non-zero and change nothing. Also: the window and the commands
// use one diary, the reading commands work beside a running copy without writing anything, and
// restore asks first on a terminal.
#include "ApacheWebDav.h"
#include "ProgramRun.h"
#include "backup/AppArchive.h"
#include "model/Category.h"
#include "prefs/Box.h"
#include "prefs/NoteHive.h"
#include "store/AppDB.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Run = ProgramRun;

// Every file under `dir` with its bytes. Lock files are left out: closing a descriptor of a lock file
// would drop the locks this process holds on it.
QMap<QString, QByteArray> treeBytes(const QString &dir)
{
    // Keyed by full path, so comparing two snapshots catches files added, removed or changed in
    // any byte.
    QMap<QString, QByteArray> files;
    // Dot files and every subfolder are included.
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.fileName().endsWith(QLatin1String(".lock")))
            continue;
        // A file that cannot be opened still appears, with a fixed marker in place of its bytes.
        files.insert(f.fileName(), f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)"));
    }
    return files;
}

// Replaces each argument "@NAME" by the path of NAME in `dir`.
QStringList inDir(const QTemporaryDir &dir, QStringList args)
{
    // Only arguments that start with "@" change: "@fake.zip" becomes the path of fake.zip in the
    // folder. "--mood" and plain words pass through unchanged.
    for (QString &a : args) {
        if (a.startsWith(QLatin1Char('@')))
            a = dir.filePath(a.mid(1));
    }
    return args;
}

// The ids of the notes of a printed JSON array, and the keys of each note in the order printed
// (QJsonDocument sorts members, so the keys are read from the text).
QList<qint64> noteIds(const QString &json)
{
    QList<qint64> ids;
    // Output that is not a JSON array gives an empty list, so a failed command compares as
    // printing no notes. A note without an id shows as -1.
    const QJsonArray notes = QJsonDocument::fromJson(json.toUtf8()).array();
    for (const QJsonValue &n : notes)
        ids << n.toObject().value(QStringLiteral("id")).toInteger(-1);
    return ids;
}

QStringList printedKeys(const QString &json)
{
    QStringList keys;
    // Any quoted run of ASCII letters followed by a colon counts as a key. No planted value holds
    // such text, so every match is a key.
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("\"([A-Za-z]+)\":")).globalMatch(json);
    while (it.hasNext())
        keys << it.next().captured(1);
    return keys;
}

void writeDump(const QString &path, int notes)
{
    QByteArray rows;
    // Builds ids 1 to notes, with titles "t1"… and times of 1… ms, and a comma before every row
    // but the first. With notes = 2 the array reads {…"id":1…},{…"id":2…}.
    for (int i = 1; i <= notes; ++i)
        rows += QStringLiteral(R"(%1{"id":%2,"title":"t%2","content":"c","categoryId":-1,"weather":1,"location":"",)"
                               R"("isRemove":0,"time":%2,"mood":"M","contentType":2})")
                    .arg(i > 1 ? QStringLiteral(",") : QString())
                    .arg(i)
                    .toUtf8();
    QFile f(path);
    // A failed open is recorded as a test failure, but QVERIFY only returns from this helper; the
    // calling case goes on.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(R"({"tables":[{"name":"note","data":[)" + rows + "]}]}");
}

} // namespace

class TestCli : public QObject
{
    Q_OBJECT

private:
    // The canonical path of the built binary, set in initTestCase. Every run starts it as a child
    // process.
    QString m_binary;
    // One temporary folder serves the whole run. Each case works in subfolders of its own names,
    // so two cases or two data rows must never share a name.
    QTemporaryDir m_dir;

    Run run(const QString &dataDir, const QStringList &args) { return runWith(dataDir, args, {}, {}); }

    // With `env` added to the environment and `input` on standard input.
    Run runWith(const QString &dataDir, const QStringList &args, const QStringList &env, const QByteArray &input)
    {
        // Each pair splits at its first "=", so "A=b=c" sets A to "b=c". The rest of the
        // environment is the test's own.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString &pair : env)
            environment.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        // --data-dir always comes before the command's own arguments.
        return runProgram(m_binary, QStringList{QStringLiteral("--data-dir"), dataDir} + args, environment, input);
    }

    int noteCount(const QString &dataDir)
    {
        // Gives -1 when info fails or prints no count, a value no real diary count equals.
        const Run r = run(dataDir, {QStringLiteral("info"), QStringLiteral("--json")});
        return QJsonDocument::fromJson(r.out.toUtf8()).object().value(QStringLiteral("notes")).toInt(-1);
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // The diary of the list and search cases: four notes planted as rows (times in UTC; the test
    // runs in Asia/Shanghai), two live and two in the trash (stored oldest first), two in category 5.
    QString plantedDiary() const { return path(QStringLiteral("planted")); }
    // The diary of the failure cases: one note, which every failure must leave in place.
    QString failingDiary() const { return path(QStringLiteral("failing")); }

    // Runs orvalen with `args` on a pseudo terminal, writes `answer` once it asks "(y/N)", and returns
    // the exit code with everything it wrote to the terminal.
    // With `env` ("NAME=VALUE") set for the child.
    Run runOnTerminal(const QStringList &args, const QByteArray &answer, const QStringList &env = {})
    {
        QList<QByteArray> bytes;
        // execv neither searches PATH nor takes extra variables. With env given, the child
        // therefore starts as /usr/bin/env NAME=VALUE… followed by the binary's canonical path.
        if (!env.isEmpty()) {
            bytes << QByteArray("/usr/bin/env");
            for (const QString &pair : env)
                bytes << pair.toUtf8();
        }
        bytes << QFile::encodeName(m_binary);
        for (const QString &a : args)
            bytes << a.toUtf8();
        // The pointers point into the QByteArrays in bytes, which stay alive and unchanged until
        // execv.
        std::vector<char *> argv;
        for (QByteArray &b : bytes)
            argv.push_back(b.data());
        argv.push_back(nullptr);
        int master = -1;
        // The child gets a new pseudo terminal as its standard input, output and error, so the
        // binary finds itself on a terminal. master is the test's end of it.
        const pid_t child = ::forkpty(&master, nullptr, nullptr, nullptr);
        if (child < 0)
            return {};
        // In the child, execv replaces the process. If exec fails, _exit leaves at once with 127,
        // without running the copied parent's destructors or exit handlers.
        if (child == 0) {
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        QByteArray seen;
        bool answered = false;
        bool timedOut = false;
        for (;;) {
            pollfd p{master, POLLIN, 0};
            // Two minutes without output count as a hang: the loop stops and the child is killed
            // below.
            const int ready = ::poll(&p, 1, 120000);
            if (ready <= 0) {
                timedOut = ready == 0;
                break;
            }
            char buf[512];
            const ssize_t n = ::read(master, buf, sizeof buf);
            // Once the child's side of the terminal is closed, read returns 0 or fails, which ends
            // the loop.
            if (n <= 0)
                break; // the child closed the terminal
            seen.append(buf, n);
            // The answer is written once, at the first "(y/N)". An empty answer writes nothing,
            // and a prompt split across two reads is still found because seen accumulates.
            if (!answered && seen.contains("(y/N)")) {
                answered = true;
                if (::write(master, answer.constData(), size_t(answer.size())) != answer.size())
                    break;
            }
        }
        if (timedOut)
            ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(master);
        // -1 stands for a hang or a death by signal; otherwise the child's exit status is
        // returned.
        const int code = !timedOut && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // Everything the child writes goes through the one terminal. Standard output and error
        // therefore arrive mixed in out, and err stays empty.
        return {code, QString::fromUtf8(seen), QString()};
    }

private slots:
    void initTestCase();
    void info_onAFreshFolder_createsTheDiary();
    void backup_ofAFreshDiary_makesFilesOnlyTheOwnerReads();
    void listAndSearch_printTheNotesInListOrder_data();
    void listAndSearch_printTheNotesInListOrder();
    void list_withoutJson_printsOneLinePerNote();
    void stats_printsTheCountsAndTheFourSeries();
    void backupThenRestore_intoAFreshDiary();
    void failures_exitNonZeroAndChangeNothing_data();
    void failures_exitNonZeroAndChangeNothing();
    void withoutDataDir_windowAndCommandsUseOneDiary();
    void besideARunningCopy_readingCommandsWork_andWriteNothing();
    void besideARunningCopy_restoreIsRefused();
    void export_besideARunningCopy_writesEachFormat();
    void export_refusedArguments_writeNothing_data();
    void export_refusedArguments_writeNothing();
    void backupsBesideRestores_holdOneWholeDiaryEach();
    void restore_onATerminal_asksFirst_data();
    void restore_onATerminal_asksFirst();
    void unknownWord_exitsTwoWithTheUsage_data();
    void unknownWord_exitsTwoWithTheUsage();
    void helpAndVersion_needNoDisplay_data();
    void helpAndVersion_needNoDisplay();
    void webdav_loginBackupListRestore_againstApache();
    void webdav_login_storesOnlyAnAnsweringAccount_data();
    void webdav_login_storesOnlyAnAnsweringAccount();
    void webdav_login_passwordInTheUrl_isTakenOutAndSealed();
    void webdav_failures_exitNonZeroWithTheReason_data();
    void webdav_failures_exitNonZeroWithTheReason();
    void addThenShow_storesEveryFieldGiven_data();
    void addThenShow_storesEveryFieldGiven();
    void edit_changesOnlyWhatIsGiven_andTrashRoundTrip();
    void noteCommands_refused_changeNothing_data();
    void noteCommands_refused_changeNothing();
    void standardInput_dash_givesTheText();
    void onATerminal_theEditorWritesTheNote_data();
    void onATerminal_theEditorWritesTheNote();
    void purge_onATerminal_asksFirst_data();
    void purge_onATerminal_asksFirst();
    void concurrentAdds_beside_aWriter_keepEveryNote();

private:
    // A diary made by the command line, with one category "工作" planted as a row; returns its folder.
    QString diaryWithCategory(const QString &name)
    {
        const QString diary = path(name);
        // info creates the diary and its database. An empty return tells the caller that this
        // failed.
        if (run(diary, {QStringLiteral("info")}).code != 0)
            return QString();
        AppDB db;
        // The database calls return futures. Each one is waited for, so the row exists before the
        // next command runs.
        db.open(diary + QStringLiteral("/databases")).waitForFinished();
        Category work;
        // 77 is the id the add and edit cases expect for this category.
        work.id = 77;
        work.categoryName = QStringLiteral("工作");
        db.categoryDao().insert(work).waitForFinished();
        db.close();
        return diary;
    }

    QJsonObject shown(const QString &diary, const QString &id)
    {
        return QJsonDocument::fromJson(run(diary, {QStringLiteral("show"), id, QStringLiteral("--json")}).out.toUtf8())
            .object();
    }

    // Everything the list commands print, live and trash: what a refused command must leave alone.
    QString everyNote(const QString &diary)
    {
        // For a diary with no notes this reads "[]\n[]\n".
        return run(diary, {QStringLiteral("list"), QStringLiteral("--json")}).out +
               run(diary, {QStringLiteral("list"), QStringLiteral("--trash"), QStringLiteral("--json")}).out;
    }

    // A shell script standing in for the person's editor: it runs `body` with the file as $1.
    QString editorScript(const QString &name, const QString &body)
    {
        const QString file = path(name);
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        f.write(("#!/bin/sh\n" + body + "\n").toUtf8());
        f.close();
        // Owner-only read, write and execute: the script must be executable to run as $EDITOR.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return file;
    }
};

void TestCli::initTestCase()
{
    // ORVALEN_BINARY is a string macro. Resolving it once lets runOnTerminal hand the path
    // straight to execv.
    m_binary = QFileInfo(QStringLiteral(ORVALEN_BINARY)).canonicalFilePath();
    QVERIFY2(QFileInfo(m_binary).isExecutable(), ORVALEN_BINARY " is not built");
    QVERIFY(m_dir.isValid());

    // The planted diary: made by the command line, then rows written straight into its database.
    QCOMPARE(run(plantedDiary(), {QStringLiteral("info")}).code, 0);
    {
        AppDB db;
        db.open(plantedDiary() + QStringLiteral("/databases")).waitForFinished();
        const QString cols = QStringLiteral("id, title, content, contentType, weather, weatherLevel, mood, moodLevel, "
                                            "location, time, categoryId, isRemove");
        // In local time (UTC+8), note 1 falls at 2023-01-01 08:00 and note 2 at 2023-01-31 23:59.
        // The trashed note 3 falls at 2023-01-02 08:00 and note 4 at 2023-01-29 21:46. Notes 1 and
        // 3 are in category 5, and only note 1 has MOOD_SAD.
        const QString sql =
            QStringLiteral(
                "INSERT INTO note (%1) VALUES (1, 'Alpha', 'walk in the park', 2, 1, 0, 'MOOD_SAD', 'LOW', '', "
                "1672531200000, 5, 0);"
                "INSERT INTO note (%1) VALUES (2, '', 'Park', 2, 1, 0, 'MOOD_HAPPY', 'LOW', '', "
                "1675180740000, -1, 0);"
                "INSERT INTO note (%1) VALUES (3, '', 'park', 2, 1, 0, 'MOOD_HAPPY', 'LOW', '', "
                "1672617600000, 5, 1);"
                "INSERT INTO note (%1) VALUES (4, 'later', 'x', 2, 1, 0, 'MOOD_HAPPY', 'LOW', '', "
                "1675000000000, -1, 1);")
                .arg(cols);
        // The statements run through the database's worker and are waited for before the
        // connection closes.
        db.worker().run([&db, sql] { db.getDB().exec(sql); }).waitForFinished();
        db.close();
    }

    // The failing diary with its one note, a file that only calls itself a ZIP archive, and a file
    // given where a data folder belongs.
    const QString dump = path(QStringLiteral("one.json"));
    QFile f(dump);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(R"({"tables":[{"name":"note","data":[{"id":5,"title":"t","content":"c","categoryId":-1,"weather":1,)"
            R"("location":"","isRemove":0,"time":5,"mood":"M","contentType":2}]}]})");
    f.close();
    // Restoring this JSON dump builds the failing diary with its one note, id 5.
    QCOMPARE(run(failingDiary(), {QStringLiteral("restore"), dump}).code, 0);
    QFile z(path(QStringLiteral("fake.zip")));
    QVERIFY(z.open(QIODevice::WriteOnly));
    // The name ends in .zip but the content is plain text, so the restore must judge by content,
    // not by name.
    z.write("not a zip");
    z.close();
    QFile notAFolder(path(QStringLiteral("not-a-folder")));
    QVERIFY(notAFolder.open(QIODevice::WriteOnly));
    // Each failure row later checks that this file still holds exactly "x".
    notAFolder.write("x");
}

void TestCli::info_onAFreshFolder_createsTheDiary()
{
    const QString diary = path(QStringLiteral("fresh"));
    const Run r = run(diary, {QStringLiteral("info"), QStringLiteral("--json")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QJsonObject j = QJsonDocument::fromJson(r.out.toUtf8()).object();
    QCOMPARE(j.value(QStringLiteral("notes")).toInt(-1), 0);
    // toBool(false) makes a missing key fail the comparison, just as a false value would.
    QCOMPARE(j.value(QStringLiteral("settings")).toObject().value(QStringLiteral("first")).toBool(false), true);
    QVERIFY(QFileInfo(diary + QStringLiteral("/databases/note.db")).isFile());
}

void TestCli::backup_ofAFreshDiary_makesFilesOnlyTheOwnerReads()
{
    const QString diary = path(QStringLiteral("private"));
    const QString out = path(QStringLiteral("private-out"));
    QVERIFY(QDir().mkpath(out));
    const Run r = run(diary, {QStringLiteral("backup"), out});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QStringList archives = QDir(out).entryList(QDir::Files);
    QCOMPARE(archives.size(), 1);
    // Both owner bits must be set and none of the group or other bits. An owner execute bit is
    // allowed.
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                        QFileDevice::WriteOther | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    for (const QString &file : {diary + QStringLiteral("/databases/note.db"), QDir(out).filePath(archives.first())}) {
        const QFileDevice::Permissions mode = QFileInfo(file).permissions();
        QVERIFY2((mode & ownerOnly) == ownerOnly && !(mode & others), qPrintable(file));
    }
    // The databases folder may keep any owner bits but grants nothing to group or others.
    QVERIFY(!(QFileInfo(diary + QStringLiteral("/databases")).permissions() & others));
}

void TestCli::listAndSearch_printTheNotesInListOrder_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QList<qint64>>("ids");
    // Live notes only, newest first: note 2 (31 January) comes before note 1 (1 January), and
    // notes 3 and 4 are in the trash.
    QTest::newRow("list: newest first") << QStringList{QStringLiteral("list")} << QList<qint64>{2, 1};
    // In the trash, note 4 (29 January) comes before note 3 (2 January).
    QTest::newRow("list --trash: newest first")
        << QStringList{QStringLiteral("list"), QStringLiteral("--trash")} << QList<qint64>{4, 3};
    // Notes 1 and 3 are in category 5, but note 3 is trashed.
    QTest::newRow("list --category") << QStringList{QStringLiteral("list"), QStringLiteral("--category"),
                                                    QStringLiteral("5")}
                                     << QList<qint64>{1};
    // search prints oldest first. Note 1 holds "park" and note 2 "Park"; the trashed note 3 is
    // left out.
    QTest::newRow("search in a year and month")
        << QStringList{QStringLiteral("search"), QStringLiteral("park"),    QStringLiteral("--year"),
                       QStringLiteral("2023"),   QStringLiteral("--month"), QStringLiteral("1")}
        << QList<qint64>{1, 2};
    // The query's first letter is the full-width form. Matching notes 1 and 2 shows that width is
    // folded as well as case.
    QTest::newRow("search reads Latin letters in either case")
        << QStringList{QStringLiteral("search"), QStringLiteral("ＰARK"), QStringLiteral("--year"),
                       QStringLiteral("2023")}
        << QList<qint64>{1, 2};
    // Only note 2's content is exactly "Park"; note 1 holds "park".
    QTest::newRow("search --case-sensitive")
        << QStringList{QStringLiteral("search"), QStringLiteral("Park"), QStringLiteral("--year"),
                       QStringLiteral("2023"), QStringLiteral("--case-sensitive")}
        << QList<qint64>{2};
    // Without --year this is January of any year, and "ark" matches inside both words.
    QTest::newRow("search in a month of any year, oldest first")
        << QStringList{QStringLiteral("search"), QStringLiteral("ark"), QStringLiteral("--month"), QStringLiteral("1")}
        << QList<qint64>{1, 2};
    // Both live matches fall in January, so February has none.
    QTest::newRow("search finds nothing")
        << QStringList{QStringLiteral("search"), QStringLiteral("park"),    QStringLiteral("--year"),
                       QStringLiteral("2023"),   QStringLiteral("--month"), QStringLiteral("2")}
        << QList<qint64>{};
    QTest::newRow("search in a category") << QStringList{QStringLiteral("search"), QStringLiteral("park"),
                                                         QStringLiteral("--category"), QStringLiteral("5")}
                                          << QList<qint64>{1};
    const QString search = QStringLiteral("search");
    const QString any = QString();
    // An empty search text matches every live note, so only the filters decide. This mood name
    // selects note 1, the only live note with MOOD_SAD.
    QTest::newRow("search --mood by its name")
        << QStringList{search, any, QStringLiteral("--mood"), QStringLiteral("失落")} << QList<qint64>{1};
    // The code "happy" matches MOOD_HAPPY at any level. Notes 3 and 4 share it but are trashed.
    QTest::newRow("search --mood by its code, every level")
        << QStringList{search, any, QStringLiteral("--mood"), QStringLiteral("happy")} << QList<qint64>{2};
    // Both live notes have weather 1, the weather this name selects.
    QTest::newRow("search --weather") << QStringList{search, any, QStringLiteral("--weather"), QStringLiteral("晴")}
                                      << QList<qint64>{1, 2};
    // Note 2 falls on 31 January at 23:59 local time; note 1 is earlier.
    QTest::newRow("search --from, local days")
        << QStringList{search, QStringLiteral("park"), QStringLiteral("--from"), QStringLiteral("2023-01-31")}
        << QList<qint64>{2};
    // Keeps only note 1; note 2 lies after 30 January.
    QTest::newRow("search --to, local days")
        << QStringList{search, any, QStringLiteral("--to"), QStringLiteral("2023-01-30")} << QList<qint64>{1};
    // Every planted location is empty, so nothing matches.
    QTest::newRow("search --place") << QStringList{search, any, QStringLiteral("--place"), QStringLiteral("x")}
                                    << QList<qint64>{};
}

void TestCli::listAndSearch_printTheNotesInListOrder()
{
    QFETCH(QStringList, args);
    QFETCH(QList<qint64>, ids);
    // --json is added to every row's arguments.
    const Run r = run(plantedDiary(), args + QStringList{QStringLiteral("--json")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(noteIds(r.out), ids);
    // Each note in its map form: the twelve keys in the record's order.
    const QStringList one{QStringLiteral("id"),         QStringLiteral("title"),     QStringLiteral("content"),
                          QStringLiteral("categoryId"), QStringLiteral("weather"),   QStringLiteral("weatherLevel"),
                          QStringLiteral("location"),   QStringLiteral("isRemove"),  QStringLiteral("time"),
                          QStringLiteral("mood"),       QStringLiteral("moodLevel"), QStringLiteral("contentType")};
    QStringList keys;
    // One copy of the key list goes in per expected note. With no notes, the printed text must
    // hold no keys at all.
    for (qsizetype i = 0; i < ids.size(); ++i)
        keys += one;
    QCOMPARE(printedKeys(r.out), keys);
}

void TestCli::list_withoutJson_printsOneLinePerNote()
{
    const Run r = run(plantedDiary(), {QStringLiteral("list")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // The two live notes give one line each; the trashed two are not listed.
    QCOMPARE(r.out.count(QLatin1Char('\n')), 2);
    // Note 2 leads, with its id, its local time (15:59 UTC becomes 23:59 in Asia/Shanghai) and its
    // mood code.
    QVERIFY2(r.out.startsWith(QStringLiteral("2  2023-01-31 23:59  MOOD_HAPPY")), qPrintable(r.out));
}

void TestCli::stats_printsTheCountsAndTheFourSeries()
{
    const Run r = run(plantedDiary(), {QStringLiteral("stats"), QStringLiteral("--json")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QJsonObject j = QJsonDocument::fromJson(r.out.toUtf8()).object();
    // The days, weeks and months series have fixed lengths. The years series counts the current
    // year minus 2022, so a current year two after 2023 gives three bars.
    const QList<std::pair<QString, int>> series{{QStringLiteral("days"), 30},
                                                {QStringLiteral("weeks"), 10},
                                                {QStringLiteral("months"), 12},
                                                // from the year of the oldest live note, 2023
                                                {QStringLiteral("years"), QDate::currentDate().year() - 2022}};
    for (const auto &[key, length] : series) {
        const QJsonArray bars = j.value(key).toArray();
        QVERIFY2(bars.size() == length, qPrintable(key + QStringLiteral(": ") + r.out));
        // Only the first bar's label is checked for being non-empty.
        QVERIFY2(!bars.at(0).toObject().value(QStringLiteral("label")).toString().isEmpty(), qPrintable(key));
    }
    // isDouble holds for any JSON number, integers included.
    for (const QString &key : {QStringLiteral("today"), QStringLiteral("currentWeek"), QStringLiteral("previousWeek"),
                               QStringLiteral("currentStreak"), QStringLiteral("longestStreak")})
        QVERIFY2(j.value(key).isDouble(), qPrintable(key + QStringLiteral(": ") + r.out));
    QVERIFY2(j.value(QStringLiteral("topMoods")).isArray(), qPrintable(r.out));
}

void TestCli::backupThenRestore_intoAFreshDiary()
{
    const QString dump = path(QStringLiteral("data.json"));
    QFile f(dump);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The first row has an escaped quote and a newline in its text. The second lacks weatherLevel
    // and moodLevel, which the restore must accept.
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
    // backup prints the archive's path alone on standard output.
    const QString archive = r.out.trimmed();
    QVERIFY2(archive.endsWith(QStringLiteral("-backup.zip")), qPrintable(archive));
    QVERIFY(QFileInfo(archive).isFile());
    // The archive lands directly in the folder given, not in a subfolder of it.
    QCOMPARE(QFileInfo(archive).absolutePath(), QFileInfo(path(QStringLiteral("out"))).absoluteFilePath());

    const QString second = path(QStringLiteral("second"));
    // The second diary is built only from the archive, so its two notes prove the backup holds
    // both.
    r = run(second, {QStringLiteral("restore"), archive});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(noteCount(second), 2);
}

void TestCli::failures_exitNonZeroAndChangeNothing_data()
{
    QTest::addColumn<QString>("diary");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    const QString failing = QStringLiteral("failing");
    const QString restore = QStringLiteral("restore");
    const QString backup = QStringLiteral("backup");
    const QString search = QStringLiteral("search");
    const QString park = QStringLiteral("park");
    // Every row runs against a diary or file that must stay as it was. Paths that start with "@"
    // are resolved by inDir.
    QTest::newRow("restore a file that is not a ZIP archive")
        << failing << QStringList{restore, QStringLiteral("@fake.zip")} << QStringLiteral("not a ZIP archive");
    QTest::newRow("restore a missing file")
        << failing << QStringList{restore, QStringLiteral("@missing.zip")} << QStringLiteral("is not a file");
    QTest::newRow("backup into a missing folder")
        << failing << QStringList{backup, QStringLiteral("@no-such-folder")} << QStringLiteral("not a folder");
    // Without its folder argument, backup prints its usage and fails.
    QTest::newRow("backup without a folder") << failing << QStringList{backup} << QStringLiteral("usage");
    QTest::newRow("search --month 13") << failing
                                       << QStringList{search, park, QStringLiteral("--month"), QStringLiteral("13")}
                                       << QStringLiteral("--month must be 1 to 12");
    QTest::newRow("search --year abc") << failing
                                       << QStringList{search, park, QStringLiteral("--year"), QStringLiteral("abc")}
                                       << QStringLiteral("--year needs an integer");
    QTest::newRow("search --category x") << failing
                                         << QStringList{search, park, QStringLiteral("--category"), QStringLiteral("x")}
                                         << QStringLiteral("--category needs an integer");
    QTest::newRow("search --mood unknown")
        << failing << QStringList{search, park, QStringLiteral("--mood"), QStringLiteral("飞")}
        << QStringLiteral("未知的心情");
    QTest::newRow("search --from not a day")
        << failing << QStringList{search, park, QStringLiteral("--from"), QStringLiteral("2023-13-01")}
        << QStringLiteral("--from must be a day");
    // Here the data folder itself is the plain file that initTestCase planted.
    QTest::newRow("a data folder that is a file")
        << QStringLiteral("not-a-folder") << QStringList{QStringLiteral("info")} << QStringLiteral("not a folder");
}

void TestCli::failures_exitNonZeroAndChangeNothing()
{
    QFETCH(QString, diary);
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    // The diary name is a folder under m_dir, and the arguments are resolved against that same
    // folder.
    const Run r = run(path(diary), inDir(m_dir, args));
    QVERIFY(r.code != 0);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));

    // After every row, the failing diary still has its one note and the planted file still holds
    // "x".
    QCOMPARE(noteCount(failingDiary()), 1);
    QFile notAFolder(path(QStringLiteral("not-a-folder")));
    QVERIFY(notAFolder.open(QIODevice::ReadOnly));
    QCOMPARE(notAFolder.readAll(), QByteArray("x"));
}

void TestCli::withoutDataDir_windowAndCommandsUseOneDiary()
{
    // A scratch account: every platform folder lies in the temporary folder, none is given on the command line.
    const QString home = path(QStringLiteral("home"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With neither ORVALEN_DATA_DIR nor --data-dir, the binary must find its folders from HOME and
    // the XDG variables, all of which point inside the scratch home.
    env.remove(QStringLiteral("ORVALEN_DATA_DIR"));
    env.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/state"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
    // offscreen lets the window start without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Info messages go to standard error, so logged below can read the window's "name = value"
    // lines.
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("default.info=true"));
    env.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
    for (const char *sub : {"data", "config", "cache", "state", "tmp"})
        QVERIFY(QDir().mkpath(home + QLatin1Char('/') + QLatin1String(sub)));
    QVERIFY(QDir().mkpath(home + QStringLiteral("/runtime")));
    // Qt warns about a runtime folder that others can enter, so owner-only rights keep that
    // warning away.
    QVERIFY(QFile::setPermissions(home + QStringLiteral("/runtime"),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

    // Runs with env exactly as built: no --data-dir and nothing on standard input.
    auto start = [&](const QStringList &args) { return runProgram(m_binary, args, env); };
    // The window's first start writes the first-run note and names the folders it uses.
    const Run window = start({QStringLiteral("--screenshot"), path(QStringLiteral("home.png"))});
    QVERIFY2(window.code == 0, qPrintable(window.err));

    const Run info = start({QStringLiteral("info"), QStringLiteral("--json")});
    QVERIFY2(info.code == 0, qPrintable(info.err));
    const QJsonObject j = QJsonDocument::fromJson(info.out.toUtf8()).object();
    // The place the window has always used, so diaries written before stay where they are.
    QCOMPARE(j.value(QStringLiteral("databasePath")).toString(),
             home + QStringLiteral("/data/orvalen/orvalen/databases/note.db"));
    QCOMPARE(j.value(QStringLiteral("notes")).toInt(), 1);
    // The window's first run turned first off. toBool(true) makes a missing key fail as well.
    QCOMPARE(j.value(QStringLiteral("settings")).toObject().value(QStringLiteral("first")).toBool(true), false);
    const Run list = start({QStringLiteral("list"), QStringLiteral("--json")});
    QVERIFY2(list.code == 0, qPrintable(list.err));
    const QJsonArray notes = QJsonDocument::fromJson(list.out.toUtf8()).array();
    QCOMPARE(notes.size(), 1);
    QCOMPARE(notes.at(0).toObject().value(QStringLiteral("title")).toString(), QStringLiteral("Orvalen-功能说明"));

    auto logged = [&](const QString &name) {
        // MultilineOption anchors the pattern to each line. A name that was never logged gives an
        // empty string, which fails the comparisons below.
        const QRegularExpression line(QStringLiteral("^%1 = (.+)$").arg(name), QRegularExpression::MultilineOption);
        return line.match(window.err).captured(1);
    };
    // The folders the command reports equal those the window logged, so the window and the
    // commands use one diary.
    QCOMPARE(j.value(QStringLiteral("databasePath")).toString(),
             logged(QStringLiteral("databaseDir")) + QStringLiteral("/note.db"));
    QCOMPARE(j.value(QStringLiteral("documentsDir")).toString(), logged(QStringLiteral("documentsDir")));
    QCOMPARE(j.value(QStringLiteral("tempDir")).toString(), logged(QStringLiteral("tempDir")));
    QVERIFY(!j.value(QStringLiteral("tempDir")).toString().isEmpty());
}

void TestCli::besideARunningCopy_readingCommandsWork_andWriteNothing()
{
    const QString diary = path(QStringLiteral("running"));
    const QString dump = path(QStringLiteral("running.json"));
    // A three-note diary; the window's own insert below makes it four.
    writeDump(dump, 3);
    QCOMPARE(run(diary, {QStringLiteral("restore"), dump}).code, 0);

    // The running copy: it holds the box locks and has the database open for writing.
    NoteHive window;
    window.init(diary + QStringLiteral("/documents"));
    window.open();
    window.putDayGoal(4200);
    AppDB windowDb;
    windowDb.open(diary + QStringLiteral("/databases")).waitForFinished();
    // This insert goes through a second connection, which stays open while the commands run.
    windowDb.noteDao().insert(Note()).waitForFinished();
    // A frame of the setting box half written at this moment.
    {
        QFile box(window.getSettingBox().path());
        QVERIFY(box.open(QIODevice::Append));
        box.write(QByteArray::fromHex("200000000108") + "day_g");
    }
    // The snapshot is taken after the half-written frame, so the commands must neither repair nor
    // rewrite it.
    const auto documentsBefore = treeBytes(diary + QStringLiteral("/documents"));

    const QString out = path(QStringLiteral("running-out"));
    QVERIFY(QDir().mkpath(out));
    const QList<QStringList> commands{
        {QStringLiteral("info"), QStringLiteral("--json")},
        {QStringLiteral("list")},
        {QStringLiteral("search"), QStringLiteral("t")},
        {QStringLiteral("stats")},
        {QStringLiteral("backup"), out},
    };
    for (const QStringList &command : commands) {
        const Run r = run(diary, command);
        // Every reading command, and backup too, must succeed while the locks are held.
        QVERIFY2(r.code == 0, qPrintable(command.join(' ') + QStringLiteral(": ") + r.err));
        if (command.first() == QLatin1String("info")) {
            const QJsonObject j = QJsonDocument::fromJson(r.out.toUtf8()).object();
            QCOMPARE(j.value(QStringLiteral("notes")).toInt(), 4); // the window's own note included
            const QJsonObject settings = j.value(QStringLiteral("settings")).toObject();
            QCOMPARE(settings.value(QStringLiteral("day_goal")).toInt(), 4200);
            QVERIFY(settings.value(QStringLiteral("deviceId")).isNull()); // none made by reading
        }
    }
    // Byte for byte the same, lock files aside: nothing under documents was written.
    QCOMPARE(treeBytes(diary + QStringLiteral("/documents")), documentsBefore);
    // The backup wrote exactly one archive into out.
    QCOMPARE(QDir(out).entryList(QDir::Files).size(), 1);
    windowDb.close();
}

void TestCli::besideARunningCopy_restoreIsRefused()
{
    const QString diary = path(QStringLiteral("refusing"));
    const QString dump = path(QStringLiteral("refusing.json"));
    writeDump(dump, 2);
    QCOMPARE(run(diary, {QStringLiteral("restore"), dump}).code, 0);
    const QString other = path(QStringLiteral("refusing-other.json"));
    writeDump(other, 5);
    {
        // The braces bound the window's life: leaving them closes it and releases its locks.
        NoteHive window;
        window.init(diary + QStringLiteral("/documents"));
        window.open();
        // A restore would overwrite the diary the window has open, so it must be refused.
        const Run r = run(diary, {QStringLiteral("restore"), other});
        QVERIFY(r.code != 0);
        // The error must be the explained message, not the raw lock-failure text.
        QVERIFY2(r.err.contains(QStringLiteral("日记正在 Orvalen 窗口中打开")) &&
                     !r.err.contains(QStringLiteral("Cannot lock")),
                 qPrintable(r.err));
        // A second window is told, in Chinese, that the diary is in use, and shows nothing.
        const QString shot = path(QStringLiteral("refusing-second-window.png"));
        const Run second = run(diary, {QStringLiteral("--screenshot"), shot});
        QVERIFY(second.code != 0);
        QVERIFY2(second.err.contains(QStringLiteral("这本日记正被另一个 Orvalen 窗口或命令使用")),
                 qPrintable(second.err));
        // The refused window exits before writing its screenshot.
        QVERIFY(!QFile::exists(shot));
    }
    // The diary still holds the first dump's two notes. With the window gone, the five-note
    // restore then succeeds.
    QCOMPARE(noteCount(diary), 2);
    QCOMPARE(run(diary, {QStringLiteral("restore"), other}).code, 0); // once the window is gone
    QCOMPARE(noteCount(diary), 5);
}

// The three formats written while the window holds the diary; what each holds is tested in
// core_tst_export, here: the command runs, picks the range and prints where it wrote.
void TestCli::export_besideARunningCopy_writesEachFormat()
{
    const QString diary = path(QStringLiteral("exporting"));
    const QString dump = path(QStringLiteral("exporting.json"));
    writeDump(dump, 3); // times 1, 2, 3 ms: 1 January 1970
    QCOMPARE(run(diary, {QStringLiteral("restore"), dump}).code, 0);
    NoteHive window;
    window.init(diary + QStringLiteral("/documents"));
    window.open();
    AppDB windowDb;
    windowDb.open(diary + QStringLiteral("/databases")).waitForFinished();
    Note later;
    later.title = QStringLiteral("窗口里的日记");
    // A note at 2024-06-01 09:00 local time, added through the window's connection.
    later.time = QDateTime(QDate(2024, 6, 1), QTime(9, 0)).toMSecsSinceEpoch();
    windowDb.noteDao().insert(later).waitForFinished();
    const auto documentsBefore = treeBytes(diary + QStringLiteral("/documents"));

    // --to 1970-01-01 keeps the three dumped notes and drops the window's note.
    const Run md = run(diary, {QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("md"),
                               QStringLiteral("--to"), QStringLiteral("1970-01-01"), path(QStringLiteral("out-md"))});
    QVERIFY2(md.code == 0, qPrintable(md.err));
    QVERIFY2(md.out.contains(QStringLiteral("3 notes")) && md.out.contains(path(QStringLiteral("out-md"))),
             qPrintable(md.out));
    // One file per note, in a folder named after the year.
    QCOMPARE(QDir(path(QStringLiteral("out-md/1970"))).entryList(QDir::Files).size(), 3);

    // --from 2024-06-01 keeps only the window's note, hence "1 notes".
    const Run html =
        run(diary, {QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("html"),
                    QStringLiteral("--from"), QStringLiteral("2024-06-01"), path(QStringLiteral("out.html"))});
    QVERIFY2(html.code == 0, qPrintable(html.err));
    QVERIFY(html.out.contains(QStringLiteral("1 notes")));
    QFile page(path(QStringLiteral("out.html")));
    QVERIFY(page.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(page.readAll()).contains(QStringLiteral("窗口里的日记")));

    // No range is given, so all four notes go onto letter pages.
    const Run pdf = run(diary, {QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("pdf"),
                                QStringLiteral("--page"), QStringLiteral("letter"), path(QStringLiteral("out.pdf"))});
    QVERIFY2(pdf.code == 0, qPrintable(pdf.err));
    // pdftotext must be installed. If it cannot start, waitForFinished returns false and the case
    // fails.
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {path(QStringLiteral("out.pdf")), QStringLiteral("-")});
    QVERIFY(text.waitForFinished(60000));
    const QString words = QString::fromUtf8(text.readAllStandardOutput());
    // t3 (3 ms after the epoch) appears before the 2024 note, which shows the notes are in time
    // order. Finding t1 shows the oldest note was kept.
    QVERIFY2(words.indexOf(QStringLiteral("t3")) < words.indexOf(QStringLiteral("窗口里的日记")) &&
                 words.indexOf(QStringLiteral("t1")) >= 0,
             qPrintable(words));

    // None of the three exports touched documents while the window held the diary.
    QCOMPARE(treeBytes(diary + QStringLiteral("/documents")), documentsBefore);
    windowDb.close();
}

void TestCli::export_refusedArguments_writeNothing_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addRow("no format") << QStringList{QStringLiteral("@out")};
    QTest::addRow("unknown format") << QStringList{QStringLiteral("--format"), QStringLiteral("doc"),
                                                   QStringLiteral("@out")};
    QTest::addRow("no OUT") << QStringList{QStringLiteral("--format"), QStringLiteral("md")};
    // 30 February has the right shape but is no calendar day.
    QTest::addRow("bad day") << QStringList{QStringLiteral("--format"), QStringLiteral("md"), QStringLiteral("--from"),
                                            QStringLiteral("2024-02-30"), QStringLiteral("@out")};
    QTest::addRow("from after to") << QStringList{QStringLiteral("--format"), QStringLiteral("md"),
                                                  QStringLiteral("--from"),   QStringLiteral("2024-02-02"),
                                                  QStringLiteral("--to"),     QStringLiteral("2024-02-01"),
                                                  QStringLiteral("@out")};
    // This diary has no categories, so any category name is unknown.
    QTest::addRow("unknown category") << QStringList{QStringLiteral("--format"), QStringLiteral("pdf"),
                                                     QStringLiteral("--category"), QStringLiteral("没有"),
                                                     QStringLiteral("@out")};
    QTest::addRow("unknown page") << QStringList{QStringLiteral("--format"), QStringLiteral("pdf"),
                                                 QStringLiteral("--page"), QStringLiteral("a3"),
                                                 QStringLiteral("@out")};
}

void TestCli::export_refusedArguments_writeNothing()
{
    QFETCH(QStringList, args);
    // A fresh output folder per row, which must still be empty after the refusal.
    QTemporaryDir out;
    // Every row shares one diary folder; only the output folder is judged.
    const Run r = run(path(QStringLiteral("export-refused")), QStringList{QStringLiteral("export")} + inDir(out, args));
    // Refused arguments exit with 2 and leave some message on standard error.
    QCOMPARE(r.code, 2);
    QVERIFY(!r.err.isEmpty());
    QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

// An archive of one diary: `count` notes whose titles start with `mark`, each showing its own picture.
static QString makeDiaryArchive(const QString &dir, const QString &mark, const QString &prefix, int count)
{
    // The archive's layout under root is backup/data.json beside backup/files/image/.
    const QString root = dir + QStringLiteral("/") + prefix;
    QDir().mkpath(root + QStringLiteral("/backup/files/image"));
    QJsonArray rows;
    for (int i = 1; i <= count; ++i) {
        // Pictures are named by prefix and number, such as "a7.png", and each is filled with 64
        // bytes of the value i, so no two share their bytes.
        const QString picture = QStringLiteral("%1%2.png").arg(prefix).arg(i);
        QFile png(root + QStringLiteral("/backup/files/image/") + picture);
        png.open(QIODevice::WriteOnly);
        png.write(QByteArray(64, char(i)));
        rows.append(QJsonObject{{QStringLiteral("id"), i},
                                {QStringLiteral("title"), mark + QString::number(i)},
                                {QStringLiteral("content"), QStringLiteral("![p](assets:///image/") + picture + ")"},
                                {QStringLiteral("categoryId"), -1},
                                {QStringLiteral("weather"), 1},
                                {QStringLiteral("location"), QString()},
                                {QStringLiteral("isRemove"), 0},
                                {QStringLiteral("time"), i},
                                {QStringLiteral("mood"), QStringLiteral("M")},
                                {QStringLiteral("contentType"), 2}});
    }
    const QJsonObject dump{
        {QStringLiteral("tables"),
         QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("note")}, {QStringLiteral("data"), rows}}}}};
    QFile json(root + QStringLiteral("/backup/data.json"));
    json.open(QIODevice::WriteOnly);
    json.write(QJsonDocument(dump).toJson(QJsonDocument::Compact));
    json.close();
    const QString archive = dir + QStringLiteral("/") + prefix + QStringLiteral(".zip");
    // Packs root into prefix.zip inside dir.
    AppArchive::zip(root, archive);
    return archive;
}

// A restore loop in one process and backups in another: every archive written holds exactly one of
// the two diaries, with every picture its notes show.
void TestCli::backupsBesideRestores_holdOneWholeDiaryEach()
{
    // Thirty notes per archive. A backup that mixed the two diaries would then show titles of both
    // marks, or lack pictures.
    const int count = 30;
    const QString work = path(QStringLiteral("mixing-archives"));
    QVERIFY(QDir().mkpath(work));
    const QString first = makeDiaryArchive(work, QStringLiteral("甲"), QStringLiteral("a"), count);
    const QString second = makeDiaryArchive(work, QStringLiteral("乙"), QStringLiteral("b"), count);
    const QString diary = path(QStringLiteral("mixing"));
    // The diary starts out as the first archive before the loop begins.
    QCOMPARE(run(diary, {QStringLiteral("restore"), QStringLiteral("--yes"), first}).code, 0);

    QProcess restorer;
    // sh binds $0 to the binary and $1 to $3 to the diary and the two archives. Fifteen rounds
    // give thirty restores alternating between the archives, with all output discarded.
    restorer.start(QStringLiteral("sh"),
                   {QStringLiteral("-c"),
                    QStringLiteral("i=0; while [ $i -lt 15 ]; do \"$0\" --data-dir \"$1\" restore --yes \"$2\"; "
                                   "\"$0\" --data-dir \"$1\" restore --yes \"$3\"; i=$((i+1)); done >/dev/null 2>&1"),
                    m_binary, diary, first, second});
    QVERIFY(restorer.waitForStarted());
    const QString out = path(QStringLiteral("mixing-out"));
    QVERIFY(QDir().mkpath(out));
    int backups = 0;
    // Backups run one after another until the restorer ends or forty have been taken. Their exit
    // codes are not checked; only the archives they leave are judged.
    while (restorer.state() != QProcess::NotRunning && backups < 40) {
        run(diary, {QStringLiteral("backup"), out});
        ++backups;
    }
    QVERIFY(restorer.waitForFinished(300000));

    // At least one backup must have written an archive.
    const QStringList archives = QDir(out).entryList({QStringLiteral("*.zip")}, QDir::Files);
    QVERIFY(!archives.isEmpty());
    QSet<QString> marks;
    for (const QString &name : archives) {
        const QString archive = QDir(out).filePath(name);
        QByteArray text;
        // data.json is read straight from the archive entry as a stream.
        AppArchive::readEntry(archive, QStringLiteral("backup/data.json"), [&text](std::istream &in) {
            text = QByteArray::fromStdString(std::string(std::istreambuf_iterator<char>(in), {}));
        });
        QJsonArray notes;
        for (const QJsonValue table : QJsonDocument::fromJson(text).object().value(QStringLiteral("tables")).toArray())
            if (table.toObject().value(QStringLiteral("name")).toString() == QLatin1String("note"))
                notes = table.toObject().value(QStringLiteral("data")).toArray();
        // A whole diary: exactly thirty notes, never part of one.
        QCOMPARE(notes.size(), count);
        // The first character of the first title (甲 or 乙) names the diary, and every other title
        // must share it.
        const QString mark = notes.first().toObject().value(QStringLiteral("title")).toString().left(1);
        marks.insert(mark);
        for (const QJsonValue note : notes) {
            const QJsonObject row = note.toObject();
            QVERIFY2(row.value(QStringLiteral("title")).toString().startsWith(mark), qPrintable(name));
            const QString content = row.value(QStringLiteral("content")).toString();
            const QString picture = content.section(QStringLiteral("assets:///image/"), 1).chopped(1);
            QVERIFY2(AppArchive::hasEntry(archive, QStringLiteral("backup/files/image/") + picture),
                     qPrintable(name + QStringLiteral(" lacks ") + picture));
        }
    }
    // The backups did run beside the restores: both diaries were caught.
    QCOMPARE(marks.size(), 2);
}

void TestCli::restore_onATerminal_asksFirst_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("restored");
    // Only "y" restores. "n" and a bare Enter keep the default of No.
    QTest::newRow("no") << QStringList() << QByteArray("n\n") << true << false;
    QTest::newRow("just Enter") << QStringList() << QByteArray("\n") << true << false;
    QTest::newRow("yes") << QStringList() << QByteArray("y\n") << true << true;
    // --yes skips the question, so nothing is asked and no answer is sent.
    QTest::newRow("--yes") << QStringList{QStringLiteral("--yes")} << QByteArray() << false << true;
}

void TestCli::restore_onATerminal_asksFirst()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, answer);
    QFETCH(bool, asked);
    QFETCH(bool, restored);
    // Each row gets its own diary, named after its data tag.
    const QString diary = path(QStringLiteral("terminal-") + QString::fromLatin1(QTest::currentDataTag()));
    const QString one = path(QStringLiteral("terminal-one.json"));
    const QString two = path(QStringLiteral("terminal-two.json"));
    writeDump(one, 1);
    writeDump(two, 2);
    QCOMPARE(run(diary, {QStringLiteral("restore"), one}).code, 0); // no terminal: no question
    const auto before = treeBytes(diary + QStringLiteral("/documents"));

    const Run r = runOnTerminal(
        QStringList{QStringLiteral("--data-dir"), diary, QStringLiteral("restore"), two} + options, answer);
    QCOMPARE(r.out.contains(QStringLiteral("恢复会覆盖当前数据，确定恢复？ (y/N)")), asked);
    // A refused restore exits non-zero.
    QCOMPARE(r.code == 0, restored);
    QCOMPARE(noteCount(diary), restored ? 2 : 1);
    // When the restore is refused, the diary's documents are byte for byte as before.
    if (!restored)
        QCOMPARE(treeBytes(diary + QStringLiteral("/documents")), before);
}

void TestCli::unknownWord_exitsTwoWithTheUsage_data()
{
    QTest::addColumn<QStringList>("args");
    // A misspelt command must fail with the usage, not be taken as text.
    QTest::addRow("typo of a command") << QStringList{QStringLiteral("serach"), QStringLiteral("x")};
    // An option placed before the unknown word does not let it through.
    QTest::addRow("after an option") << QStringList{QStringLiteral("--page"), QStringLiteral("3"),
                                                    QStringLiteral("serach")};
    QTest::addRow("webdav without its word") << QStringList{QStringLiteral("webdav")};
    QTest::addRow("webdav with an unknown word") << QStringList{QStringLiteral("webdav"), QStringLiteral("lsit")};
}

void TestCli::unknownWord_exitsTwoWithTheUsage()
{
    QFETCH(QStringList, args);
    const QString diary = path(QStringLiteral("unknown"));
    const Run r = run(diary, args);
    QCOMPARE(r.code, 2);
    // Nothing appears on standard output, and the usage or the command list appears on standard
    // error.
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.err.contains(QStringLiteral("usage")) || r.err.contains(QStringLiteral("Commands")), qPrintable(r.err));
    QVERIFY(!QFileInfo::exists(diary + QStringLiteral("/databases"))); // no diary was opened
}

void TestCli::helpAndVersion_needNoDisplay_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("expected");
    QTest::addRow("--help") << QStringLiteral("--help") << QStringLiteral("--page <N>");
    QTest::addRow("-h") << QStringLiteral("-h") << QStringLiteral("Commands");
    // ORVALEN_VERSION is a string macro holding the version the binary prints.
    QTest::addRow("--version") << QStringLiteral("--version") << QStringLiteral(ORVALEN_VERSION);
}

// On a machine without a display (a server, an SSH session) the window's help and version still print.
void TestCli::helpAndVersion_needNoDisplay()
{
    QFETCH(QString, option);
    QFETCH(QString, expected);
    QProcess p;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With every display variable removed, the binary must print help or version without needing a
    // display.
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QString::fromLatin1(name));
    p.setProcessEnvironment(environment);
    p.start(m_binary, {option});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY2(out.contains(expected), qPrintable(out + QString::fromUtf8(p.readAllStandardError())));
}

void TestCli::webdav_loginBackupListRestore_againstApache()
{
    // The case is skipped, not failed, on machines without the server.
    if (!ApacheWebDav::isInstalled())
        QSKIP("apache2 is not installed");
    ApacheWebDav apache;
    QVERIFY2(apache.start(), qPrintable(apache.errorText()));
    // This case uses Digest authentication; the login, URL-password and failure cases use Basic.
    const QString url = apache.url(ApacheWebDav::Auth::Digest);
    const QByteArray password = ApacheWebDav::password().toUtf8();

    const QString first = path(QStringLiteral("dav-first"));
    const QString dump = path(QStringLiteral("dav-data.json"));
    writeDump(dump, 3);
    QCOMPARE(run(first, {QStringLiteral("restore"), dump}).code, 0);
    // The password comes from standard input; it is not printed and not stored as plain text.
    Run r = runWith(first, {QStringLiteral("webdav"), QStringLiteral("login"), url, ApacheWebDav::user()}, {},
                    password + "\n");
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(!(r.out + r.err).contains(ApacheWebDav::password()));
    r = run(first, {QStringLiteral("info"), QStringLiteral("--json")});
    QVERIFY(r.out.contains(ApacheWebDav::user()));
    QVERIFY(!r.out.contains(ApacheWebDav::password()));
    // Every file of the diary, lock files aside, is searched for the raw password bytes.
    for (const QByteArray &bytes : treeBytes(first))
        QVERIFY(!bytes.contains(password));

    r = run(first, {QStringLiteral("backup"), QStringLiteral("--webdav")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QString remote = r.out.trimmed();
    // The remote name lies in the orvalen folder and ends in -backup.zip.
    QVERIFY2(remote.startsWith(QStringLiteral("orvalen/")) && remote.endsWith(QStringLiteral("-backup.zip")),
             qPrintable(remote));
    QVERIFY(QFileInfo(apache.storagePath(ApacheWebDav::Auth::Digest) + QLatin1Char('/') + remote).isFile());
    // An older file named like an archive, dated three days back and holding only "zip".
    apache.plantFile(ApacheWebDav::Auth::Digest, QStringLiteral("orvalen/older-backup.zip"), "zip",
                     QDateTime::currentDateTimeUtc().addDays(-3));

    r = run(first, {QStringLiteral("webdav"), QStringLiteral("list"), QStringLiteral("--json")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QJsonArray listed = QJsonDocument::fromJson(r.out.toUtf8()).array();
    // The list holds the new backup and the planted file, newest first. The first name is shown
    // without its eight-character "orvalen/" prefix.
    QCOMPARE(listed.size(), 2);
    QCOMPARE(listed.at(0).toObject().value(QStringLiteral("name")).toString(), remote.mid(8));

    // A newer file that is not an archive, and a newer folder, are passed over by a restore without a name.
    apache.plantFile(ApacheWebDav::Auth::Digest, QStringLiteral("orvalen/notes.txt"), "not an archive",
                     QDateTime::currentDateTimeUtc().addDays(1));
    // Both are newer than the real backup, yet a restore without a name must still pick the real
    // archive.
    QVERIFY(QDir().mkpath(apache.storagePath(ApacheWebDav::Auth::Digest) + QStringLiteral("/orvalen/later")));

    // A second diary logs in with the password from the environment and restores the newest archive.
    const QString second = path(QStringLiteral("dav-second"));
    // The URL with a trailing slash must reach the same account.
    r = runWith(second,
                {QStringLiteral("webdav"), QStringLiteral("login"), url + QStringLiteral("/"), ApacheWebDav::user()},
                {QStringLiteral("ORVALEN_WEBDAV_PASSWORD=") + ApacheWebDav::password()}, {});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    r = run(second, {QStringLiteral("restore"), QStringLiteral("--webdav")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // Three notes show that the real backup was restored, not one of the planted files.
    QCOMPARE(noteCount(second), 3);
    // A named archive that is not a backup fails and changes nothing.
    r = run(second, {QStringLiteral("restore"), QStringLiteral("--webdav"), QStringLiteral("older-backup.zip")});
    // Exit 1, and the second diary keeps its three notes.
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("还原失败")), qPrintable(r.err));
    QCOMPARE(noteCount(second), 3);
}

void TestCli::webdav_login_storesOnlyAnAnsweringAccount_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<QString>("loginError"); // empty: the login succeeds
    QTest::addRow("right password") << ApacheWebDav::password() << true << QString();
    QTest::addRow("wrong password") << QStringLiteral("wrong-pw") << true
                                    << QStringLiteral("登录失败：用户名或密码错误");
    // The right password, but with no server answering.
    QTest::addRow("server down") << ApacheWebDav::password() << false << QStringLiteral("登录失败：无法连接服务器");
}

void TestCli::webdav_login_storesOnlyAnAnsweringAccount()
{
    QFETCH(QString, password);
    QFETCH(bool, reachable);
    QFETCH(QString, loginError);
    if (!ApacheWebDav::isInstalled())
        QSKIP("apache2 is not installed");
    ApacheWebDav apache;
    QVERIFY2(apache.start(), qPrintable(apache.errorText()));
    const QString url = apache.url(ApacheWebDav::Auth::Basic);
    // The server is stopped after its URL is taken, so the address is real but nothing answers.
    if (!reachable)
        apache.stop();
    // The data tag with its spaces made underscores, such as "dav-login-right_password".
    const QString diary = path(QStringLiteral("dav-login-%1").arg(QTest::currentDataTag()).replace(' ', '_'));
    const Run login = runWith(diary, {QStringLiteral("webdav"), QStringLiteral("login"), url, ApacheWebDav::user()},
                              {QStringLiteral("ORVALEN_WEBDAV_PASSWORD=") + password}, {});
    // The snapshot is taken straight after the login, before list runs.
    const QMap<QString, QByteArray> stored = treeBytes(diary);
    const Run list = run(diary, {QStringLiteral("webdav"), QStringLiteral("list")});
    if (loginError.isEmpty()) {
        QVERIFY2(login.code == 0, qPrintable(login.err));
        // The login made the backup folder, so an account without backups lists none.
        QVERIFY(QFileInfo(apache.storagePath(ApacheWebDav::Auth::Basic) + QStringLiteral("/orvalen")).isDir());
        QVERIFY2(list.code == 0, qPrintable(list.err));
        QCOMPARE(list.out.trimmed(), QStringLiteral("还没有备份"));
        return;
    }
    QCOMPARE(login.code, 1);
    QVERIFY2(login.err.contains(loginError), qPrintable(login.err));
    // The reason is given without echoing the password that was typed.
    QVERIFY(!login.err.contains(password));
    // Nothing was stored: the next command finds no account.
    QCOMPARE(list.code, 1);
    QVERIFY2(list.err.contains(QStringLiteral("登录失败")), qPrintable(list.err));
    // No stored file holds the user name, so the failed login left no account behind.
    for (const QByteArray &bytes : stored)
        QVERIFY(!bytes.contains(ApacheWebDav::user().toUtf8()));
}

void TestCli::webdav_login_passwordInTheUrl_isTakenOutAndSealed()
{
    if (!ApacheWebDav::isInstalled())
        QSKIP("apache2 is not installed");
    ApacheWebDav apache;
    QVERIFY2(apache.start(), qPrintable(apache.errorText()));
    const QString plain = apache.url(ApacheWebDav::Auth::Digest);
    // Percent-encoded so the password can sit in the URL's user part. Both the plain and the
    // encoded form are looked for below.
    const QByteArray encoded = QUrl::toPercentEncoding(ApacheWebDav::password());
    QString withPassword = plain;
    withPassword.replace(QStringLiteral("http://"),
                         QStringLiteral("http://%1:%2@").arg(ApacheWebDav::user(), QString::fromLatin1(encoded)));
    const QString diary = path(QStringLiteral("dav-url-password"));
    // Nothing on standard input: the password comes from the URL alone.
    Run r =
        runWith(diary, {QStringLiteral("webdav"), QStringLiteral("login"), withPassword, ApacheWebDav::user()}, {}, {});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(!(r.out + r.err).contains(ApacheWebDav::password()));
    QVERIFY(!(r.out + r.err).contains(QString::fromLatin1(encoded)));
    for (const QByteArray &bytes : treeBytes(diary)) {
        QVERIFY(!bytes.contains(ApacheWebDav::password().toUtf8()));
        QVERIFY(!bytes.contains(encoded));
    }
    r = run(diary, {QStringLiteral("info"), QStringLiteral("--json")});
    QVERIFY(r.out.contains(ApacheWebDav::user()));
    // No "@" in info shows the stored URL keeps no credentials.
    QVERIFY(!r.out.contains(QLatin1Char('@')));
    // The stored account works: the password was kept, sealed.
    r = run(diary, {QStringLiteral("webdav"), QStringLiteral("list")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // list works with the stored account, so the password taken from the URL was kept and is used.
    QCOMPARE(r.out.trimmed(), QStringLiteral("还没有备份"));
}

void TestCli::webdav_failures_exitNonZeroWithTheReason_data()
{
    // Empty: no account stored. Otherwise the account logs in with the right password and the
    // server then holds `password` (a password changed on the server after the login).
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("reason");
    const QStringList backup{QStringLiteral("backup"), QStringLiteral("--webdav")};
    const QStringList restore{QStringLiteral("restore"), QStringLiteral("--webdav")};
    const QStringList list{QStringLiteral("webdav"), QStringLiteral("list")};
    QTest::addRow("backup without account") << QString() << backup << QStringLiteral("登录失败");
    QTest::addRow("list without account") << QString() << list << QStringLiteral("登录失败");
    QTest::addRow("backup, wrong password")
        << QStringLiteral("wrong-pw") << backup << QStringLiteral("用户名或密码错误");
    QTest::addRow("restore, wrong password")
        << QStringLiteral("wrong-pw") << restore << QStringLiteral("用户名或密码错误");
}

void TestCli::webdav_failures_exitNonZeroWithTheReason()
{
    QFETCH(QString, password);
    QFETCH(QStringList, args);
    QFETCH(QString, reason);
    if (!ApacheWebDav::isInstalled())
        QSKIP("apache2 is not installed");
    ApacheWebDav apache;
    QVERIFY2(apache.start(), qPrintable(apache.errorText()));
    const QString diary = path(QStringLiteral("dav-fail-%1").arg(QTest::currentDataTag()).replace(' ', '_'));
    const QString dump = path(QStringLiteral("dav-fail.json"));
    writeDump(dump, 2);
    QCOMPARE(run(diary, {QStringLiteral("restore"), dump}).code, 0);
    // Only rows with a password log in, and they use the right one. The server's password is then
    // changed, so the stored password fails.
    if (!password.isEmpty()) {
        const Run login = runWith(diary,
                                  {QStringLiteral("webdav"), QStringLiteral("login"),
                                   apache.url(ApacheWebDav::Auth::Basic), ApacheWebDav::user()},
                                  {QStringLiteral("ORVALEN_WEBDAV_PASSWORD=") + ApacheWebDav::password()}, {});
        QCOMPARE(login.code, 0);
        apache.changePassword(password);
    }
    const Run r = run(diary, args);
    // Every failure exits with 1 and gives its reason on standard error.
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(reason), qPrintable(r.err));
    if (!password.isEmpty())
        QVERIFY(!r.err.contains(ApacheWebDav::password()));
    // The local diary keeps its two notes.
    QCOMPARE(noteCount(diary), 2);
    // Nothing reached the server's backup folder. A folder that was never created also lists as
    // empty.
    QVERIFY(QDir(apache.storagePath(ApacheWebDav::Auth::Basic) + QStringLiteral("/orvalen"))
                .entryList(QDir::Files)
                .isEmpty());
}

void TestCli::addThenShow_storesEveryFieldGiven_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QJsonObject>("expected");
    // With only the text given, the defaults are an empty title, MOOD_HAPPY, weather 1 and no
    // category.
    QTest::addRow("nothing but the text")
        << QStringList{} << QJsonObject{{"title", ""}, {"mood", "MOOD_HAPPY"}, {"weather", 1}, {"categoryId", -1}};
    // Mood, weather and category are given by their names here.
    QTest::addRow("every field, moods and weathers by name")
        << QStringList{"--title", "周末",    "--date", "2024-05-01 08:30", "--mood", "难过", "--weather",
                       "小雨",    "--place", "杭州",   "--category",       "工作"}
        << QJsonObject{{"title", "周末"},       {"time", qint64(1714523400000)}, // 08:30 in Asia/Shanghai
                       {"mood", "MOOD_SAD"},    {"moodLevel", "MID"},
                       {"weather", 4},          {"weatherLevel", 0},
                       {"location", "杭州"},    {"categoryId", 77},
                       {"categoryName", "工作"}};
    // Lowercase codes with a level after a colon: "mood_angry:high" gives MOOD_ANGRY at HIGH, and
    // "4:1" gives weather 4 at level 1.
    QTest::addRow("codes with levels") << QStringList{"--mood", "mood_angry:high", "--weather", "4:1"}
                                       << QJsonObject{{"mood", "MOOD_ANGRY"},
                                                      {"moodLevel", "HIGH"},
                                                      {"weather", 4},
                                                      {"weatherLevel", 1}};
    // A code alone takes its lowest level: LOW for the mood, and 1 for weather 8.
    QTest::addRow("codes alone take their lowest level")
        << QStringList{"--mood", "gloomy", "--weather", "8"}
        << QJsonObject{{"mood", "MOOD_GLOOMY"}, {"moodLevel", "LOW"}, {"weather", 8}, {"weatherLevel", 1}};
    // Weather 0 means no weather, at level 0.
    QTest::addRow("no weather") << QStringList{"--weather", "0"} << QJsonObject{{"weather", 0}, {"weatherLevel", 0}};
}

void TestCli::addThenShow_storesEveryFieldGiven()
{
    QFETCH(QStringList, options);
    QFETCH(QJsonObject, expected);
    // Each row gets its own diary, with category 77 planted.
    const QString diary = diaryWithCategory(QStringLiteral("add-") + QString::fromLatin1(QTest::currentDataTag()));
    // The text is the last positional argument.
    const Run added =
        run(diary, QStringList{QStringLiteral("add")} + options + QStringList{QStringLiteral("写点什么")});
    QVERIFY2(added.code == 0, qPrintable(added.err));
    // add prints the new note's id alone on standard output, and that id is used to show the note.
    const QJsonObject note = shown(diary, added.out.trimmed());
    QCOMPARE(note.value(QStringLiteral("id")).toInteger(), added.out.trimmed().toLongLong());
    QCOMPARE(note.value(QStringLiteral("content")).toString(), QStringLiteral("写点什么"));
    // Only the keys the row lists are compared; on failure the message prints the whole note.
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QVERIFY2(note.value(it.key()) == it.value(),
                 qPrintable(it.key() + QStringLiteral(": ") + QJsonDocument(note).toJson(QJsonDocument::Compact)));
    // The readable form shows the text.
    const Run readable = run(diary, {QStringLiteral("show"), added.out.trimmed()});
    QCOMPARE(readable.code, 0);
    QVERIFY(readable.out.contains(QStringLiteral("写点什么")));
}

void TestCli::edit_changesOnlyWhatIsGiven_andTrashRoundTrip()
{
    const QString diary = diaryWithCategory(QStringLiteral("edit"));
    const QString id = run(diary, {QStringLiteral("add"), QStringLiteral("--title"), QStringLiteral("原标题"),
                                   QStringLiteral("--place"), QStringLiteral("上海"), QStringLiteral("原文")})
                           .out.trimmed();
    // A snapshot of every field before the edit.
    const QJsonObject before = shown(diary, id);

    QCOMPARE(run(diary, {QStringLiteral("edit"), id, QStringLiteral("--text"), QStringLiteral("新文"),
                         QStringLiteral("--category"), QStringLiteral("工作")})
                 .code,
             0);
    QJsonObject expected = before;
    expected.insert(QStringLiteral("content"), QStringLiteral("新文"));
    expected.insert(QStringLiteral("categoryId"), 77);
    expected.insert(QStringLiteral("categoryName"), QStringLiteral("工作"));
    // The whole object is compared, so the title, place, time and mood that add stored are
    // unchanged.
    QCOMPARE(shown(diary, id), expected);
    // "" takes the note out of its category.
    QCOMPARE(run(diary, {QStringLiteral("edit"), id, QStringLiteral("--category"), QString()}).code, 0);
    QCOMPARE(shown(diary, id).value(QStringLiteral("categoryId")).toInteger(), -1);

    // trash moves the note into the trash list only, and untrash moves it back to the live list.
    QCOMPARE(run(diary, {QStringLiteral("trash"), id}).code, 0);
    QCOMPARE(noteIds(run(diary, {QStringLiteral("list"), QStringLiteral("--trash"), QStringLiteral("--json")}).out),
             QList<qint64>{id.toLongLong()});
    QCOMPARE(run(diary, {QStringLiteral("untrash"), id}).code, 0);
    QCOMPARE(noteIds(run(diary, {QStringLiteral("list"), QStringLiteral("--json")}).out),
             QList<qint64>{id.toLongLong()});
    QCOMPARE(run(diary, {QStringLiteral("purge"), id, QStringLiteral("--yes")}).code, 0);
    // purge --yes removes the note from both lists.
    QCOMPARE(everyNote(diary), QStringLiteral("[]\n[]\n"));
}

void TestCli::noteCommands_refused_changeNothing_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    const QString unknown = QStringLiteral("没有编号为 999 的日记");
    // 999 names no note in a diary that holds only the one note just added.
    QTest::addRow("show an unknown id") << QStringList{"show", "999"} << unknown;
    QTest::addRow("edit an unknown id") << QStringList{"edit", "999", "--title", "x"} << unknown;
    QTest::addRow("trash an unknown id") << QStringList{"trash", "999"} << unknown;
    QTest::addRow("untrash an unknown id") << QStringList{"untrash", "999"} << unknown;
    QTest::addRow("purge an unknown id") << QStringList{"purge", "999", "--yes"} << unknown;
    // A non-numeric id is refused before any lookup.
    QTest::addRow("an id that is no number") << QStringList{"trash", "abc"} << QStringLiteral("需要日记的编号");
    // 30 February has the right shape but is no real day.
    QTest::addRow("add: a date in no calendar")
        << QStringList{"add", "--date", "2024-02-30 10:00", "x"} << QStringLiteral("无效的日期“2024-02-30 10:00”");
    // The wrong shape; the message names the expected format.
    QTest::addRow("add: a date in another shape")
        << QStringList{"add", "--date", "yesterday", "x"} << QStringLiteral("YYYY-MM-DD HH:MM");
    // An unknown mood; the message lists the choices with their codes.
    QTest::addRow("add: an unknown mood, the choices named")
        << QStringList{"add", "--mood", "joyful", "x"} << QStringLiteral("开心 (MOOD_HAPPY:MID)");
    QTest::addRow("add: a mood level that does not exist")
        << QStringList{"add", "--mood", "MOOD_SAD:EXTREME", "x"} << QStringLiteral("未知的心情");
    // Weather 7 is unknown; the message names the choices with their codes.
    QTest::addRow("add: an unknown weather, the choices named")
        << QStringList{"add", "--weather", "7", "x"} << QStringLiteral("小雨 (4:0)");
    QTest::addRow("add: a weather level that does not exist")
        << QStringList{"add", "--weather", "5:1", "x"} << QStringLiteral("未知的天气");
    // The message names the only category planted.
    QTest::addRow("add: an unknown category, the choices named")
        << QStringList{"add", "--category", "生活", "x"} << QStringLiteral("“工作”");
    // No TEXT is given and standard input is not a terminal, so no editor can be opened.
    QTest::addRow("add: no text and no terminal") << QStringList{"add"} << QStringLiteral("需要正文");
    // A good field beside a bad one refuses the whole edit, title included. The date lacks its
    // time.
    QTest::addRow("edit: a bad date among good fields")
        << QStringList{"edit", "@note", "--title", "new", "--date", "2024-05-01"} << QStringLiteral("无效的日期");
    QTest::addRow("edit: a bad mood among good fields")
        << QStringList{"edit", "@note", "--text", "new", "--mood", "x"} << QStringLiteral("未知的心情");
    // edit with no option and no terminal has nothing to do.
    QTest::addRow("edit: nothing to change, no terminal")
        << QStringList{"edit", "@note"} << QStringLiteral("没有要修改");
}

void TestCli::noteCommands_refused_changeNothing()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const QString diary = diaryWithCategory(QStringLiteral("refused-") + QString::fromLatin1(QTest::currentDataTag()));
    const QString id =
        run(diary, {QStringLiteral("add"), QStringLiteral("--title"), QStringLiteral("t"), QStringLiteral("text")})
            .out.trimmed();
    // Every "@note" becomes the id of the note added just before.
    args.replaceInStrings(QStringLiteral("@note"), id);
    // The live and trash lists before the command; they must print the same after it.
    const QString before = everyNote(diary);
    const Run r = run(diary, args);
    QVERIFY(r.code != 0);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QCOMPARE(everyNote(diary), before);
}

void TestCli::standardInput_dash_givesTheText()
{
    const QString diary = path(QStringLiteral("stdin"));
    // A lone "-" reads the text from standard input, and the final newline is dropped.
    const Run added = runWith(diary, {QStringLiteral("add"), QStringLiteral("-")}, {}, "第一行\n第二行\n");
    QCOMPARE(added.code, 0);
    const QString id = added.out.trimmed();
    QCOMPARE(shown(diary, id).value(QStringLiteral("content")).toString(), QStringLiteral("第一行\n第二行"));
    // Text without a trailing newline is stored exactly as given.
    const Run edited =
        runWith(diary, {QStringLiteral("edit"), id, QStringLiteral("--text"), QStringLiteral("-")}, {}, "换掉了");
    QCOMPARE(edited.code, 0);
    QCOMPARE(shown(diary, id).value(QStringLiteral("content")).toString(), QStringLiteral("换掉了"));
}

void TestCli::onATerminal_theEditorWritesTheNote_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("content");
    // The editor's file holds the title on its first line, then a blank line, then the text.
    QTest::addRow("add: title and text written") << "add"
                                                 << "printf '晚饭\\n\\n吃了面\\n' > \"$1\"" << 0 << "晚饭"
                                                 << "吃了面";
    // An emptied file adds nothing and exits with 1.
    QTest::addRow("add: the file emptied") << "add"
                                           << ": > \"$1\"" << 1 << QString() << QString();
    // A file saved unchanged from the template adds nothing and exits with 1.
    QTest::addRow("add: only the template saved") << "add"
                                                  << "true" << 1 << QString() << QString();
    // A non-zero exit from the editor makes add exit with 1.
    QTest::addRow("add: the editor fails") << "add"
                                           << "exit 3" << 1 << QString() << QString();
    // A line appended after the text; the title stays.
    QTest::addRow("edit: a line appended to the text") << "edit"
                                                       << "sed -i 's/^原文$/原文\\n加一行/' \"$1\"" << 0 << "原标题"
                                                       << "原文\n加一行";
    // Changing the first line changes the title only.
    QTest::addRow("edit: the title line changed") << "edit"
                                                  << "sed -i '1s/.*/新标题/' \"$1\"" << 0 << "新标题"
                                                  << "原文";
    // For edit, an untouched file succeeds and changes nothing.
    QTest::addRow("edit: the file left as it was") << "edit"
                                                   << "true" << 0 << "原标题"
                                                   << "原文";
}

// On a terminal, without TEXT (add) or any option (edit), the command opens $EDITOR on the note.
void TestCli::onATerminal_theEditorWritesTheNote()
{
    QFETCH(QString, command);
    QFETCH(QString, script);
    QFETCH(int, code);
    QFETCH(QString, title);
    QFETCH(QString, content);
    // Every character outside a to z becomes "-", so "add: title and text written" gives
    // "add--title-and-text-written".
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression("[^a-z]"), "-");
    const QString diary = path(QStringLiteral("editor-") + tag);
    // A note made first. The edit rows change it, and the add rows must leave it alone.
    const QString id =
        run(diary, {QStringLiteral("add"), QStringLiteral("--title"), QStringLiteral("原标题"), QStringLiteral("原文")})
            .out.trimmed();
    const QString editor = editorScript(QStringLiteral("editor-") + tag + QStringLiteral(".sh"), script);
    QStringList args{QStringLiteral("--data-dir"), diary, command};
    if (command == QLatin1String("edit"))
        args << id;
    // VISUAL is emptied so that only the script in EDITOR is set as an editor. No answer is sent.
    const Run r = runOnTerminal(args, {}, {QStringLiteral("EDITOR=") + editor, QStringLiteral("VISUAL=")});
    QVERIFY2(r.code == code, qPrintable(r.out));
    QList<qint64> ids = noteIds(run(diary, {QStringLiteral("list"), QStringLiteral("--json")}).out);
    // Removing the first note from the list leaves only the notes the command made.
    ids.removeAll(id.toLongLong());
    if (command == QLatin1String("edit")) {
        QVERIFY(ids.isEmpty());
        QCOMPARE(shown(diary, id).value(QStringLiteral("title")).toString(), title);
        QCOMPARE(shown(diary, id).value(QStringLiteral("content")).toString(), content);
        return;
    }
    QCOMPARE(ids.size(), code == 0 ? 1 : 0);
    if (code == 0) {
        // add prints the new id on the terminal.
        QVERIFY(r.out.contains(QString::number(ids.first())));
        QCOMPARE(shown(diary, QString::number(ids.first())).value(QStringLiteral("title")).toString(), title);
        QCOMPARE(shown(diary, QString::number(ids.first())).value(QStringLiteral("content")).toString(), content);
    }
}

void TestCli::purge_onATerminal_asksFirst_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("purged");
    // "n" keeps the note and exits non-zero; "y" purges it.
    QTest::newRow("no") << QByteArray("n\n") << false;
    QTest::newRow("yes") << QByteArray("y\n") << true;
}

void TestCli::purge_onATerminal_asksFirst()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, purged);
    const QString diary = path(QStringLiteral("purge-") + QString::fromLatin1(QTest::currentDataTag()));
    // A fresh diary with one note to purge.
    const QString id = run(diary, {QStringLiteral("add"), QStringLiteral("x")}).out.trimmed();
    const Run r = runOnTerminal({QStringLiteral("--data-dir"), diary, QStringLiteral("purge"), id}, answer);
    QVERIFY(r.out.contains(QStringLiteral("(y/N)")));
    QCOMPARE(r.code == 0, purged);
    QCOMPARE(noteCount(diary), purged ? 0 : 1);
}

// Commands started together while another connection keeps writing, as the window's autosave does:
// every note of every command and the last write of the other connection are stored.
void TestCli::concurrentAdds_beside_aWriter_keepEveryNote()
{
    const QString diary = path(QStringLiteral("concurrent"));
    QCOMPARE(run(diary, {QStringLiteral("info")}).code, 0);
    AppDB window;
    window.open(diary + QStringLiteral("/databases")).waitForFinished();
    // Note 1, with empty content, plays the note the window keeps open and saves.
    Note open;
    open.id = 1;
    open.content.clear();
    window.noteDao().insert(open).waitForFinished();

    std::vector<std::unique_ptr<QProcess>> runs;
    // Four adds start at once, with the texts n0 to n3.
    for (int i = 0; i < 4; ++i) {
        auto p = std::make_unique<QProcess>();
        p->start(m_binary, {QStringLiteral("--data-dir"), diary, QStringLiteral("add"), QStringLiteral("n%1").arg(i)});
        runs.push_back(std::move(p));
    }
    const auto running = [&runs] {
        return std::any_of(runs.begin(), runs.end(), [](const auto &p) { return p->state() != QProcess::NotRunning; });
    };
    // Each round saves one more 'x' while any add runs, up to 100000 rounds. processEvents lets
    // QProcess notice that the children have ended.
    for (int writes = 0; running() && writes < 100000; ++writes) {
        open.content += QLatin1Char('x');
        window.noteDao().update(open).waitForFinished();
        QCoreApplication::processEvents();
    }
    for (auto &p : runs) {
        // Children still running get up to two more minutes, and each must exit with 0.
        QVERIFY(p->state() == QProcess::NotRunning || p->waitForFinished(120000));
        QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
    }
    window.close();
    QStringList texts;
    const QJsonArray notes =
        QJsonDocument::fromJson(run(diary, {QStringLiteral("list"), QStringLiteral("--json")}).out.toUtf8()).array();
    for (const QJsonValue &n : notes)
        texts << n.toObject().value(QStringLiteral("content")).toString();
    texts.sort();
    // The four texts plus the last content saved for note 1: no add was lost and no update was
    // undone.
    QStringList expected{QStringLiteral("n0"), QStringLiteral("n1"), QStringLiteral("n2"), QStringLiteral("n3"),
                         open.content};
    expected.sort();
    QCOMPARE(texts, expected);
}

// Runs on a QCoreApplication without a GUI; the window under test runs only in child processes.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
