/*
 * Implements "import": parses the format word, the path and the options, then asks NoteImport for
 * a preview against the database. With --dry-run it prints the preview's report and stops.
 * Otherwise it starts the import from the preview's source and prints that report. It exits 2 on a
 * usage error, 1 when the preview or the import throws, and 0 otherwise.
 */
#include "cli/CliCommands.h"
#include "cli/WaitFor.h"

#include "app/AppContext.h"
#include "base/Errors.h"
#include "exchange/NoteImport.h"

namespace CliCommands {

int importNotes(AppContext &ctx, const QStringList &args)
{
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("dry-run"), QStringLiteral("Only report what would come in.")});
    parser.addOption({QStringLiteral("category"),
                      QStringLiteral("Put every note into the category NAME (\"\": none); made when missing."),
                      QStringLiteral("NAME")});
    const QString usageLine =
        QStringLiteral("usage: orvalen import md|jrnl|dayone|rednotebook PATH [--dry-run] [--category NAME]");
    // "import" is put first because the parser treats the first element as the program's name;
    // exactly two positional arguments, the format and the path, are accepted.
    if (!parser.parse(QStringList{QStringLiteral("import")} + args) || parser.positionalArguments().size() != 2) {
        err(parser.errorText().isEmpty() ? usageLine : parser.errorText() + QLatin1Char('\n') + usageLine);
        return 2;
    }
    // A format word that formatNamed does not recognise is a usage error, just like a wrong
    // argument count.
    const std::optional<NoteImport::Format> format = NoteImport::formatNamed(parser.positionalArguments().at(0));
    if (!format) {
        err(usageLine);
        return 2;
    }
    ImportOptions options;
    if (parser.isSet(QStringLiteral("category")))
        options.category = parser.value(QStringLiteral("category"));
    const QString path = parser.positionalArguments().at(1);
    try {
        const NoteImport::Preview preview = waitFor(NoteImport::preview(ctx.db(), *format, path, options));
        if (parser.isSet(QStringLiteral("dry-run"))) {
            for (const QString &line : preview.report.lines(-1))
                out(line);
            return 0;
        }
        // The import starts from the source the preview produced rather than opening the path
        // again.
        const ImportReport report = waitFor(NoteImport::start(ctx.db(), preview.source, options));
        for (const QString &line : report.lines(-1))
            out(line);
    } catch (const std::exception &e) {
        err(QStringLiteral("orvalen import: %1").arg(userText(e)));
        err(QStringLiteral("没有导入任何内容"));
        return 1;
    }
    return 0;
}

} // namespace CliCommands
