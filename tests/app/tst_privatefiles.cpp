// The diary's files are its owner's alone: every folder under the diary is 0700 and every file 0600,
// from the first start on (the real binary, default folders and a given data folder), after writing,
// a picture, a backup, a restore and a sync; and a diary made earlier with wider modes is narrowed at start,
// without following a link out of the diary.
#include "ApacheWebDav.h"
#include "ProgramRun.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Every entry under `root` (and `root` itself) whose mode is not the private one, with its mode.
QStringList widerThanPrivate(const QString &root)
{
    QStringList wide;
    auto check = [&wide](const QString &path) {
        struct stat st
        {
        };
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
            wide << path + QStringLiteral(" (cannot be read)");
            return;
        }
        if (S_ISLNK(st.st_mode))
            return;
        const mode_t want = S_ISDIR(st.st_mode) ? 0700 : 0600;
        if ((st.st_mode & 07777) != want)
            wide << QStringLiteral("%1 %2").arg(st.st_mode & 07777, 0, 8).arg(path);
    };
    check(root);
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        check(it.next());
    return wide;
}

int modeOf(const QString &path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Makes every entry under `root` as an earlier version left it under umask 022.
void widen(const QString &root)
{
    ::chmod(QFile::encodeName(root).constData(), 0755);
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        ::chmod(QFile::encodeName(p).constData(), QFileInfo(p).isDir() ? 0755 : 0644);
    }
}

} // namespace

class TestPrivateFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyOperation_leavesOnlyPrivateFiles_data();
    void everyOperation_leavesOnlyPrivateFiles();
    void anEarlierDiary_isNarrowedAtStart_notWhatALinkPointsTo();

private:
    ProgramRun run(const QString &home, const QStringList &args, const QByteArray &input = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("ORVALEN_WEBDAV_PASSWORD"), ApacheWebDav::password());
        for (const char *name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR"})
            env.remove(QString::fromLatin1(name));
        return runProgram(m_binary, args, env, input);
    }

    QString m_binary;
    QTemporaryDir m_dir;
    ApacheWebDav m_apache;
    bool m_webdav = false;
};

void TestPrivateFiles::initTestCase()
{
    m_binary = QFileInfo(QStringLiteral(ORVALEN_BINARY)).canonicalFilePath();
    QVERIFY2(QFileInfo(m_binary).isExecutable(), ORVALEN_BINARY " is not built");
    QVERIFY(m_dir.isValid());
    // The sync step needs the test's WebDAV server; without it the rest is still checked.
    if (ApacheWebDav::isInstalled()) {
        QVERIFY2(m_apache.start(), qPrintable(m_apache.errorText()));
        m_webdav = true;
    }
}

void TestPrivateFiles::everyOperation_leavesOnlyPrivateFiles_data()
{
    QTest::addColumn<bool>("dataDir");
    QTest::newRow("default folders of a fresh account") << false;
    QTest::newRow("a data folder given") << true;
}

