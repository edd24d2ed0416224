#include "ApacheWebDav.h"
#include "ProgramRun.h"
#include "TestContext.h"

#include "store/AppDB.h"
#include "sync/SyncEngine.h"
#include "sync/SyncFormat.h"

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

// Where a kill is aimed, as seen in a folder of the account on the server: once `placed` more files
// than when the sync started have their final names there, and, with `halfPlaced`, while a file is
// there under its temporary name (or, should the poll miss that moment, once the next one is placed).
struct Aim
{
    QString folder;
    int placed = 0;
    bool halfPlaced = false;
};

} // namespace

Q_DECLARE_METATYPE(QList<Aim>)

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
    int m_accounts = 0;

    QString remoteRoot(const QString &account = QStringLiteral("kill")) const
    {
        return m_apache.storagePath(ApacheWebDav::Auth::Basic) + QLatin1Char('/') + account +
               QStringLiteral("/orvalen/sync");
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
    // How many files below the sync folder of `account` on the server (below its `folder` when
    // given) have names starting with `prefix`.
    int remoteFiles(const QString &prefix, const QString &account = QStringLiteral("kill"),
                    const QString &folder = {}) const
    {
        int count = 0;
        for (QDirIterator it(remoteRoot(account) + QLatin1Char('/') + folder, QDir::Files,
                             QDirIterator::Subdirectories);
             it.hasNext();)
            count += QFileInfo(it.next()).fileName().startsWith(prefix) ? 1 : 0;
        return count;
    }
    // The files of `folder` in the sync folder of `account` that have their final names.
    int placedFiles(const QString &account, const QString &folder) const
    {
        return remoteFiles(QString(), account, folder) - remoteFiles(QStringLiteral("tmp-"), account, folder);
    }
    QString accountUrl(const QString &account) const
    {
        return m_apache.url(ApacheWebDav::Auth::Basic) + QLatin1Char('/') + account;
    }

    void setUp(Computer &c, const QString &name, const QString &account = QStringLiteral("kill"))
    {
        c.root = m_dir.filePath(account + QLatin1Char('/') + name);
        c.name = name;
        const ProgramRun login =
            run(c, {QStringLiteral("webdav"), QStringLiteral("login"), accountUrl(account), ApacheWebDav::user()});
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

    // Syncs `c` in this process (as the window would), changing one of its notes before each sync,
    // until the account holds `count` batches: quicker than as many runs of the command.
    void syncUntilBatches(Computer &c, const QString &account, const QString &title, int count)
    {
        SyncEngine engine(
            *c.db, TestContext::network(), {accountUrl(account), ApacheWebDav::user(), ApacheWebDav::password()},
            {c.root + QStringLiteral("/databases"), c.imageDir(), c.root + QStringLiteral("/tmp"), c.name});
        for (int i = 0; i < count && placedFiles(account, QStringLiteral("batches")) < count; ++i) {
            c.change(title, [i](Note &n) { n.content = QStringLiteral("filled %1").arg(i); });
            TestContext::await(engine.run());
        }
        QCOMPARE(placedFiles(account, QStringLiteral("batches")), count);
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
    void killedBetweenBatchesOrInSnapshot_nextSyncsComplete_data();
    void killedBetweenBatchesOrInSnapshot_nextSyncsComplete();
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

void TestSyncKill::killedBetweenBatchesOrInSnapshot_nextSyncsComplete_data()
{
    QTest::addColumn<bool>("snapshot");
    QTest::addColumn<QList<Aim>>("aims");
    const QString batches = QStringLiteral("batches");
    const QString snapshots = QStringLiteral("snapshots");
    QTest::addRow("first sync: a batch half placed after the first") << false << QList<Aim>{{batches, 1, true}};
    QTest::addRow("first sync: after its second batch") << false << QList<Aim>{{batches, 2, false}};
    QTest::addRow("snapshot: a part half placed, then the next try after its first part")
        << true << QList<Aim>{{snapshots, 0, true}, {snapshots, 1, false}};
}

// The first sync of a diary larger than one batch killed between its batches, or a sync killed while
// it writes a snapshot of several parts (and its next try killed too): the next syncs of both
// computers complete, both hold every note once, no temporary file stays on the server, and a third
// computer joining afterwards (from the snapshot, where there is one) gets the same.
void TestSyncKill::killedBetweenBatchesOrInSnapshot_nextSyncsComplete()
{
    QFETCH(bool, snapshot);
    QFETCH(QList<Aim>, aims);
    const QString account = QStringLiteral("aimed%1").arg(++m_accounts);
    m_apache.plantFolder(ApacheWebDav::Auth::Basic, account);
    Computer home, work;
    setUp(home, QStringLiteral("家里"), account);
    setUp(work, QStringLiteral("公司"), account);
    if (QTest::currentTestFailed())
        return;
    const auto synced = [this](Computer &c) {
        const ProgramRun r = run(c, {QStringLiteral("sync")});
        QVERIFY2(r.code == 0, qPrintable(c.name + QLatin1Char(' ') + r.err));
    };

    for (int i = 0; i < 3; ++i)
        work.add(QStringLiteral("work-%1").arg(i), QStringLiteral("written at work"));
    synced(work);
    // More notes than two batches hold, a few with a picture of their own.
    constexpr int kNotes = 2 * SyncFormat::batchItems + 100;
    home.onWorker([&home] {
        home.db->getDB().transaction([&] {
            NoteRepositoryImpl *repo = home.db->noteDao().noteRepository();
            for (int i = 0; i < kNotes; ++i) {
                Note n;
                n.title = QStringLiteral("home-%1").arg(i);
                n.content = QStringLiteral("written at home %1").arg(i);
                if (i % 200 == 0) {
                    const QString picture = QStringLiteral("big-%1.png").arg(i);
                    QFile f(home.imageDir() + QLatin1Char('/') + picture);
                    if (f.open(QIODevice::WriteOnly))
                        f.write(QByteArray(2048, char('a' + i % 26)) + n.title.toUtf8());
                    n.content += pictureLink(picture);
                }
                n.id = repo->freeIdNow(i + 1);
                repo->insertNow(n);
            }
        });
    });
    if (snapshot) {
        // Enough batches that home's next sync, after pulling them, writes a snapshot.
        synced(home);
        synced(work);
        syncUntilBatches(work, account, QStringLiteral("work-0"), int(SyncFormat::snapshotEvery));
        QCOMPARE(placedFiles(account, QStringLiteral("snapshots")), 0);
    }
    if (QTest::currentTestFailed())
        return;

    int killed = 0;
    for (const Aim &aim : std::as_const(aims)) {
        const int before = placedFiles(account, aim.folder);
        killed += syncKilled(home, [&](qint64) {
            const int placed = placedFiles(account, aim.folder) - before;
            return placed >= aim.placed && (!aim.halfPlaced || placed > aim.placed ||
                                            remoteFiles(QStringLiteral("tmp-"), account, aim.folder) > 0);
        });
    }
    QVERIFY2(killed > 0, "every sync ended before the point aimed at");

    for (Computer *c : {&home, &work, &home})
        synced(*c);
    const QStringList atHome = home.notes();
    QCOMPARE(work.notes(), atHome);
    QCOMPARE(atHome.size(), kNotes + 3);
    QSet<QString> titles;
    for (const QString &line : atHome)
        titles.insert(line.section(QLatin1Char('|'), 0, 0));
    QCOMPARE(titles.size(), atHome.size());
    QCOMPARE(remoteFiles(QStringLiteral("tmp-"), account), 0);

    Computer third;
    setUp(third, QStringLiteral("第三台"), account);
    const qsizetype joined = m_apache.accessLog().size();
    synced(third);
    QCOMPARE(third.notes(), atHome);
    if (snapshot) {
        const QRegularExpression part(QStringLiteral("^GET .*/%1/orvalen/sync/snapshots/.* 200$").arg(account));
        QVERIFY(!m_apache.accessLog().mid(joined).filter(part).isEmpty());
    }
    for (const QString &picture : QDir(home.imageDir()).entryList(QDir::Files)) {
        QFile mine(home.imageDir() + QLatin1Char('/') + picture), theirs(third.imageDir() + QLatin1Char('/') + picture);
        QVERIFY2(mine.open(QIODevice::ReadOnly) && theirs.open(QIODevice::ReadOnly), qPrintable(picture));
        QCOMPARE(theirs.readAll(), mine.readAll());
    }
}

QTEST_MAIN(TestSyncKill)
#include "tst_synckill.moc"
