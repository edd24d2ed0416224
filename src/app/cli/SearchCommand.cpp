/*
 * Implements the search command. It builds a NoteQuery from one keyword argument and optional
 * filters on year, month, category, mood, weather, place and a day range, then prints the matching
 * notes as lines or JSON through printNotes. The options are validated in turn, and the first bad
 * one prints a reason and returns exit code 2 before any query runs. Mood and weather share one
 * lambda, which always sets the code and sets the level only when the text names one.
 */
#include "cli/CliCommands.h"
#include "cli/NoteFields.h"

#include "app/AppContext.h"

#include "store/AppDB.h"

#include <QDate>

namespace CliCommands {

namespace {

// A day "YYYY-MM-DD"; `*ok` is false (and the reason printed) when it names no day.
std::optional<QDate> dayOption(const QCommandLineParser &parser, const QString &name, bool *ok)
{
    *ok = true;
    if (!parser.isSet(name))
        return std::nullopt;
    const QString text = parser.value(name).trimmed();
    const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    // Both checks must pass. For example, 2024-02-30 is refused as no valid day, and the message
    // quotes the untrimmed text.
    if (!day.isValid() || text.size() != 10) {
        err(QStringLiteral("--%1 must be a day YYYY-MM-DD, got %2").arg(name, parser.value(name)));
        *ok = false;
        return std::nullopt;
    }
    return day;
}

// A mood or weather given as a bare code (MOOD_HAPPY, happy, 4) keeps every level of it; a name
// from the pickers or a CODE:LEVEL keeps that one row.
bool levelGiven(const QString &text)
{
    // Any character outside ASCII letters, digits and underscore counts as naming a level. The
    // colon in MOOD_HAPPY:2 or any non-ASCII name does, while MOOD_HAPPY, happy and 4 do not.
    for (const QChar c : text.trimmed()) {
        if (c.unicode() > 0x7F || !(c.isLetterOrNumber() || c == QLatin1Char('_')))
            return true;
    }
    return false;
}

} // namespace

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
    parser.addOption({QStringLiteral("mood"),
                      QStringLiteral("Only notes of this mood: a name (开心), CODE:LEVEL, or a CODE for every level."),
                      QStringLiteral("MOOD")});
    parser.addOption({QStringLiteral("weather"),
                      QStringLiteral("Only notes of this weather: a name (晴), CODE:LEVEL, or a CODE for every level."),
                      QStringLiteral("WEATHER")});
    parser.addOption({QStringLiteral("place"),
                      QStringLiteral("Only notes whose place holds TEXT (Latin letters in either case)."),
                      QStringLiteral("TEXT")});
    parser.addOption({QStringLiteral("from"), QStringLiteral("Only notes of this local day or later."),
                      QStringLiteral("YYYY-MM-DD")});
    parser.addOption({QStringLiteral("to"), QStringLiteral("Only notes of this local day or earlier."),
                      QStringLiteral("YYYY-MM-DD")});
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
    // Ranges are checked after parsing. For example, --month 13 parses to 13 and is refused here
    // with exit 2.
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

    NoteQuery query;
    query.keywords = words[0];
    query.match =
        parser.isSet(QStringLiteral("case-sensitive")) ? SearchText::Match::Exact : SearchText::Match::LatinCaseless;
    if (year)
        query.year = int(*year);
    if (month)
        query.month = int(*month);
    // The optional is copied as it is, so an absent --category leaves the query unfiltered by
    // category.
    query.categoryId = category;
    SearchFilters &filters = query.filters;
    // A value that names no row is refused with the choices.
    const auto rowOption = [&parser](const QString &name, auto parse, const QString &unknown, auto &code, auto &level) {
        if (!parser.isSet(name))
            return true;
        const QString text = parser.value(name);
        // Whitespace-only text skips the parser and is refused like an unknown name. The error
        // then lists the choices.
        const auto row = text.trimmed().isEmpty() ? std::nullopt : parse(text);
        if (!row) {
            err(unknown.arg(text));
            return false;
        }
        code = row->first;
        // For a bare code the level is left untouched, so the filter keeps every level of that
        // code. For example, --mood happy sets only the code, while --mood 开心 sets the code and
        // the level.
        if (levelGiven(text))
            level = row->second;
        return true;
    };
    if (!rowOption(QStringLiteral("mood"), &NoteFields::parseMood,
                   QStringLiteral("未知的心情“%1”，可选：") + NoteFields::moodChoices(), filters.mood,
                   filters.moodLevel) ||
        !rowOption(QStringLiteral("weather"), &NoteFields::parseWeather,
                   QStringLiteral("未知的天气“%1”，可选：") + NoteFields::weatherChoices(), filters.weather,
                   filters.weatherLevel))
        return 2;
    // The place text is taken as given, and it is empty when the option is absent.
    filters.place = parser.value(QStringLiteral("place"));
    filters.from = dayOption(parser, QStringLiteral("from"), &ok);
    if (!ok)
        return 2;
    filters.to = dayOption(parser, QStringLiteral("to"), &ok);
    if (!ok)
        return 2;
    return printNotes(ctx.notes().search(query).result(), parser.isSet(QStringLiteral("json")));
}

} // namespace CliCommands
