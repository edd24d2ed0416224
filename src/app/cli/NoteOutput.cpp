/*
 * Formats notes for the command line, either one plain line per note or one JSON array, and reads
 * an integer option, printing the reason when its text is not an integer. The commands hand their
 * note lists to printNotes, and printNotes chooses the form.
 */
#include "cli/CliCommands.h"

#include "base/DateUtil.h"
#include "model/Json.h"

namespace CliCommands {

QString noteLine(const Note &note)
{
    QString excerpt = note.content.simplified();
    // Whitespace is collapsed first, so a line break in the content never splits the note's line.
    // An excerpt over 60 characters keeps the first 60 and gains an ellipsis.
    if (excerpt.size() > 60)
        excerpt = excerpt.left(60) + QStringLiteral("…");
    const QString title = note.title.isEmpty() ? QStringLiteral("(no title)") : note.title.simplified();
    return QStringLiteral("%1  %2  %3  %4  %5")
        .arg(QString::number(note.id), DateUtil::format(note.time, QStringLiteral("yyyy-MM-dd HH:mm")), note.mood,
             title, excerpt);
}

int printNotes(const QList<Note> &notes, bool json)
{
    if (json) {
        Json array = Json::array();
        for (const Note &n : notes)
            array.push_back(n.toJson());
        out(fromStd(array.dump()));
        return 0;
    }
    for (const Note &n : notes)
        out(noteLine(n));
    return 0;
}

std::optional<int64_t> integerOption(const QCommandLineParser &parser, const QString &name, bool *ok)
{
    *ok = true;
    // An unset option yields nullopt with *ok still true, so callers tell an absent option from a
    // bad one only by *ok.
    if (!parser.isSet(name))
        return std::nullopt;
    const int64_t value = parser.value(name).toLongLong(ok);
    if (!*ok)
        err(QStringLiteral("--%1 needs an integer, got \"%2\"").arg(name, parser.value(name)));
    return value;
}

} // namespace CliCommands
