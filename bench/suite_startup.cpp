#include "BenchContext.h"
#include "BenchRegistry.h"

#include "OrvalenChild.h"
#include "app/AppContext.h"

#include "store/AppDB.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <optional>

namespace {

constexpr int kRepeats = 5;
constexpr int kTimeoutMs = 60000;

struct Launch
{
    double readyMs;
    double peakMb;
    QStringList profile; // the start-up marks the window wrote
};

// Copies the diary folder, so that the window's own writes (the welcome note of a first start,
// settings) never reach the diary the other suites measure.
void copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString rel = QDir(from).relativeFilePath(file);
        // The database's journal files belong to this process's open connection.
        if (rel.startsWith(QLatin1String("bench-")) || rel.endsWith(QLatin1String("-wal")) ||
            rel.endsWith(QLatin1String("-shm")))
            continue;
        const QString target = QDir(to).filePath(rel);
        QDir().mkpath(QFileInfo(target).path());
        if (!QFile::copy(file, target))
            qFatal("cannot copy %s", qPrintable(file));
    }
}

// Starts the window on `dataDir` and waits for its "ready" line: the first screen of cards painted
// and the event loop idle. Yields the time from the launch and the peak resident memory then.
std::optional<Launch> launchOnce(const QString &dataDir)
{
    const QString program = OrvalenChild::orvalenProgram();
    if (program.isEmpty())
        return std::nullopt;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORVALEN_READY_SIGNAL"), QStringLiteral("1"));
    env.insert(QStringLiteral("ORVALEN_STARTUP_PROFILE"), QStringLiteral("1"));
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setReadChannel(QProcess::StandardError);
    QElapsedTimer timer;
    timer.start();
    p.start(program, {QStringLiteral("--data-dir"), dataDir});
    if (!p.waitForStarted())
        return std::nullopt;
    QByteArray err;
    Launch launch{0, 0, {}};
    bool ready = false;
    while (!ready && timer.elapsed() < kTimeoutMs && p.state() == QProcess::Running) {
        p.waitForReadyRead(5);
        err += p.readAllStandardError();
        qsizetype eol;
        while ((eol = err.indexOf('\n')) >= 0) {
            const QByteArray line = err.left(eol);
            err.remove(0, eol + 1);
            if (line == "ready") {
                launch.readyMs = double(timer.nsecsElapsed()) / 1e6;
                launch.peakMb = double(OrvalenChild::peakKbOf(p.processId())) / 1024.0;
                ready = true;
            } else if (line.startsWith("startup ")) {
                launch.profile << QString::fromUtf8(line.mid(8));
            }
        }
    }
    p.kill();
    p.waitForFinished();
    if (!ready)
        return std::nullopt;
    return launch;
}

void measureDiary(BenchContext &ctx, const QString &label, const QString &dataDir)
{
    // The first start of a copied diary writes its welcome note; it is not counted.
    if (!launchOnce(dataDir)) {
        ctx.note(QStringLiteral("startup: the window did not report ready (%1)").arg(label));
        return;
    }
    std::vector<double> times, peaks;
    QStringList profile;
    for (int i = 0; i < kRepeats; ++i) {
        const std::optional<Launch> launch = launchOnce(dataDir);
        if (!launch) {
            ctx.note(QStringLiteral("startup: the window did not report ready (%1)").arg(label));
            return;
        }
        times.push_back(launch->readyMs);
        peaks.push_back(launch->peakMb);
        profile = launch->profile;
    }
    ctx.record(QStringLiteral("start to ready, %1").arg(label), BenchContext::median(times));
    ctx.record(QStringLiteral("peak memory after start, %1 (MB)").arg(label), BenchContext::median(peaks));
    ctx.note(QStringLiteral("startup (%1): marks of the last run, ms from main: %2")
                 .arg(label, profile.join(QStringLiteral("; "))));
}

void runStartup(BenchContext &ctx)
{
    AppDB &db = ctx.app().db();
    db.worker().run([&db] { db.getDB().exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")); }).waitForFinished();
    const QString root = ctx.dataDir() + QStringLiteral("/bench-startup");
    QDir(root).removeRecursively();
    const QString diary = root + QStringLiteral("/diary");
    copyTree(ctx.dataDir(), diary);
    measureDiary(ctx, QStringLiteral("%1-note diary").arg(ctx.notes()), diary);
    measureDiary(ctx, QStringLiteral("empty diary"), root + QStringLiteral("/empty"));
    QDir(root).removeRecursively();
}

static BenchRegistrar reg{"startup", &runStartup};

} // namespace
