#pragma once

#include "exchange/ImportEntry.h"

#include <QFuture>
#include <QMap>
#include <QPromise>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>

class AppDB;

// How an import places its notes.
struct ImportOptions
{
    // None: every entry keeps its own category (found by name, made when missing). A name: every
    // entry goes into that category; an empty name: into none.
    std::optional<QString> category;
};

// What an import would bring (a dry run) or brought in.
struct ImportReport
{
    bool dryRun = true;
    // Entries the source holds.
    int entries = 0;
    // Entries recognised as imported before (or twice in the source), passed over.
    int importedBefore = 0;
    // New notes, and how many of them fall in each local year.
    int notes = 0;
    QMap<int, int> byYear;
    // Picture files copied into the diary.
    int pictures = 0;
    // Categories made for the notes.
    QStringList newCategories;
    // What cannot come in, each with where and why.
    QStringList notCarried;
    // Labels kept as lines of text at the end of the notes ("标签", "天气", …), with how many notes.
    QMap<QString, int> keptAsText;
    // What the reader passed over, with where and why.
    QStringList skipped;

    // The report in Chinese, one line each; lists longer than `listed` lines are cut with a count.
    QStringList lines(int listed = 50) const;
};

// Brings the entries of another diary in as new notes, never changing or deleting a note that exists.
// Entries imported before are recognised by their source keys (ImportLedger, "imports.db" beside
// note.db) and passed over. The new notes go in in one transaction on the database worker; their
// pictures are copied into a work folder first and moved into the image folder only after it
// commits, under names free there (their references rewritten). A failure or a cancel anywhere
// before the commit imports nothing and leaves no copies behind. The window's pages are told.
class NoteImport final
{
public:
    enum class Format { Markdown, Jrnl, DayOne, RedNotebook };

    // The source and what importing it would do.
    struct Preview
    {
        ImportSource source;
        ImportReport report;
    };

    // "md", "jrnl", "dayone", "rednotebook" as the command line writes them.
    static std::optional<Format> formatNamed(const QString &name);
    // Pictures larger than this are not carried; the reference stays in the text as written.
    static constexpr qint64 maxPictureBytes = 64 * 1024 * 1024;

    // Reads `path` in `format` (ImportReaders): on the calling thread.
    static ImportSource readNow(Format format, const QString &path, const std::atomic_bool *cancel = nullptr);
    // Reads the source and makes the dry run's report, on the thread pool; writes nothing.
    static QFuture<Preview> preview(AppDB &db, Format format, const QString &path, const ImportOptions &options);
    // Imports `source` on the thread pool and the database worker. The future reports progress
    // (pictures copied and notes written, of all) and can be cancelled until the notes commit.
    static QFuture<ImportReport> start(AppDB &db, const ImportSource &source, const ImportOptions &options);

    // The same, waiting on the calling thread, which must be neither the database worker nor the UI
    // thread: for the pool, measurements and tests. `promise`, when given, gets progress and stops
    // the import when cancelled.
    static ImportReport dryRunNow(AppDB &db, const ImportSource &source, const ImportOptions &options);
    static ImportReport importNow(AppDB &db, const ImportSource &source, const ImportOptions &options,
                                  QPromise<ImportReport> *promise = nullptr);
    // Reads the folder or file at `path` and imports it: the whole import in one call.
    static ImportReport importPath(AppDB &db, Format format, const QString &path, const ImportOptions &options = {});

    // Finishes the imports killed after their notes committed and before their pictures were moved
    // into the image folder (the notes refer to them): those pictures come in now, the work folders of
    // imports that never committed go. Waits on the database worker: not on it, nor on the UI thread.
    // Answers how many pictures came in.
    static int finishInterrupted(AppDB &db);

    // The note text an entry becomes: its content, then its extras as lines "标签：值", then its tags
    // as one line "#tag1 #tag2" (blanks inside a tag become "_").
    static QString noteText(const ImportEntry &entry);
};
