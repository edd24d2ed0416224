// Built only with the test support library (its Apache fixture): ORVALEN_BUILD_TESTS.
#if __has_include("ApacheWebDav.h")

#include "ApacheWebDav.h"
#include "BenchContext.h"
#include "BenchRegistry.h"
#include "OrvalenChild.h"
#include "TestContext.h"

#include "app/AppContext.h"
#include "store/AppDB.h"
#include "sync/SyncEngine.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// `orvalen ARGS` to its end, in ms; -1 when it fails.
double orvalenMs(const QStringList &args)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(OrvalenChild::orvalenProgram(), args);
    if (!p.waitForFinished(1800000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("orvalen %s failed: %s", qPrintable(args.join(QLatin1Char(' '))),
                 p.readAllStandardError().constData());
        return -1;
    }
    return double(t.nsecsElapsed()) / 1e6;
}

// A data folder signed in to `url` (the fixture's user and password).
QStringList signedIn(const QString &dataDir, const QString &url)
{
    const QStringList data{QStringLiteral("--data-dir"), dataDir};
    orvalenMs(data + QStringList{QStringLiteral("webdav"), QStringLiteral("login"), url, ApacheWebDav::user()});
    return data;
}

void runSync(BenchContext &ctx)
{
    if (!ApacheWebDav::isInstalled() || OrvalenChild::orvalenProgram().isEmpty()) {
        ctx.note(QStringLiteral("sync: skipped, apache2 with the dav modules or the orvalen program is missing"));
        return;
    }
    ApacheWebDav apache;
    if (!apache.start()) {
        ctx.note(QStringLiteral("sync: skipped, apache2 did not start: ") + apache.errorText());
        return;
    }
    qputenv("ORVALEN_WEBDAV_PASSWORD", ApacheWebDav::password().toUtf8());
    const auto account = [&apache](const QString &folder) {
        apache.plantFolder(ApacheWebDav::Auth::Basic, folder);
        return apache.url(ApacheWebDav::Auth::Basic) + QLatin1Char('/') + folder;
    };
    // A copy of the generated diary in a folder of its own (this process holds the generated one
    // open, and the commands below write the boxes): its archive restored there.
    QTemporaryDir scratch;
    const QString home = scratch.filePath(QStringLiteral("home"));
    const QString archives = scratch.filePath(QStringLiteral("archives"));
    QDir().mkpath(archives);
    orvalenMs({QStringLiteral("--data-dir"), ctx.dataDir(), QStringLiteral("backup"), archives});
    const QStringList made = QDir(archives).entryList({QStringLiteral("*.zip")}, QDir::Files);
    if (made.isEmpty() || orvalenMs({QStringLiteral("--data-dir"), home, QStringLiteral("restore"),
                                     QDir(archives).filePath(made.constFirst()), QStringLiteral("--yes")}) < 0) {
        ctx.note(QStringLiteral("sync: skipped, the diary could not be copied through an archive"));
        return;
    }

    // The whole diary to an empty account: an archive, then the first sync, its peak memory read
    // while it runs and set against that of `info` (start-up alone).
    const QStringList homeData = signedIn(home, account(QStringLiteral("sync-bench")));
    const double backupMs = orvalenMs(homeData + QStringList{QStringLiteral("backup"), QStringLiteral("--webdav")});
    const qint64 baseKb = OrvalenChild::peakKbOfRun(homeData + QStringList{QStringLiteral("info")});
    QElapsedTimer first;
    first.start();
    const qint64 syncKb = OrvalenChild::peakKbOfRun(homeData + QStringList{QStringLiteral("sync")});
    const double firstMs = syncKb < 0 ? -1 : double(first.nsecsElapsed()) / 1e6;
    ctx.record(QStringLiteral("backup --webdav"), backupMs);
    ctx.record(QStringLiteral("first sync to an empty account"), firstMs,
               backupMs > 0 ? std::optional(firstMs / backupMs) : std::nullopt);
    if (baseKb > 0 && syncKb > 0)
        ctx.record(QStringLiteral("first sync peak memory growth (MB)"), double(syncKb - baseKb) / 1024.0);

    // A new computer: the restore of that archive, against joining through the batches.
    const QString joiner = scratch.filePath(QStringLiteral("joiner"));
    const QStringList restoreData =
        signedIn(scratch.filePath(QStringLiteral("restorer")), account(QStringLiteral("sync-bench")));
    const double restoreMs = orvalenMs(
        restoreData + QStringList{QStringLiteral("restore"), QStringLiteral("--webdav"), QStringLiteral("--yes")});
    const QStringList joinData = signedIn(joiner, account(QStringLiteral("sync-bench")));
    const double joinMs = orvalenMs(joinData + QStringList{QStringLiteral("sync")});
    ctx.record(QStringLiteral("restore --webdav"), restoreMs);
    ctx.record(QStringLiteral("a new computer joining"), joinMs,
               restoreMs > 0 ? std::optional(joinMs / restoreMs) : std::nullopt);

    // Incremental: one note changed on each of two computers (this diary and the joiner, opened here).
    AppDB mine, other;
    TestContext::await(mine.open(QDir(home).filePath(QStringLiteral("databases"))));
    TestContext::await(other.open(QDir(joiner).filePath(QStringLiteral("databases"))));
    const WebDavClient::Account acc{account(QStringLiteral("sync-bench")), ApacheWebDav::user(),
                                    ApacheWebDav::password()};
    const auto engineOf = [&](AppDB &db, const QString &dir, const QString &name) {
        return std::make_unique<SyncEngine>(db, TestContext::network(), acc,
                                            SyncEngine::Setup{QDir(dir).filePath(QStringLiteral("databases")),
                                                              QDir(dir).filePath(QStringLiteral("images")),
                                                              QDir(dir).filePath(QStringLiteral("tmp")), name});
    };
    const auto homeEngine = engineOf(mine, home, QStringLiteral("家里"));
    const auto joinEngine = engineOf(other, joiner, QStringLiteral("公司"));
    // Each computer changes a note of its own: the first one read here, the last one there.
    const auto touchOne = [](AppDB &db, bool last, int round) {
        TestContext::await(db.worker().run([&db, last, round] {
            NoteRepositoryImpl *repo = db.noteDao().noteRepository();
            int64_t chosen = -1;
            repo->forEachNoteNow([&chosen, last](const Note &n) {
                if (last || chosen < 0)
                    chosen = n.id;
            });
            if (auto n = repo->getByIdNow(chosen)) {
                n->content += QStringLiteral("\n改动 %1").arg(round);
                repo->updateNow(*n);
            }
        }));
    };
    // One sync of each first, not counted: a snapshot that has come due (an account of 50 batch numbers
    // or more, which the join leaves to a later sync) is written there, once, not on every sync.
    qsizetype warmUp[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        const qsizetype before = apache.accessLog().size();
        TestContext::await((i == 0 ? homeEngine : joinEngine)->run());
        warmUp[i] = apache.accessLog().size() - before;
    }
    ctx.note(QStringLiteral("sync: first in-process sync of each, not counted: %1 and %2 requests")
                 .arg(warmUp[0])
                 .arg(warmUp[1]));
    std::vector<double> homeRuns, joinRuns;
    qsizetype homeRequests = 0, joinRequests = 0;
    for (int round = 0; round < 3; ++round) {
        touchOne(mine, false, round);
        touchOne(other, true, round);
        for (auto [engine, runs, requests] : {std::tuple{homeEngine.get(), &homeRuns, &homeRequests},
                                              std::tuple{joinEngine.get(), &joinRuns, &joinRequests}}) {
            const qsizetype before = apache.accessLog().size();
            QElapsedTimer t;
            t.start();
            TestContext::await(engine->run());
            runs->push_back(double(t.nsecsElapsed()) / 1e6);
            *requests = std::max(*requests, apache.accessLog().size() - before);
        }
    }
    ctx.record(QStringLiteral("incremental sync, this computer"), BenchContext::median(homeRuns));
    ctx.record(QStringLiteral("incremental sync, the other computer"), BenchContext::median(joinRuns));
    ctx.note(QStringLiteral("sync: incremental requests per sync (most of 3 rounds): %1 and %2 (goal <= 8)")
                 .arg(homeRequests)
                 .arg(joinRequests));
    mine.close();
    other.close();
}

BenchRegistrar reg{"sync", &runSync};

} // namespace

#endif
