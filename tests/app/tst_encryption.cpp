// Encrypted backups through the real binary: with a passphrase set, an archive holds nothing of the
// diary readable (a picture's bytes show in a plain archive and not in an encrypted one); the same
// diary restores it with its stored key, another diary only with the passphrase; a wrong or missing
// passphrase says so and changes nothing; turning encryption off makes plain archives again.
#include "ProgramRun.h"
#include "crypto/AppLock.h"
#include "prefs/NoteHive.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Returns an empty array when the file cannot be opened, so a missing archive fails the later
// contains or startsWith check instead of stopping the test.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the parent folders first and ignores whether that worked. Returns true only when the
// whole buffer was written, so a short write counts as failure.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

// The slots run in the order they are declared. The restore test reuses m_archive, which only the
// encrypted-backup test sets.
class TestEncryption : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void encryptedBackup_showsNothing_andRestoresOnlyWithThePassphrase();
    void restore_withAWrongOrMissingPassphrase_changesNothing_data();
    void restore_withAWrongOrMissingPassphrase_changesNothing();
    void appLock_commandsThatReadNotesAskForIt_data();
    void appLock_commandsThatReadNotesAskForIt();

private:
    // Starts from the system environment and drops any inherited ORVALEN_PASSPHRASE. A null
    // passphrase means none is given. An empty but non-null one is still set. Every call prefixes
    // --data-dir with the diary.
    ProgramRun run(const QString &diary, const QStringList &args, const QString &passphrase = QString(),
                   const QByteArray &input = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("ORVALEN_PASSPHRASE"));
        if (!passphrase.isNull())
            env.insert(QStringLiteral("ORVALEN_PASSPHRASE"), passphrase);
        return runProgram(m_binary, QStringList{QStringLiteral("--data-dir"), diary} + args, env, input);
    }
    // Lists the notes as JSON text without a passphrase, so the output can be compared whole
    // before and after a restore.
    QString noteList(const QString &diary)
    {
        return run(diary, {QStringLiteral("list"), QStringLiteral("--json")}).out;
    }

    QString m_binary;
    QTemporaryDir m_dir;
    QString m_diary;
    // The encrypted archive's path, set partway through the backup test and read by the restore
    // test.
    QString m_archive;
    // Bytes no compression shrinks, so a plain archive holds them as they are.
    const QByteArray m_pictureBytes = [] {
        // The 8 signature bytes followed by 4096 bytes from a fixed seed give the same 4104 bytes
        // on every run.
        QByteArray b("\x89PNG\r\n\x1a\n", 8);
        QRandomGenerator g(20261216);
        for (int i = 0; i < 4096; ++i)
            b += char(g.bounded(256));
        return b;
    }();
};

