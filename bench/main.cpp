/*
 * Entry point of the benchmark. It parses the options and generates a deterministic diary into a
 * temporary or given data folder. It writes the diary through the store, measures the raw-scan
 * floor, then runs each registered suite in name order against one shared BenchContext. The clock
 * is pinned after the diary's end, so date-dependent results repeat. Progress goes to stderr, and
 * --json prints one object of every recorded figure to stdout. Exit code 2 means bad arguments and
 * 1 any exception.
 */
#include "BenchContext.h"
#include "BenchRegistry.h"
#include "DiaryGenerator.h"

#include "app/AppContext.h"
#include "app/CoreStartup.h"
#include "base/Clock.h"
#include "editor/NoteWeatherFill.h"
#include "image/AppImage.h"
#include "math/MathRenderer.h"
#include "model/Json.h"
#include "notes/NoteTrash.h"
#include "paths/AppPath.h"
#include "store/AppDB.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

namespace {

// The generated diary ends here, and the clock is pinned just after it, so every run sees the same
// "today" and the same statistics windows.
const QDateTime kAnchor(QDate(2026, 6, 15), QTime(20, 0), Qt::UTC);

void say(const QString &line)
{
    QTextStream err(stderr);
    err << line << Qt::endl;
}

} // namespace

int main(int argc, char *argv[])
{
    // Unless the caller chose otherwise, uses the offscreen platform so widgets can be created
    // without a display, and silences info logging.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "*.info=false");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvalen-bench"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Generates a diary and times the store against a raw SQLite scan."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("notes"), QStringLiteral("Number of notes (default 10000)."), QStringLiteral("N"),
                      QStringLiteral("10000")});
    parser.addOption({QStringLiteral("suite"), QStringLiteral("Run only the suite NAME."), QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("data-dir"),
                      QStringLiteral("Generate into DIR (kept afterwards) instead of a temporary folder."),
                      QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("json"), QStringLiteral("Print one JSON object with every figure.")});
    parser.addOption({QStringLiteral("list"), QStringLiteral("List the suites and exit.")});
    parser.process(app);

    // Copies the registry and sorts it by name, because static initialisation order across files
    // is unspecified; both --list and the run loop use this order.
    std::vector<BenchSuite> suites = BenchRegistry::suites();
    std::sort(suites.begin(), suites.end(),
              [](const BenchSuite &a, const BenchSuite &b) { return qstrcmp(a.name, b.name) < 0; });
    if (parser.isSet(QStringLiteral("list"))) {
        for (const BenchSuite &s : suites)
            std::printf("%s\n", s.name);
        return 0;
    }
    const QString only = parser.value(QStringLiteral("suite"));
    // An unknown suite name exits with 2 before any generation work.
    if (!only.isEmpty() && std::none_of(suites.begin(), suites.end(),
                                        [&](const BenchSuite &s) { return only == QLatin1String(s.name); })) {
        say(QStringLiteral("orvalen-bench: no suite named %1").arg(only));
        return 2;
    }
    bool ok = false;
    const int count = parser.value(QStringLiteral("notes")).toInt(&ok);
    // Non-numeric or negative counts are rejected; 0 is accepted and yields an empty diary.
    if (!ok || count < 0) {
        say(QStringLiteral("orvalen-bench: --notes needs a count"));
        return 2;
    }

    // The temporary folder is created even when --data-dir is given. It is removed when main
    // returns, while a given folder is kept.
    QTemporaryDir temp;
    QString dataDir = parser.value(QStringLiteral("data-dir"));
    if (dataDir.isEmpty())
        dataDir = temp.path();
    // Set before the store opens, and BenchContext later reads the database under this same
    // dataDir.
    AppPath::setDataRoot(dataDir);
    // Pinned one minute (60,000 ms) after the diary's end.
    Clock::setFixed(kAnchor.toMSecsSinceEpoch() + 60000);

    const bool json = parser.isSet(QStringLiteral("json"));
    AppContext store;
    try {
        store.open();
        DiaryGenerator::Options options;
        options.notes = count;
        options.endMs = kAnchor.toMSecsSinceEpoch();
        DiaryGenerator generator(options);
        QElapsedTimer t;
        t.start();
        const QList<Note> notes = generator.notes();
        const QList<Category> categories = generator.categories();
        generator.writePictures(AppPath::getImageDir());
        say(QStringLiteral("generated %1 notes in %2 ms").arg(notes.size()).arg(t.elapsed()));
        AppDB &db = store.db();
        // Both restores are waited on, so the database holds the whole diary before the floor scan
        // reads it.
        db.categoryDao().restore(categories).waitForFinished();
        db.noteDao().restore(notes).waitForFinished();
        say(QStringLiteral("wrote them into %1").arg(db.databasePath()));

        NoteTrash trash(store.notes());
        NoteWeatherFill weather(store.hive(), store.network());
        AppImage images(store.network());
        MathRenderer math;
        // UiContext is built from these locals; they live in the same try block as ctx, so they
        // outlive every suite run.
        const UiContext ui{store, trash, images, weather, math};
        BenchContext ctx(ui, dataDir, int(notes.size()), false);
        // Seven timed scans after one warm-up, taken before any suite so every ratio has a floor.
        ctx.measureFloor(7);
        for (const BenchSuite &s : suites) {
            if (!only.isEmpty() && only != QLatin1String(s.name))
                continue;
            say(QStringLiteral("suite %1").arg(QLatin1String(s.name)));
            s.run(ctx);
        }

        if (json) {
            Json out = Json::object();
            out["notes"] = ctx.notes();
            Json results = Json::array();
            for (const auto &r : ctx.results()) {
                Json item = Json::object();
                item["name"] = toStd(r.name);
                item["median_ms"] = r.medianMs;
                // A figure recorded without a ratio becomes JSON null.
                item["ratio"] = r.ratio ? Json(*r.ratio) : Json(nullptr);
                results.push_back(item);
            }
            out["results"] = results;
            std::printf("%s\n", out.dump().c_str());
        }
        // Reached only when nothing threw; any exception skips it and returns 1.
        store.shutdown();
    } catch (const std::exception &e) {
        say(QStringLiteral("orvalen-bench: %1").arg(errorMessage(e)));
        return 1;
    }
    return 0;
}
