/*
 * Implements the note commands add, show, edit, trash, untrash and purge on top of the note and
 * category stores. Each command parses its own arguments, checks every field through NoteFields
 * before writing, and makes a single store call to write. The exit status is 0 on success,
 * kBadValue for a refused argument or value, and 1 for an unknown note, an editor failure, an
 * empty file or a declined prompt. When no text is given and canAsk allows it, add and edit fall
 * back to ExternalEditor.
 */
#include "cli/CliCommands.h"

#include "app/AppContext.h"
#include "cli/ExternalEditor.h"
#include "cli/NoteFields.h"

#include "base/DateUtil.h"
#include "model/Emoji.h"
#include "model/Weather.h"
#include "store/CategoryDao.h"
#include "store/NoteDao.h"

#include <QCommandLineParser>
#include <QFile>

namespace CliCommands {

namespace {

// The exit status of a refused value; an unknown note or a cancelled command exits 1.
constexpr int kBadValue = 2;

int refuse(const QString &command, const QString &message, int status = kBadValue)
{
    // Prints "orvalen <command>: <message>" to the error stream and returns the status, so callers
    // can write `return refuse(...)`.
    err(QStringLiteral("orvalen %1: %2").arg(command, message));
    return status;
}

int unknownNote(const QString &command, int64_t id)
{
    // Exit 1 separates a note that does not exist from a malformed argument.
    return refuse(command, QStringLiteral("没有编号为 %1 的日记，没有作任何修改").arg(id), 1);
}

// Parses `args` for `command`; false (and the reason printed) when they do not fit.
bool parse(QCommandLineParser &parser, const QString &command, const QStringList &args)
{
    // The command is put first because the parser takes that slot as the program's name.
    if (parser.parse(QStringList{command} + args))
        return true;
    // The parser's own error text is printed, with the default status.
    refuse(command, parser.errorText());
    return false;
}

// Parses `args` for `command`, whose one positional argument is a note's id; nothing (and the reason
// printed) when they do not fit, with `usage` when the id is missing or not alone.
std::optional<int64_t> parseWithId(QCommandLineParser &parser, const QString &command, const QStringList &args,
                                   const QString &usage)
{
    if (!parse(parser, command, args))
        return std::nullopt;
    // The id must be the only positional argument; none, or more than one, prints the usage line.
    if (parser.positionalArguments().size() != 1) {
        refuse(command, QStringLiteral("用法：orvalen %1 %2").arg(command, usage));
        return std::nullopt;
    }
    const QString text = parser.positionalArguments().constFirst();
    bool ok = false;
    // Text such as "12abc" or "" fails here. A negative number parses and is then simply not
    // found.
    const int64_t id = text.toLongLong(&ok);
    if (!ok) {
        refuse(command, QStringLiteral("需要日记的编号（一个整数），得到“%1”").arg(text));
        return std::nullopt;
    }
    return id;
}

// All of standard input, without the line break that ends it.
QString readStandardInput()
{
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return QString();
    QString text = QString::fromUtf8(in.readAll());
    // Every trailing newline is removed: "hi\n\n" becomes "hi", but trailing spaces stay.
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

// The fields of the options, checked against the diary's categories; nothing when refused.
std::optional<NoteFields> readFields(AppContext &ctx, const QCommandLineParser &parser, const QString &command)
{
    NoteFields fields;
    QString error;
    // The categories are fetched anew each time, so --category is checked against the current
    // list.
    if (!fields.read(parser, ctx.categories().getByTimeDesc().result(), &error)) {
        refuse(command, error + QStringLiteral("；没有作任何修改"));
        return std::nullopt;
    }
    return fields;
}

QString categoryName(AppContext &ctx, int64_t categoryId)
{
    // Linear scan. An id with no match yields a null QString, which show then writes as an empty
    // name.
    for (const Category &c : ctx.categories().getByTimeDesc().result()) {
        if (c.id == categoryId)
            return c.categoryName;
    }
    return QString();
}

QString moodText(const Note &note)
{
    const Emoji table;
    for (const EmojiInfo &e : table.getEmojiList()) {
        // The first row with this code and level and a non-empty name gives "name (code:level)";
        // with no such row, the raw "code:level" is printed.
        if (e.code == note.mood && e.level == note.moodLevel && !e.name.isEmpty())
            return QStringLiteral("%1 (%2:%3)").arg(e.name, note.mood, note.moodLevel);
    }
    return QStringLiteral("%1:%2").arg(note.mood, note.moodLevel);
}

QString weatherText(const Note &note)
{
    const Weather table;
    for (const WeatherInfo &w : table.getWeatherList()) {
        if (w.code == note.weather && w.level == note.weatherLevel && !w.name.isEmpty())
            return QStringLiteral("%1 (%2:%3)").arg(w.name).arg(note.weather).arg(note.weatherLevel);
    }
    return QStringLiteral("%1:%2").arg(note.weather).arg(note.weatherLevel);
}

} // namespace

int add(AppContext &ctx, const QStringList &args)
{
    const QString command = QStringLiteral("add");
    QCommandLineParser parser;
    NoteFields::addOptions(parser);
    parser.addPositionalArgument(QStringLiteral("TEXT"), QStringLiteral("The text, or - to read standard input."));
    // parse has already printed the reason, so only the status is returned.
    if (!parse(parser, command, args))
        return kBadValue;
    // Example: `add hello world` without quotes gives two positional arguments and is refused.
    if (parser.positionalArguments().size() > 1)
        return refuse(command, QStringLiteral("正文只能有一个参数；含空格的正文请加引号"));
    // The fields are checked before standard input is read or an editor is opened, so a bad value
    // fails before any text is asked for.
    const std::optional<NoteFields> fields = readFields(ctx, parser, command);
    if (!fields)
        return kBadValue;
    Note note;
    // The fields are applied first, so a --title fills the first line of the editor's file.
    fields->applyTo(note);
    const QString text = parser.positionalArguments().value(0);
    // "-" reads standard input; any other TEXT is used as it stands. With no TEXT, the editor
    // opens only when canAsk allows it; otherwise the command is refused with status 2.
    if (text == QLatin1String("-")) {
        note.content = readStandardInput();
    } else if (!parser.positionalArguments().isEmpty()) {
        note.content = text;
    } else if (canAsk()) {
        QString error;
        const std::optional<QString> saved =
            ExternalEditor::edit(ExternalEditor::toText(note.title, QString()), &error);
        if (!saved)
            return refuse(command, error, 1);
        // fromText replaces note.title with the title line from the edited file.
        if (!ExternalEditor::fromText(*saved, &note.title, &note.content))
            return refuse(command, QStringLiteral("文件是空的，没有记录日记"), 1);
    } else {
        return refuse(command, QStringLiteral("需要正文：给出 TEXT，或用 - 从标准输入读取"));
    }
    // Prints the new note's id as returned by insertFresh.
    out(QString::number(ctx.notes().insertFresh(note).result()));
    return 0;
}

int show(AppContext &ctx, const QStringList &args)
{
    const QString command = QStringLiteral("show");
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("ID"), QStringLiteral("The note's id."));
    parser.addOption({QStringLiteral("json"), QStringLiteral("Print the note as one JSON object.")});
    const std::optional<int64_t> id = parseWithId(parser, command, args, QStringLiteral("ID [--json]"));
    if (!id)
        return kBadValue;
    const std::optional<Note> note = ctx.notes().getById(*id).result();
    if (!note)
        return refuse(command, QStringLiteral("没有编号为 %1 的日记").arg(*id), 1);
    // A category id of -1 means no category, so the name lookup is skipped.
    const QString category = note->categoryId == -1 ? QString() : categoryName(ctx, note->categoryId);
    if (parser.isSet(QStringLiteral("json"))) {
        Json j = note->toJson();
        // When there is no category name, the JSON field is a default Json value rather than a
        // string.
        j["categoryName"] = category.isNull() ? Json() : Json(toStd(category));
        out(fromStd(j.dump()));
        return 0;
    }
    out(QStringLiteral("编号：%1").arg(note->id));
    out(QStringLiteral("标题：%1").arg(note->title));
    // The stored time is in milliseconds and is shown in local minutes.
    out(QStringLiteral("时间：%1").arg(DateUtil::format(note->time, QStringLiteral("yyyy-MM-dd HH:mm"))));
    out(QStringLiteral("心情：%1").arg(moodText(*note)));
    out(QStringLiteral("天气：%1").arg(weatherText(*note)));
    out(QStringLiteral("地点：%1").arg(note->location));
    out(QStringLiteral("分类：%1")
            .arg(note->categoryId == -1 ? QStringLiteral("（无）")
                                        : QStringLiteral("%1 (%2)").arg(category).arg(note->categoryId)));
    out(QStringLiteral("状态：%1").arg(note->isRemove ? QStringLiteral("在回收站") : QStringLiteral("正常")));
    out(QStringLiteral("正文："));
    out(note->content);
    return 0;
}

int edit(AppContext &ctx, const QStringList &args)
{
    const QString command = QStringLiteral("edit");
    QCommandLineParser parser;
    NoteFields::addOptions(parser);
    parser.addOption(
        {QStringLiteral("text"), QStringLiteral("The new text, or - to read standard input."), QStringLiteral("TEXT")});
    parser.addPositionalArgument(QStringLiteral("ID"), QStringLiteral("The note's id."));
    const std::optional<int64_t> id =
        parseWithId(parser, command, args, QStringLiteral("ID [--title T] [--text TEXT | -] [--date …] …"));
    if (!id)
        return kBadValue;
    const std::optional<NoteFields> fields = readFields(ctx, parser, command);
    if (!fields)
        return kBadValue;
    std::optional<QString> text;
    // "--text -" reads standard input; any other value replaces the content, even an empty one.
    if (parser.isSet(QStringLiteral("text"))) {
        text = parser.value(QStringLiteral("text"));
        if (*text == QLatin1String("-"))
            text = readStandardInput();
    }

    std::optional<QString> editedTitle;
    // The editor opens only when no field option and no --text were given; otherwise the options
    // are applied directly.
    if (fields->isEmpty() && !text) {
        if (!canAsk())
            return refuse(command, QStringLiteral("没有要修改的内容：请给出 --title、--text 等选项"));
        // The note is read here only to fill the editor's file; change() later looks it up again
        // on its own.
        const std::optional<Note> stored = ctx.notes().getById(*id).result();
        if (!stored)
            return unknownNote(command, *id);
        const QString before = ExternalEditor::toText(stored->title, stored->content);
        QString error;
        const std::optional<QString> saved = ExternalEditor::edit(before, &error);
        if (!saved)
            return refuse(command, error, 1);
        QString title, content;
        // An untouched file, or one emptied, exits 0 with a "no change" message and writes
        // nothing; emptying the file does not delete the note.
        if (*saved == before || !ExternalEditor::fromText(*saved, &title, &content)) {
            err(QStringLiteral("orvalen edit: 没有修改"));
            return 0;
        }
        // Only what was changed in the file is written: a field changed meanwhile elsewhere stays.
        if (title != stored->title)
            editedTitle = title;
        if (content != stored->content)
            text = content;
    }

    // `given` is a copy the lambda captures by reference; text and editedTitle are captured by
    // value.
    const NoteFields given = *fields;
    // change() applies the lambda to the stored note; an empty result means no note has this id.
    // Example: `edit 7 --place Home` changes only the location.
    const std::optional<Note> changed = ctx.notes()
                                            .change(*id,
                                                    [&given, text, editedTitle](Note &note) {
                                                        given.applyTo(note);
                                                        if (editedTitle)
                                                            note.title = *editedTitle;
                                                        if (text)
                                                            note.content = *text;
                                                    })
                                            .result();
    if (!changed)
        return unknownNote(command, *id);
    out(QStringLiteral("已修改日记 %1").arg(*id));
    return 0;
}

// trash, untrash: writes the note's trash flag.
int setTrashed(AppContext &ctx, const QString &command, const QStringList &args, int isRemove)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("ID"), QStringLiteral("The note's id."));
    const std::optional<int64_t> id = parseWithId(parser, command, args, QStringLiteral("ID"));
    if (!id)
        return kBadValue;
    // isRemove is 1 for trash and 0 for untrash; an id that change() does not find exits 1.
    if (!ctx.notes().change(*id, [isRemove](Note &note) { note.isRemove = isRemove; }).result())
        return unknownNote(command, *id);
    out(isRemove ? QStringLiteral("已将日记 %1 移到回收站").arg(*id)
                 : QStringLiteral("已将日记 %1 移出回收站").arg(*id));
    return 0;
}

