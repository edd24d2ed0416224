#include "ApacheWebDav.h"
#include "ProgramRun.h"
#include "TestContext.h"

#include "store/AppDB.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// One computer: its data folder, logged in to the account, with the diary also open in this process
// (as the window would hold it) for the edits between syncs and the checks after them.
struct Computer
{
    QString root;
    QString name;
    std::unique_ptr<AppDB> db;

    QString imageDir() const { return root + QStringLiteral("/documents/assets/image"); }
    template <typename F> auto onWorker(F &&f) { return TestContext::await(db->worker().run(std::forward<F>(f))); }

    int64_t add(const QString &title, const QString &content)
    {
        return onWorker([this, title, content] {
            Note n;
            n.title = title;
            n.content = content;
            n.id = db->noteDao().noteRepository()->freeIdNow(n.id);
            return db->noteDao().noteRepository()->insertNow(n);
        });
    }
    void change(const QString &title, const std::function<void(Note &)> &edit)
    {
        onWorker([this, title, edit] {
            for (Note n : db->noteDao().noteRepository()->allNow()) {
                if (n.title == title) {
                    edit(n);
                    db->noteDao().noteRepository()->updateNow(n);
                }
            }
        });
    }
    // Every note as "title|content|trashed", sorted.
    QStringList notes()
    {
        QStringList out;
        for (const Note &n : onWorker([this] { return db->noteDao().noteRepository()->allNow(); }))
            out.append(QStringLiteral("%1|%2|%3").arg(n.title, n.content).arg(n.isRemove));
        out.sort();
        return out;
    }
};

QString pictureLink(const QString &name)
{
    return QStringLiteral("![](assets:///image/%1)").arg(name);
}

} // namespace

// `orvalen sync` killed (SIGKILL) at a random moment or at a step seen from outside (a temporary
// file on the server, a new batch there), over many runs: the next syncs complete, and both
// computers then hold exactly the notes and pictures written on either, each once.
class TestSyncKill : public QObject
{
    Q_OBJECT

private:
    QString m_binary;
    ApacheWebDav m_apache;
    QTemporaryDir m_dir;