void TestPrivateFiles::everyOperation_leavesOnlyPrivateFiles()
{
    QFETCH(bool, dataDir);
    const QString home = m_dir.filePath(QStringLiteral("home-%1").arg(dataDir));
    QVERIFY(QDir().mkpath(home));
    ::chmod(QFile::encodeName(home).constData(), 0755);
    const QString diary = home + QStringLiteral("/diary");
    const QStringList where = dataDir ? QStringList{QStringLiteral("--data-dir"), diary} : QStringList{};
    // What is checked: the whole data folder, or the folders the diary owns in a plain account.
    const QStringList roots =
        dataDir ? QStringList{diary}
                : QStringList{home + QStringLiteral("/.local/share/orvalen"), home + QStringLiteral("/.cache/orvalen"),
                              home + QStringLiteral("/Documents")};

    // The window's first start, drawing its first page.
    ProgramRun r = run(home, where + QStringList{QStringLiteral("--screenshot"), home + QStringLiteral("/first.png"),
                                                 QStringLiteral("--page"), QStringLiteral("1")});
    QVERIFY2(r.code == 0, qPrintable(r.err));

    // Writing a note with a picture in it.
    const QString images = (dataDir ? diary + QStringLiteral("/documents") : home + QStringLiteral("/Documents")) +
                           QStringLiteral("/assets/image");
    QVERIFY(QDir().mkpath(images));
    QVERIFY(writeFile(images + QStringLiteral("/p1.png"), QByteArray("\x89PNG\r\n\x1a\n", 8)));
    r = run(home, where + QStringList{QStringLiteral("add"), QStringLiteral("--title"), QStringLiteral("私密"),
                                      QStringLiteral("一张图 ![](assets:///image/p1.png)")});
    QVERIFY2(r.code == 0, qPrintable(r.err));

    const QString out = home + QStringLiteral("/backups");
    QVERIFY(QDir().mkpath(out));
    r = run(home, where + QStringList{QStringLiteral("backup"), out});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QString archive = r.out.trimmed();
    QCOMPARE(modeOf(archive), 0600);

    r = run(home, where + QStringList{QStringLiteral("restore"), archive, QStringLiteral("--yes")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(QFileInfo::exists(images + QStringLiteral("/p1.png")));

    // A sync through the WebDAV account, whose state lives beside the database.
    if (m_webdav) {
        const QString folder = QStringLiteral("private-%1").arg(dataDir);
        m_apache.plantFolder(ApacheWebDav::Auth::Basic, folder);
        r = run(home, where + QStringList{QStringLiteral("webdav"), QStringLiteral("login"),
                                          m_apache.url(ApacheWebDav::Auth::Basic) + QLatin1Char('/') + folder,
                                          ApacheWebDav::user()});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        r = run(home, where + QStringList{QStringLiteral("sync")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(QStringLiteral("上传 ")), qPrintable(r.out));
    }

    for (const QString &root : roots) {
        QVERIFY2(QFileInfo::exists(root), qPrintable(root));
        const QStringList wide = widerThanPrivate(root);
        QVERIFY2(wide.isEmpty(), qPrintable(wide.join(QLatin1Char('\n'))));
    }
}

void TestPrivateFiles::anEarlierDiary_isNarrowedAtStart_notWhatALinkPointsTo()
{
    const QString home = m_dir.filePath(QStringLiteral("earlier"));
    const QString diary = home + QStringLiteral("/diary");
    QVERIFY(QDir().mkpath(home));
    const QStringList where{QStringLiteral("--data-dir"), diary};
    ProgramRun r = run(home, where + QStringList{QStringLiteral("add"), QStringLiteral("旧的一篇")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(writeFile(diary + QStringLiteral("/documents/assets/image/old.png"), "png"));
    // A link inside the diary to a file of the user's outside it: the file keeps its mode.
    const QString outside = home + QStringLiteral("/shared.txt");
    QVERIFY(writeFile(outside, "mine"));
    QVERIFY(QFile::link(outside, diary + QStringLiteral("/documents/assets/image/link.txt")));
    widen(diary);
    ::chmod(QFile::encodeName(outside).constData(), 0644);
    QVERIFY(!widerThanPrivate(diary).isEmpty());

    // A reading command that opens the diary only for reading changes nothing ...
    r = run(home, where + QStringList{QStringLiteral("list"), QStringLiteral("--json")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(modeOf(diary + QStringLiteral("/documents/assets/image/old.png")), 0644);

    // ... the next start that writes narrows everything the diary holds.
    r = run(home, where + QStringList{QStringLiteral("add"), QStringLiteral("新的一篇")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QStringList wide = widerThanPrivate(diary);
    QVERIFY2(wide.isEmpty(), qPrintable(wide.join(QLatin1Char('\n'))));
    QCOMPARE(modeOf(outside), 0644);
}

QTEST_GUILESS_MAIN(TestPrivateFiles)
#include "tst_privatefiles.moc"
