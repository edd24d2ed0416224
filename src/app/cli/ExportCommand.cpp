/*
 * Handles `orvalen export`. It parses its options, checks the format, the page size, the dates and
 * the category, and then runs NoteExport with the writer for that format. Every bad value prints
 * one reason and returns 2 before anything is written. The summary printed at the end comes from
 * the finished export.
 */
#include "cli/CliCommands.h"
#include "cli/NoteFields.h"
#include "cli/WaitFor.h"

#include "app/AppContext.h"
#include "exchange/NoteExport.h"
#include "print/ExportWriters.h"
#include "store/CategoryDao.h"

namespace CliCommands {

namespace {

// A day written YYYY-MM-DD, or none (with the reason printed) when the option holds something else.
bool readDay(const QCommandLineParser &parser, const QString &name, std::optional<QDate> *day)
{
    // An option that is not given leaves `*day` unset and still counts as valid.
    if (!parser.isSet(name))
        return true;
    // The day must match exactly: "2024-2-3" and "2024-02-30" are both invalid.
    const QDate d = QDate::fromString(parser.value(name), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid()) {
        err(QStringLiteral("--%1 takes a day as YYYY-MM-DD, got \"%2\"").arg(name, parser.value(name)));
        return false;
    }
    *day = d;
    return true;
}

} // namespace

int exportNotes(AppContext &ctx, const QStringList &args)
{
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("format"), QStringLiteral("md (a folder of Markdown files), html or pdf."),
                      QStringLiteral("FORMAT")});
    parser.addOption(
        {QStringLiteral("from"), QStringLiteral("The first local day, YYYY-MM-DD."), QStringLiteral("DAY")});
    parser.addOption({QStringLiteral("to"), QStringLiteral("The last local day, YYYY-MM-DD."), QStringLiteral("DAY")});
    parser.addOption({QStringLiteral("category"), QStringLiteral("Only the notes of the category NAME (\"\": none)."),
                      QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("trash"), QStringLiteral("Take the notes in the trash along.")});
    // The page defaults to a4, so pageNamed fails only for a value given explicitly.
    parser.addOption({QStringLiteral("page"), QStringLiteral("The PDF's page size: a4 or letter."),
                      QStringLiteral("SIZE"), QStringLiteral("a4")});
    // "export" is put first because QCommandLineParser treats the first element as the program
    // name.
    if (!parser.parse(QStringList{QStringLiteral("export")} + args)) {
        err(parser.errorText());
        return 2;
    }
    if (parser.positionalArguments().size() != 1) {
        err(QStringLiteral("export takes one OUT: a folder for md, a file for html and pdf"));
        return 2;
    }
    ExportRequest request;
    const auto format = ExportRequest::formatNamed(parser.value(QStringLiteral("format")));
    if (!format) {
        err(QStringLiteral("--format takes md, html or pdf"));
        return 2;
    }
    request.format = *format;
    const auto page = ExportRequest::pageNamed(parser.value(QStringLiteral("page")));
    if (!page) {
        err(QStringLiteral("--page takes a4 or letter"));
        return 2;
    }
    request.page = *page;
    if (!readDay(parser, QStringLiteral("from"), &request.from) || !readDay(parser, QStringLiteral("to"), &request.to))
        return 2;
    // A one-day range, with --from equal to --to, is allowed.
    if (request.from && request.to && *request.from > *request.to) {
        err(QStringLiteral("--from comes after --to"));
        return 2;
    }
    if (parser.isSet(QStringLiteral("category"))) {
        QString error;
        // The category name is resolved against every category. When nothing matches,
        // NoteFields::categoryNamed writes the reason into `error`.
        request.categoryId = NoteFields::categoryNamed(parser.value(QStringLiteral("category")),
                                                       waitFor(ctx.categories().getByTimeDesc()), &error);
        if (!request.categoryId) {
            err(error);
            return 2;
        }
    }
    // Notes in the trash are left out unless --trash is given.
    request.includeTrash = parser.isSet(QStringLiteral("trash"));
    request.destination = parser.positionalArguments().constFirst();

    const ExportSummary summary =
        waitFor(NoteExport::start(ctx.notes(), ctx.categories(), request, ExportWriters::forFormat(request.format)));
    out(QStringLiteral("%1 notes, %2 pictures → %3").arg(summary.notes).arg(summary.pictures).arg(summary.path));
    // Missing pictures produce only a warning on stderr, and the exit status stays 0.
    if (summary.missingPictures > 0)
        err(QStringLiteral("%1 picture references name no picture of the diary; left as written")
                .arg(summary.missingPictures));
    return 0;
}

} // namespace CliCommands
