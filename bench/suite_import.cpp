#include "BenchContext.h"
#include "BenchRegistry.h"

#include "DiaryGenerator.h"
#include "app/AppContext.h"

#include "exchange/ImportSupport.h"
#include "exchange/NoteImport.h"
#include "store/AppDB.h"
#include "store/DiaryTables.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>
#include <QMap>
#include <QtConcurrent/QtConcurrentRun>

namespace {

constexpr int kDays = 10000;

// `text` as a YAML double-quoted scalar: a JSON string is one, with the escapes Python's writer uses
// for the generator's texts (line breaks and tabs).
QByteArray quoted(const QString &text)
{
    QByteArray out;
    JsonWrite::appendString(out, text);
    return out;
}

// Writes `kDays` days of RedNotebook month files into `folder`, one text of the generator a day (no
// pictures: RedNotebook keeps none), and answers the notes the same days are, for the table restore.
QList<Note> writeRedNotebook(const QString &folder)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QMap<QString, QByteArray> months;
    QList<Note> notes;
    uint64_t state = 20261216;
    QDate day(1990, 1, 1);
    for (int i = 0; i < kDays; ++i, day = day.addDays(1)) {
        const QString text = DiaryGenerator::markdown(state, 500 + int(state % 2500), 0, false);
        months[day.toString(QStringLiteral("yyyy-MM"))] +=
            QByteArray::number(day.day()) + ": {text: " + quoted(text) + "}\n";
        Note note;
        note.id = QDateTime(day, QTime(12, 0)).toMSecsSinceEpoch();
        note.time = note.id;
        note.title = text.section(QLatin1Char('\n'), 0, 0).left(60);
        note.content = text;
        notes.append(note);
    }
    for (auto it = months.cbegin(); it != months.cend(); ++it) {
        QFile file(QDir(folder).filePath(it.key() + QStringLiteral(".txt")));
        if (!file.open(QIODevice::WriteOnly) || file.write(it.value()) != it.value().size())
            qFatal("cannot write the RedNotebook month files");
    }
    return notes;
}

// Waits in an event loop (asleep, not polling), so that what the import posts to this thread is served.
template <typename T> T waitServing(QFuture<T> future)
{
    QEventLoop loop;
    QFutureWatcher<T> watcher;
    QObject::connect(&watcher, &QFutureWatcher<T>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    if (!future.isFinished())
        loop.exec();
    return future.result();
}

void runImport(BenchContext &ctx)
{
    const QString folder = ctx.dataDir() + QStringLiteral("/bench-rednotebook");
    const QList<Note> days = writeRedNotebook(folder);
    AppDB &db = ctx.app().db();
    NoteRepositoryImpl *repo = db.noteDao().noteRepository();
    const QList<Note> original = db.worker()
                                     .run([repo] {
                                         QList<Note> all;
                                         repo->forEachNoteNow([&all](const Note &n) { all.append(n); });
                                         return all;
                                     })
                                     .result();

    // The importer reads the month files, checks its ledger and writes the notes in one transaction.
    QElapsedTimer clock;
    clock.start();
    const ImportReport report = waitServing(QtConcurrent::run(
        [&db, &folder] { return NoteImport::importPath(db, NoteImport::Format::RedNotebook, folder); }));
    const double importMs = double(clock.nsecsElapsed()) / 1e6;
    if (report.notes != kDays)
        qFatal("the import brought %d notes of %d", report.notes, kDays);

    // The table restore of the same notes, as a restore of a backup holding them does it: the note
    // table replaced in one transaction whose commit is synced to the disk, as the import's is.
    const auto restoreNotes = [&db](const QList<Note> &notes) {
        DiaryTables(db)
            .replaceAll([&notes](DiaryTables::Writer &writer) {
                writer.clearNotes();
                for (const Note &note : notes)
                    writer.insertNote(note);
            })
            .waitForFinished();
    };
    std::vector<double> tables;
    for (int i = 0; i < 3; ++i) {
        clock.restart();
        restoreNotes(days);
        tables.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    restoreNotes(original);
    const double tablesMs = BenchContext::median(tables);
    ctx.record(QStringLiteral("import %1 RedNotebook days").arg(kDays), importMs, importMs / tablesMs);
    ctx.record(QStringLiteral("table restore of the same notes"), tablesMs);
    ctx.note(QStringLiteral("import / table restore = %1 (goal <= 2)").arg(importMs / tablesMs, 0, 'f', 2));
    QDir(folder).removeRecursively();
}

BenchRegistrar reg{"import", &runImport};

} // namespace
