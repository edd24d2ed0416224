#include "cli/CliCommands.h"

#include "app/AppContext.h"

#include "store/AppDB.h"

namespace CliCommands {

int search(AppContext &ctx, const QStringList &args)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(
        QStringLiteral("KEYWORDS"),
        QStringLiteral("Text to find: Latin letters (also full-width) in either case, the rest exactly."));
    parser.addOption({QStringLiteral("case-sensitive"), QStringLiteral("Match every character exactly as given.")});
    parser.addOption(
        {QStringLiteral("year"), QStringLiteral("Only notes of year Y (local time)."), QStringLiteral("Y")});
    parser.addOption(
        {QStringLiteral("month"), QStringLiteral("Only notes of month M, 1 to 12 (local time)."), QStringLiteral("M")});
    parser.addOption({QStringLiteral("category"), QStringLiteral("Only notes of category ID."), QStringLiteral("ID")});
    parser.addOption({QStringLiteral("json"), QStringLiteral("Print one JSON array of the notes.")});
    if (!parser.parse(QStringList{QStringLiteral("search")} + args)) {
        err(parser.errorText());
        return 2;
    }
    const QStringList words = parser.positionalArguments();
    if (words.size() != 1) {
        err(QStringLiteral("search needs exactly one KEYWORDS argument (quote it; \"\" matches every note)"));
        return 2;
    }
    bool ok = false;
    const auto year = integerOption(parser, QStringLiteral("year"), &ok);
    if (!ok)
        return 2;
    const auto month = integerOption(parser, QStringLiteral("month"), &ok);
    if (!ok)
        return 2;
    if (month && (*month < 1 || *month > 12)) {
        err(QStringLiteral("--month must be 1 to 12, got %1").arg(*month));
        return 2;
    }
    if (year && (*year < 1 || *year > 9999)) {
        err(QStringLiteral("--year must be 1 to 9999, got %1").arg(*year));
        return 2;
    }
    const auto category = integerOption(parser, QStringLiteral("category"), &ok);
    if (!ok)
        return 2;
    const std::optional<int> y = year ? std::optional<int>(int(*year)) : std::nullopt;
    const std::optional<int> m = month ? std::optional<int>(int(*month)) : std::nullopt;
    NoteDao &dao = ctx.notes();
    const auto match =
        parser.isSet(QStringLiteral("case-sensitive")) ? SearchText::Match::Exact : SearchText::Match::LatinCaseless;
    const QList<Note> notes = category ? dao.searchCategory(*category, words[0], y, m, match).result()
                                       : dao.search(words[0], y, m, match).result();
    return printNotes(notes, parser.isSet(QStringLiteral("json")));
}

} // namespace CliCommands
