/*
 * Implements "list": picks the notes in the trash, the notes of one category, or all notes newest
 * first, and prints them through printNotes as text or as JSON. Bad options or any positional
 * argument exit 2.
 */
#include "cli/CliCommands.h"

#include "app/AppContext.h"

#include "store/AppDB.h"

namespace CliCommands {

int list(AppContext &ctx, const QStringList &args)
{
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("trash"), QStringLiteral("List the notes in the trash.")});
    parser.addOption({QStringLiteral("category"), QStringLiteral("List the notes of category ID (-1: none)."),
                      QStringLiteral("ID")});
    parser.addOption({QStringLiteral("json"), QStringLiteral("Print one JSON array of the notes.")});
    if (!parser.parse(QStringList{QStringLiteral("list")} + args)) {
        err(parser.errorText());
        return 2;
    }
    if (!parser.positionalArguments().isEmpty()) {
        err(QStringLiteral("list takes no arguments, got \"%1\"").arg(parser.positionalArguments().join(' ')));
        return 2;
    }
    bool ok = false;
    // `category` is empty when the option is absent. When the value is not accepted, ok stays
    // false and the command exits 2 without printing anything further here.
    const auto category = integerOption(parser, QStringLiteral("category"), &ok);
    if (!ok)
        return 2;
    const bool trash = parser.isSet(QStringLiteral("trash"));
    // The two filters are mutually exclusive rather than combined.
    if (trash && category) {
        err(QStringLiteral("--trash and --category cannot be combined"));
        return 2;
    }
    NoteDao &dao = ctx.notes();
    // The trash takes precedence, then the category, then every note by time descending.
    const QList<Note> notes = trash      ? dao.getTrash().result()
                              : category ? dao.getByCategory(*category).result()
                                         : dao.getByTimeDesc().result();
    return printNotes(notes, parser.isSet(QStringLiteral("json")));
}

} // namespace CliCommands