int trash(AppContext &ctx, const QStringList &args)
{
    return setTrashed(ctx, QStringLiteral("trash"), args, 1);
}

int untrash(AppContext &ctx, const QStringList &args)
{
    return setTrashed(ctx, QStringLiteral("untrash"), args, 0);
}

int purge(AppContext &ctx, const QStringList &args)
{
    const QString command = QStringLiteral("purge");
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("ID"), QStringLiteral("The note's id."));
    parser.addOption({QStringLiteral("yes"), QStringLiteral("Delete without asking.")});
    const std::optional<int64_t> id = parseWithId(parser, command, args, QStringLiteral("ID [--yes]"));
    if (!id)
        return kBadValue;
    // The note is looked up before the prompt, so an unknown id is reported without asking.
    const std::optional<Note> note = ctx.notes().getById(*id).result();
    if (!note)
        return unknownNote(command, *id);
    // The question is asked only without --yes and when canAsk allows it; when it cannot ask, the
    // note is deleted without a prompt. Declining exits 1.
    if (!parser.isSet(QStringLiteral("yes")) && canAsk() &&
        !confirm(QStringLiteral("永久删除日记 %1？删除后无法恢复。").arg(*id)))
        return refuse(command, QStringLiteral("已取消，没有删除"), 1);
    // A removal count of zero is also reported as an unknown note.
    if (ctx.notes().remove(*id).result() == 0)
        return unknownNote(command, *id);
    out(QStringLiteral("已永久删除日记 %1").arg(*id));
    return 0;
}

} // namespace CliCommands
