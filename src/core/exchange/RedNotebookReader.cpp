/*
 * Turns a RedNotebook data folder into ImportEntry items for the importer. readRedNotebook picks
 * out the month files and reads them in parallel. For each month, readMonth parses the YAML and
 * checks each day key, and readDay turns each day into an entry: text with headings converted,
 * tags, mood and weather mapped where a single known word allows, and other categories kept as
 * extras. Each month uses its own SourceKeys, fed with the day's date plus a canonical encoding of
 * its content. The parts are then joined in file-name order.
 */
#include "exchange/ExchangeError.h"
#include "exchange/ImportMapping.h"
#include "exchange/ImportReaders.h"
#include "exchange/ImportSupport.h"
#include "exchange/SimpleYaml.h"

#include <QDir>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentMap>

// RedNotebook's data folder: one "YYYY-MM.txt" per month, a YAML mapping of the day of the month to
// that day's content, {text: "…", <category>: {<entry>: null, …}, …}. The text is written in
// RedNotebook's own markup. Tags are the entries of the category "Tags".

namespace {

// 64 MiB; readFile applies this as the largest month file it reads.
constexpr qint64 kMaxMonthBytes = qint64(64) << 20;

// Matches a category name against any of the given names, ignoring case, so "tags" and "TAGS" both
// count as tags.
bool isCategory(const QString &name, std::initializer_list<const char16_t *> names)
{
    for (const char16_t *n : names) {
        if (name.compare(QString::fromUtf16(n), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Headings ("=Title=", "==Part==", "===Section===") become Markdown headings; bold ("**") reads the
// same in both; everything else stays as RedNotebook wrote it.
QString markdownOf(const QString &text)
{
    // A line whose text sits between equal runs of 1 to 5 "=", with nothing but blanks after the
    // closing run. The text must not begin with "=".
    static const QRegularExpression heading(QStringLiteral("^(={1,5})([^=].*?)\\1\\s*$"),
                                            QRegularExpression::MultilineOption);
    QString out = text;
    QRegularExpressionMatchIterator it = heading.globalMatch(text);
    // Matches are found in the original text while `out` grows or shrinks. `shift` keeps the
    // running difference: "===Section===" (13 characters) becomes "### Section" (11), so later
    // matches move back by 2.
    qsizetype shift = 0;
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString replaced =
            QString(m.capturedLength(1), QLatin1Char('#')) + QLatin1Char(' ') + m.captured(2).trimmed();
        out.replace(m.capturedStart() + shift, m.capturedLength(), replaced);
        shift += replaced.size() - m.capturedLength();
    }
    return out;
}

// The entries of a category, in order: the keys of its mapping (RedNotebook leaves their values
// empty), or the category's own text when it is a single value.
QStringList categoryEntries(const YamlNode &value, const QString &where)
{
    QStringList out;
    switch (value.kind) {
    case YamlNode::Kind::Null:
        break;
    case YamlNode::Kind::Scalar:
        out << value.text;
        break;
    case YamlNode::Kind::Map:
        for (const YamlEntry &e : value.entries) {
            // A scalar value is kept as "key: value", so the text is not lost. A nested value
            // cannot be written as one entry and is an error.
            if (e.value.kind == YamlNode::Kind::Scalar)
                out << QStringLiteral("%1: %2").arg(e.key, e.value.text);
            else if (e.value.kind == YamlNode::Kind::Null)
                out << e.key;
            else
                throw ExchangeFormatError(QStringLiteral("%1 第 %2 行：分类里的条目应是文字").arg(where).arg(e.line));
        }
        break;
    case YamlNode::Kind::List:
        for (const YamlNode &item : value.items) {
            if (item.kind != YamlNode::Kind::Scalar)
                throw ExchangeFormatError(
                    QStringLiteral("%1 第 %2 行：分类里的条目应是文字").arg(where).arg(item.line));
            out << item.text;
        }
        break;
    }
    return out;
}

// A canonical form of a node, for the key of the day it belongs to: the same content gives the same
// bytes however the file lays it out.
void appendCanonical(QByteArray &out, const YamlNode &node)
{
    // Map entries and list items are written in file order, so reordering them changes the bytes
    // and therefore the key.
    switch (node.kind) {
    case YamlNode::Kind::Null:
        out += "~";
        break;
    case YamlNode::Kind::Scalar:
        JsonWrite::appendString(out, node.text);
        break;
    case YamlNode::Kind::Map:
        out += '{';
        for (const YamlEntry &e : node.entries) {
            JsonWrite::appendString(out, e.key);
            out += ':';
            appendCanonical(out, e.value);
            out += ',';
        }
        out += '}';
        break;
    case YamlNode::Kind::List:
        out += '[';
        for (const YamlNode &item : node.items) {
            appendCanonical(out, item);
            out += ',';
        }
        out += ']';
        break;
    }
}

// Returns without adding an entry for an empty day, throws on a day that is not a mapping, and
// otherwise appends one entry to `source`.
void readDay(const QDate &day, const YamlEntry &entry, const QString &file, SourceKeys &keys, ImportSource &source)
{
    const QString where = QStringLiteral("%1 第 %2 行").arg(file).arg(entry.line);
    const YamlNode &content = entry.value;
    if (content.kind == YamlNode::Kind::Null) {
        source.skipped << QStringLiteral("%1 第 %2 天：没有文字").arg(file).arg(day.day());
        return;
    }
    if (content.kind != YamlNode::Kind::Map)
        throw ExchangeFormatError(QStringLiteral("%1：一天的内容应是“text: …”和分类").arg(where));

    ImportEntry out;
    out.where = where;
    // RedNotebook stores no time of day, so every note is placed at local noon of its day. Mood
    // and weather start as "none" until a category supplies them.
    out.note.time = ImportSupport::localNoon(day);
    out.note.mood = ImportMapping::noMood;
    out.note.moodLevel = ImportMapping::noMoodLevel;
    out.note.weather = ImportMapping::noWeather;
    out.note.weatherLevel = 0;
    bool hasText = false;
    for (const YamlEntry &e : content.entries) {
        if (e.key == QLatin1String("text")) {
            // A scalar or null text is accepted (null gives empty text). More than one text key is
            // joined with a blank line.
            if (e.value.kind == YamlNode::Kind::Map || e.value.kind == YamlNode::Kind::List)
                throw ExchangeFormatError(QStringLiteral("%1 第 %2 行：text 应是文字").arg(file).arg(e.line));
            const QString text = markdownOf(e.value.text);
            hasText = hasText || !text.trimmed().isEmpty();
            out.note.content += out.note.content.isEmpty() ? text : QStringLiteral("\n\n") + text;
            continue;
        }
        const QStringList entries = categoryEntries(e.value, file);
        if (isCategory(e.key, {u"Tags", u"Tag", u"标签"})) {
            for (const QString &tag : entries) {
                // Tags are trimmed, blank ones dropped and repeats kept once.
                if (!tag.trimmed().isEmpty() && !out.tags.contains(tag.trimmed()))
                    out.tags << tag.trimmed();
            }
            continue;
        }
        const bool moodCategory = isCategory(e.key, {u"Mood", u"心情"});
        const bool weatherCategory = isCategory(e.key, {u"Weather", u"天气"});
        // Mood and weather are mapped only from exactly one recognised word. Otherwise they fall
        // through and are kept as an extra, like any other category.
        if (entries.size() == 1 && moodCategory) {
            if (const auto mood = ImportMapping::moodFromWord(entries.first())) {
                out.note.mood = mood->mood;
                out.note.moodLevel = mood->level;
                continue;
            }
        }
        if (entries.size() == 1 && weatherCategory) {
            if (const auto weather = ImportMapping::weatherFromWord(entries.first())) {
                out.note.weather = weather->code;
                out.note.weatherLevel = weather->level;
                continue;
            }
        }
        // The entries of a category become one extra, joined with "；". An empty category leaves
        // nothing.
        if (!entries.isEmpty())
            out.extras.append({e.key, entries.join(QStringLiteral("；"))});
    }
    // A day with no text, tags, extras, mood or weather counts as empty and is reported as
    // skipped.
    if (!hasText && out.tags.isEmpty() && out.extras.isEmpty() && out.note.mood == ImportMapping::noMood &&
        out.note.weather == ImportMapping::noWeather) {
        source.skipped << QStringLiteral("%1 第 %2 天：没有文字").arg(file).arg(day.day());
        return;
    }
    out.note.title = ImportSupport::titleFromText(out.note.content);
    // The key is built from the ISO date, a newline and the canonical content. The same day with
    // the same content therefore gives the same identity on a second import.
    QByteArray identity = day.toString(Qt::ISODate).toLatin1() + '\n';
    appendCanonical(identity, content);
    out.sourceKey = keys.next(identity);
    source.entries << out;
}

void readMonth(const QString &path, const QString &file, int year, int month, SourceKeys &keys, ImportSource &source)
{
    const QByteArray bytes = ImportSupport::readFile(path, file, kMaxMonthBytes);
    const YamlNode root = SimpleYaml::parse(ImportSupport::decodeText(bytes), file);
    // An empty month file brings in nothing and raises no error.
    if (root.kind == YamlNode::Kind::Null)
        return; // a month file with no day in it
    if (root.kind != YamlNode::Kind::Map)
        throw ExchangeFormatError(QStringLiteral("%1 第 %2 行：应是“日: 内容”").arg(file).arg(root.line));
    for (const YamlEntry &e : root.entries) {
        bool ok = false;
        const int dayNumber = e.key.toInt(&ok);
        // Day 0 stands in for a key that is not a number, so both cases fail the single check.
        // "31" in a February file is invalid and throws.
        const QDate day(year, month, ok ? dayNumber : 0);
        if (!ok || !day.isValid())
            throw ExchangeFormatError(
                QStringLiteral("%1 第 %2 行：“%3”不是这个月里的一天").arg(file).arg(e.line).arg(e.key));
        readDay(day, e, file, keys, source);
    }
}

} // namespace

ImportSource ImportReaders::readRedNotebook(const QString &folder, const std::atomic_bool *cancel)
{
    const QDir dir(folder);
    if (!dir.exists())
        throw ExchangeFormatError(QStringLiteral("找不到文件夹 %1").arg(folder));
    static const QRegularExpression monthName(QStringLiteral("^(\\d{4})-(\\d{2})\\.txt$"));
    struct Month
    {
        QString file;
        int year = 0;
        int month = 0;
    };
    ImportSource source;
    QList<Month> months;
    // Files are sorted by name, so months come in date order, and blockingMapped keeps that order
    // in `parts`.
    const QStringList files = dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    for (const QString &file : files) {
        const QRegularExpressionMatch m = monthName.match(file);
        const int month = m.hasMatch() ? m.captured(2).toInt() : 0;
        // The month must be 01 to 12. "2024-13.txt" and names not in the YYYY-MM form are reported
        // as skipped instead of read.
        if (month < 1 || month > 12) {
            source.skipped << QStringLiteral("%1：不是月份文件（YYYY-MM.txt），没有读").arg(file);
            continue;
        }
        months.append({file, m.captured(1).toInt(), month});
    }
    if (months.isEmpty())
        throw ExchangeFormatError(QStringLiteral("%1 里没有 RedNotebook 的月份文件（YYYY-MM.txt）").arg(folder));
    // The months are read side by side. A key names its day, so no two months share one: each month
    // keeps its own count of identical entries.
    const QList<ImportSource> parts = QtConcurrent::blockingMapped(months, [&dir, cancel](const Month &m) {
        // Cancelling stops each month before it is read. An error or cancel in any month throws
        // out of blockingMapped, so nothing is returned.
        ImportSupport::checkCancel(cancel);
        ImportSource part;
        // Each month has its own counter, because months never share a day and so never share a
        // key.
        SourceKeys keys("rednotebook");
        readMonth(dir.filePath(m.file), m.file, m.year, m.month, keys, part);
        return part;
    });
    for (const ImportSource &part : parts) {
        source.entries += part.entries;
        source.skipped += part.skipped;
    }
    return source;
}
