/*
 * Times three exports of the stored diary, each against a yardstick. It compares a Markdown export
 * of every note with cp -r of the tree it wrote, and a PDF of the newest 365 notes with the growth
 * of the process's peak memory read from /proc. It also times the PDF writer fed directly with a
 * year trimmed so that at most 20 notes keep one picture. Each case runs kRepeats times and
 * records its median, and everything it writes goes under a bench-export folder that is emptied
 * first and removed at the end.
 */
#include "BenchContext.h"
#include "BenchRegistry.h"

#include "app/AppContext.h"
#include "exchange/NoteExport.h"
#include "print/ExportWriters.h"
#include "store/CategoryDao.h"
#include "store/NoteDao.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace {

constexpr int kRepeats = 3;
constexpr int kYearNotes = 365;
constexpr int kYearPictures = 20;

// Starts the export on the note and category stores with the writer for the request's format and
// blocks on its result, so the caller's clock spans the whole export.
ExportSummary exportNow(BenchContext &ctx, const ExportRequest &request)
{
    return NoteExport::start(ctx.app().notes(), ctx.app().categories(), request,
                             ExportWriters::forFormat(request.format))
        .result();
}

double elapsedMs(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// The resident set of this process now, and the most it held since the peak was last reset, in kB.
qint64 statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // Takes the first space-separated token after the field name, e.g. "VmRSS:   123456 kB" gives
    // 123456; a missing field or an unreadable file gives -1.
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

bool resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    // On Linux, writing "5" to clear_refs resets VmHWM to the current resident set; success means
    // exactly that one byte was written.
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

void runExport(BenchContext &ctx)
{
    const QString work = ctx.dataDir() + QStringLiteral("/bench-export");
    // Trees left by an earlier run are removed so they add neither files nor bytes to the copy.
    QDir(work).removeRecursively();
    QDir().mkpath(work);

    // Markdown of the whole diary against cp -r of the same tree (same bytes, same number of files).
    std::vector<double> exportMs;
    std::vector<double> copyMs;
    ExportSummary md;
    for (int i = 0; i < kRepeats; ++i) {
        ExportRequest request;
        // Trashed notes are exported too, so the figure covers every note.
        request.includeTrash = true;
        request.destination = QStringLiteral("%1/md-%2").arg(work).arg(i);
        QElapsedTimer t;
        t.start();
        md = exportNow(ctx, request);
        exportMs.push_back(elapsedMs(t));
        t.restart();
        QProcess cp;
        cp.start(QStringLiteral("cp"),
                 {QStringLiteral("-r"), request.destination, request.destination + QStringLiteral("-copy")});
        // A copy that fails or runs past ten minutes aborts the bench, since a ratio against it
        // would mean nothing.
        if (!cp.waitForFinished(600000) || cp.exitCode() != 0)
            qFatal("cp -r failed");
        copyMs.push_back(elapsedMs(t));
    }
    const double mdMs = BenchContext::median(exportMs);
    const double cpMs = BenchContext::median(copyMs);
    // The third value is export over copy, e.g. 900 ms against 450 ms gives 2.0, the goal's limit.
    ctx.record(QStringLiteral("export to Markdown, every note"), mdMs, mdMs / cpMs);
    ctx.record(QStringLiteral("cp -r of the exported tree"), cpMs);
    ctx.note(QStringLiteral("export md: %1 notes, %2 pictures; export / cp -r = %3 (goal <= 2)")
                 .arg(md.notes)
                 .arg(md.pictures)
                 .arg(mdMs / cpMs, 0, 'f', 2));

    // PDF of the newest 365 notes (a year of daily writing).
    const QList<Note> live = ctx.app().notes().getByTimeDesc().result();
    ExportRequest year;
    year.format = ExportRequest::Format::Pdf;
    // The start date is that of the 365th newest note (index 364), or of the oldest note when
    // there are fewer, e.g. index 99 with 100 notes.
    year.from =
        QDateTime::fromMSecsSinceEpoch(live.value(std::min<qsizetype>(kYearNotes, live.size()) - 1).time).date();
    // The baseline is read before the reset, so VmHWM minus it is the growth over the three PDF
    // exports.
    const qint64 baseKb = statusKb("VmRSS:");
    const bool peakReset = resetPeak();
    std::vector<double> pdfMs;
    ExportSummary pdf;
    for (int i = 0; i < kRepeats; ++i) {
        year.destination = QStringLiteral("%1/year-%2.pdf").arg(work).arg(i);
        QElapsedTimer t;
        t.start();
        pdf = exportNow(ctx, year);
        pdfMs.push_back(elapsedMs(t));
    }
    ctx.record(QStringLiteral("export a year to PDF"), BenchContext::median(pdfMs));
    ctx.note(QStringLiteral("export pdf: %1 notes, %2 pictures, %3 kB; goal <= 5000 ms")
                 .arg(pdf.notes)
                 .arg(pdf.pictures)
                 .arg(QFileInfo(year.destination).size() / 1024));
    // Without a successful reset, VmHWM could still hold an older and higher peak, so nothing is
    // recorded.
    if (peakReset) {
        const double growthMb = double(statusKb("VmHWM:") - baseKb) / 1024.0;
        ctx.record(QStringLiteral("export a year to PDF: peak memory growth (MB)"), growthMb);
        ctx.note(QStringLiteral("export pdf: peak memory +%1 MB (goal <= 150 MB)").arg(growthMb, 0, 'f', 1));
    }

    // The goal's year: 365 notes of which 20 show one picture each (the others' references left out),
    // handed straight to the PDF writer.
    QList<Note> goalYear = live.mid(0, kYearNotes);
    static const QRegularExpression picture(QStringLiteral(R"(!\[[^\]]*\]\(assets:///[^)]*\))"));
    int shown = 0;
    for (qsizetype i = 0; i < goalYear.size(); ++i) {
        Note &note = goalYear[i];
        const QRegularExpressionMatch first = picture.match(note.content);
        // With 365 / 20 = 18 in integer division, a note keeps its picture only at index 18 ×
        // shown or later: the first at any index, the second from 18 on, and so on, up to 20
        // pictures.
        const bool keep = first.hasMatch() && shown < kYearPictures && i >= shown * (kYearNotes / kYearPictures);
        // Every picture reference is dropped, and the first one is appended back only in kept
        // notes.
        note.content.remove(picture);
        if (keep) {
            note.content += QStringLiteral("\n\n") + first.captured();
            ++shown;
        }
    }
    // The writer receives the notes oldest first.
    std::sort(goalYear.begin(), goalYear.end(), [](const Note &a, const Note &b) { return a.time < b.time; });
    std::vector<double> goalMs;
    for (int i = 0; i < kRepeats; ++i) {
        ExportRequest request = year;
        request.destination = QStringLiteral("%1/goal-year-%2.pdf").arg(work).arg(i);
        QElapsedTimer t;
        t.start();
        // A fresh writer is built inside the timed span each round, then fed begin with the count,
        // each note, and finish.
        std::unique_ptr<ExportWriter> writer = ExportWriters::forFormat(ExportRequest::Format::Pdf);
        writer->begin(request, int(goalYear.size()));
        for (const Note &note : goalYear)
            writer->add(note);
        writer->finish();
        goalMs.push_back(elapsedMs(t));
    }
    ctx.record(QStringLiteral("export a year to PDF: 365 notes, %1 with a picture").arg(shown),
               BenchContext::median(goalMs));
    QDir(work).removeRecursively();
}

} // namespace

static BenchRegistrar reg{"export", &runExport};