// canonicalFilePath is empty for a binary that does not exist, so the isExecutable check fails
// with the message.
void TestEncryption::initTestCase()
{
    m_binary = QFileInfo(QStringLiteral(ORVALEN_BINARY)).canonicalFilePath();
    QVERIFY2(QFileInfo(m_binary).isExecutable(), ORVALEN_BINARY " is not built");
    QVERIFY(m_dir.isValid());
    m_diary = m_dir.filePath(QStringLiteral("diary"));
    QVERIFY(writeFile(m_diary + QStringLiteral("/documents/assets/image/secret.png"), m_pictureBytes));
    // The Latin word and the Chinese phrase are the text later searched for in the sealed archive.
    const ProgramRun r = run(m_diary, {QStringLiteral("add"), QStringLiteral("--title"), QStringLiteral("秘密"),
                                       QStringLiteral("Quixotically 私密的一页 ![](assets:///image/secret.png)")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
}

// The steps depend on each other in order: plain backup, set a passphrase, encrypted backup,
// restore into the same diary, restore into another diary, then switch encryption off.
void TestEncryption::encryptedBackup_showsNothing_andRestoresOnlyWithThePassphrase()
{
    const QString out = m_dir.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out));
    // A plain archive holds the picture's bytes as they are: what encryption must hide.
    ProgramRun r = run(m_diary, {QStringLiteral("backup"), out});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // The backup command prints the archive's path on standard output.
    QVERIFY(readFile(r.out.trimmed()).contains(m_pictureBytes));

    r = run(m_diary, {QStringLiteral("encryption"), QStringLiteral("set")}, QStringLiteral("correct horse 电池"));
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(run(m_diary, {QStringLiteral("encryption"), QStringLiteral("status")}).out.trimmed(),
             QStringLiteral("备份已加密"));
    // The passphrase is not kept in the clear anywhere in the diary.
    for (const QString &box : QDir(m_diary + QStringLiteral("/documents")).entryList(QDir::Files))
        QVERIFY(!readFile(m_diary + QStringLiteral("/documents/") + box).contains("correct horse"));

    r = run(m_diary, {QStringLiteral("backup"), out});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    m_archive = r.out.trimmed();
    QVERIFY2(m_archive.endsWith(QStringLiteral("-backup.zip")), qPrintable(m_archive));
    const QByteArray sealed = readFile(m_archive);
    // The encrypted archive starts with its own header instead of the zip signature.
    QVERIFY(sealed.startsWith("ORVENC1\n"));
    // PK\x03\x04 is a zip local file header. Its absence shows that no zip structure shows
    // through. The failing word is printed.
    for (const QByteArray &word :
         {m_pictureBytes, QByteArray("UniquePictureBytes"), QByteArray("Quixotically"),
          QStringLiteral("私密的一页").toUtf8(), QByteArray("data.json"), QByteArray("PK\x03\x04")})
        QVERIFY2(!sealed.contains(word), word.constData());
    // Group and others must have no read permission on the archive.
    QCOMPARE(QFileInfo(m_archive).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
             QFileDevice::Permissions());
    // Nothing plain is left beside it or in the work folders.
    QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), 2);
    // The diary's tmp folder must hold no file at any depth. The first one found is printed.
    QDirIterator work(m_diary + QStringLiteral("/tmp"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    QVERIFY2(!work.hasNext(), qPrintable(work.hasNext() ? work.next() : QString()));

    // The same diary restores it with its stored key, asking nothing.
    r = run(m_diary, {QStringLiteral("restore"), m_archive, QStringLiteral("--yes")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(noteList(m_diary).contains(QStringLiteral("私密的一页")));

    // Another diary with the passphrase: every note and the picture come back.
    const QString other = m_dir.filePath(QStringLiteral("other"));
    // This diary never had a passphrase set, so only the passphrase can open the archive.
    r = run(other, {QStringLiteral("restore"), m_archive, QStringLiteral("--yes")},
            QStringLiteral("correct horse 电池"));
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(noteList(other).contains(QStringLiteral("私密的一页")));
    // The picture must come back byte for byte.
    QCOMPARE(readFile(other + QStringLiteral("/documents/assets/image/secret.png")), m_pictureBytes);

    // Off: the next archive is plain again.
    r = run(m_diary, {QStringLiteral("encryption"), QStringLiteral("off")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    r = run(m_diary, {QStringLiteral("backup"), out});
    // PK is the zip signature, so the new archive is plain.
    QVERIFY(readFile(r.out.trimmed()).startsWith("PK"));
}

void TestEncryption::restore_withAWrongOrMissingPassphrase_changesNothing_data()
{
    QTest::addColumn<QString>("passphrase");
    QTest::addColumn<QString>("said");
    QTest::newRow("wrong passphrase") << QStringLiteral("not the passphrase") << QStringLiteral("加密密码不正确");
    // A null QString makes run leave ORVALEN_PASSPHRASE unset.
    QTest::newRow("none given") << QString() << QStringLiteral("这个备份已加密，需要加密密码");
}

void TestEncryption::restore_withAWrongOrMissingPassphrase_changesNothing()
{
    QFETCH(QString, passphrase);
    QFETCH(QString, said);
    // Running this test alone fails here, because it has no archive.
    QVERIFY2(!m_archive.isEmpty(), "needs the archive of the test before");
    // Each row gets its own diary, named by its data tag, so one row's result cannot affect the
    // other's.
    const QString victim = m_dir.filePath(QStringLiteral("victim-%1").arg(QTest::currentDataTag()));
    ProgramRun r = run(victim, {QStringLiteral("add"), QStringLiteral("留着的一篇")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QString before = noteList(victim);
    r = run(victim, {QStringLiteral("restore"), m_archive, QStringLiteral("--yes")}, passphrase);
    // Exit code 1 exactly, not just any non-zero code.
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(said), qPrintable(r.err));
    // The note list is unchanged, and no opened archive is left under tmp/restore.
    QCOMPARE(noteList(victim), before);
    QVERIFY(!QFileInfo::exists(victim + QStringLiteral("/tmp/restore/opened-archive.zip")));
}

void TestEncryption::appLock_commandsThatReadNotesAskForIt_data()
{
    QTest::addColumn<QStringList>("args");
    // An empty said skips the message check.
    QTest::addColumn<QString>("password"); // null: none given
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("said");
    const QStringList list{QStringLiteral("list"), QStringLiteral("--json")};
    QTest::newRow("list, right password") << list << QStringLiteral("锁 1234") << 0 << QString();
    QTest::newRow("list, wrong password")
        << list << QStringLiteral("锁 9999") << 1 << QStringLiteral("应用锁密码不正确");
    // No password, with the message naming both the terminal and ORVALEN_APP_LOCK.
    QTest::newRow("list, none and no terminal")
        << list << QString() << 1 << QStringLiteral("请在终端输入密码，或用 ORVALEN_APP_LOCK 给出");
    QTest::newRow("search, none") << QStringList{QStringLiteral("search"), QStringLiteral("锁")} << QString() << 1
                                  << QStringLiteral("应用锁");
    // Adding a note reads no notes, so it runs without a password.
    QTest::newRow("add needs none") << QStringList{QStringLiteral("add"), QStringLiteral("新的一篇")} << QString() << 0
                                    << QString();
}

void TestEncryption::appLock_commandsThatReadNotesAskForIt()
{
    QFETCH(QStringList, args);
    QFETCH(QString, password);
    QFETCH(int, code);
    QFETCH(QString, said);
    const QString diary = m_dir.filePath(QStringLiteral("locked"));
    // The locked diary is built by the first row and reused by the later ones. The note is added
    // before the lock hash is stored. The hive is closed before the child opens the diary.
    if (!QFileInfo::exists(diary)) {
        QCOMPARE(run(diary, {QStringLiteral("add"), QStringLiteral("锁着的一篇")}).code, 0);
        NoteHive hive;
        hive.init(diary + QStringLiteral("/documents"));
        hive.open();
        hive.putAppLockHash(AppLock::hashOf(Secret(QStringLiteral("锁 1234"))));
        hive.close();
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Any inherited ORVALEN_APP_LOCK is dropped, so only the row's password reaches the child.
    env.remove(QStringLiteral("ORVALEN_APP_LOCK"));
    if (!password.isNull())
        env.insert(QStringLiteral("ORVALEN_APP_LOCK"), password);
    const ProgramRun r = runProgram(m_binary, QStringList{QStringLiteral("--data-dir"), diary} + args, env);
    QCOMPARE(r.code, code);
    if (!said.isEmpty())
        QVERIFY2(r.err.contains(said), qPrintable(r.err));
    // Only a successful list must print the locked note. A failing command must not print it at
    // all.
    if (code == 0 && args.first() == QLatin1String("list"))
        QVERIFY(r.out.contains(QStringLiteral("锁着的一篇")));
    if (code != 0)
        QVERIFY(!r.out.contains(QStringLiteral("锁着的一篇")));
}

// The tests build no widgets, so a GUI-less main is enough.
QTEST_GUILESS_MAIN(TestEncryption)
#include "tst_encryption.moc"