    QString remoteRoot() const
    {
        return m_apache.storagePath(ApacheWebDav::Auth::Basic) + QStringLiteral("/kill/orvalen/sync");
    }
    QProcessEnvironment environment(const Computer &c) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORVALEN_DEVICE_NAME"), c.name);
        env.insert(QStringLiteral("ORVALEN_WEBDAV_PASSWORD"), ApacheWebDav::password());
        return env;
    }
    ProgramRun run(const Computer &c, const QStringList &args)
    {
        return runProgram(m_binary, QStringList{QStringLiteral("--data-dir"), c.root} + args, environment(c));
    }
    // How many files below the sync folder on the server have names starting with `prefix`.
    int remoteFiles(const QString &prefix) const
    {
        int count = 0;
        for (QDirIterator it(remoteRoot(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            count += QFileInfo(it.next()).fileName().startsWith(prefix) ? 1 : 0;
        return count;
    }

    void setUp(Computer &c, const QString &name)
    {
        c.root = m_dir.filePath(name);
        c.name = name;
        const ProgramRun login =
            run(c, {QStringLiteral("webdav"), QStringLiteral("login"),
                    m_apache.url(ApacheWebDav::Auth::Basic) + QStringLiteral("/kill"), ApacheWebDav::user()});
        QVERIFY2(login.code == 0, qPrintable(login.err));
        c.db = std::make_unique<AppDB>();
        TestContext::await(c.db->open(c.root + QStringLiteral("/databases")));
        QVERIFY(QDir().mkpath(c.imageDir()));
    }

    // Starts `orvalen sync` and kills it once `killNow` answers true (checked about every millisecond),
    // unless it ends first. True when it was killed.
    bool syncKilled(const Computer &c, const std::function<bool(qint64 elapsedMs)> &killNow)
    {
        QProcess p;
        p.setProcessEnvironment(environment(c));
        p.start(m_binary, {QStringLiteral("--data-dir"), c.root, QStringLiteral("sync")});
        if (!p.waitForStarted())
            return false;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 120000; ++i) {
            if (killNow(clock.elapsed())) {
                p.kill();
                p.waitForFinished();
                return true;
            }
            if (p.waitForFinished(1))
                return false;
        }
        p.kill();
        p.waitForFinished();
        return true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_binary = QFileInfo(QStringLiteral(ORVALEN_BINARY)).canonicalFilePath();
        QVERIFY2(QFileInfo(m_binary).isExecutable(), ORVALEN_BINARY " is not built");
        if (!ApacheWebDav::isInstalled())
            QSKIP("apache2 with its dav and auth modules is not installed (scripts/setup.sh installs it)");
        QVERIFY2(m_apache.start(), qPrintable(m_apache.errorText()));
        m_apache.plantFolder(ApacheWebDav::Auth::Basic, QStringLiteral("kill"));
    }

    void killedAnywhere_nextSyncCompletesWithNothingLostOrTwice();
};

void TestSyncKill::killedAnywhere_nextSyncCompletesWithNothingLostOrTwice()
{
    Computer home, work;
    setUp(home, QStringLiteral("家里"));
    setUp(work, QStringLiteral("公司"));
    if (QTest::currentTestFailed())
        return;
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    const QByteArray context = "seed " + QByteArray::number(seed);

    // The first sync of each, uninterrupted, gives the length of a sync to spread the random kills over.
    home.add(QStringLiteral("home-0"), QStringLiteral("first"));
    work.add(QStringLiteral("work-0"), QStringLiteral("first"));
    QElapsedTimer clock;
    clock.start();
    for (Computer *c : {&home, &work, &home}) {
        const ProgramRun r = run(*c, {QStringLiteral("sync")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
    }
    const qint64 syncMs = std::max<qint64>(clock.elapsed() / 3, 20);

    int killed = 0;
    constexpr int kRounds = 15;
    for (int round = 1; round <= kRounds; ++round) {
        const QByteArray where = context + " round " + QByteArray::number(round);
        // Each computer writes notes of its own (a picture in each new one of home), edits and trashes
        // older ones: every round pulls and pushes on both sides, so a kill meets downloads, the merge,
        // picture and batch uploads, and the state saved after them.
        for (Computer *c : {&home, &work}) {
            const QString prefix = c == &home ? QStringLiteral("home-") : QStringLiteral("work-");
            for (int i = 0; i < 3; ++i) {
                const QString title = prefix + QStringLiteral("%1-%2").arg(round).arg(i);
                QString content = QStringLiteral("written in round %1").arg(round);
                if (c == &home) {
                    const QString picture = QStringLiteral("r%1-%2.png").arg(round).arg(i);
                    QFile f(c->imageDir() + QLatin1Char('/') + picture);
                    QVERIFY(f.open(QIODevice::WriteOnly));
                    f.write(QByteArray(2048 + random.bounded(4096), char('a' + round % 26)) + title.toUtf8());
                    f.close();
                    content += pictureLink(picture);
                }
                c->add(title, content);
            }
            c->change(prefix + QString::number(round - 1) + (round > 1 ? QStringLiteral("-0") : QString()),
                      [round](Note &n) { n.content += QStringLiteral(" edited in round %1").arg(round); });
            if (round > 1)
                c->change(prefix + QStringLiteral("%1-1").arg(round - 1), [](Note &n) { n.isRemove = !n.isRemove; });
        }

        Computer &victim = round % 2 ? home : work;
        const int batchesBefore = remoteFiles(QString()) - remoteFiles(QStringLiteral("tmp-"));
        const int how = round % 3;
        const qint64 delay = random.bounded(int(syncMs * 3 / 2) + 1);
        const bool wasKilled = syncKilled(victim, [&](qint64 elapsed) {
            switch (how) {
            case 0: // a random moment
                return elapsed >= delay;
            case 1: // while a file is half placed: uploaded under its temporary name
                return remoteFiles(QStringLiteral("tmp-")) > 0;
            default: // right after something reached its final name, before the state is saved
                return remoteFiles(QString()) - remoteFiles(QStringLiteral("tmp-")) > batchesBefore;
            }
        });
        killed += wasKilled ? 1 : 0;

        // Whatever the point, the killed computer's next sync completes; then the other one and the
        // killed one again, after which both hold the same diary.
        for (Computer *c : {&victim, round % 2 ? &work : &home, &victim}) {
            const ProgramRun r = run(*c, {QStringLiteral("sync")});
            QVERIFY2(r.code == 0, qPrintable(where + ' ' + r.err.toUtf8()));
        }
        const QStringList atHome = home.notes();
        QCOMPARE(work.notes(), atHome);
        // Nothing twice and nothing lost: one note per title written, and no conflict copy (the two
        // computers never edit the same note).
        QCOMPARE(atHome.size(), 2 + round * 6);
        for (const QString &line : atHome)
            QVERIFY2(!line.contains(QStringLiteral("冲突副本")), qPrintable(where + ' ' + line.toUtf8()));
        for (int r = 1; r <= round; ++r) {
            for (int i = 0; i < 3; ++i) {
                const QString title = QStringLiteral("home-%1-%2|").arg(r).arg(i);
                QVERIFY2(std::count_if(atHome.cbegin(), atHome.cend(),
                                       [&](const QString &l) { return l.startsWith(title); }) == 1,
                         qPrintable(where + ' ' + title.toUtf8()));
                const QString picture = QStringLiteral("/r%1-%2.png").arg(r).arg(i);
                QFile mine(home.imageDir() + picture), theirs(work.imageDir() + picture);
                QVERIFY2(mine.open(QIODevice::ReadOnly) && theirs.open(QIODevice::ReadOnly),
                         qPrintable(where + ' ' + picture.toUtf8()));
                QCOMPARE(theirs.readAll(), mine.readAll());
            }
        }
        // Every edit of the round is there, on the note it was made on.
        for (const QString &prefix : {QStringLiteral("home-"), QStringLiteral("work-")}) {
            const QString edited = prefix + QString::number(round - 1) + (round > 1 ? QStringLiteral("-0") : QString());
            QVERIFY2(std::any_of(atHome.cbegin(), atHome.cend(),
                                 [&](const QString &l) {
                                     return l.startsWith(edited + QLatin1Char('|')) &&
                                            l.contains(QStringLiteral(" edited in round %1").arg(round));
                                 }),
                     qPrintable(where + ' ' + edited.toUtf8()));
        }
    }
    // Most runs were cut short: the kills met the sync, not an idle process.
    QVERIFY2(killed >= kRounds / 2, qPrintable(context + " killed " + QByteArray::number(killed)));
    // No temporary file stays behind once every computer synced again after its kill.
    QCOMPARE(remoteFiles(QStringLiteral("tmp-")), 0);
}

QTEST_MAIN(TestSyncKill)
#include "tst_synckill.moc"
