#include "exchange/ExchangeError.h"
#include "exchange/ImportMapping.h"
#include "exchange/ImportReaders.h"
#include "exchange/ImportSupport.h"

#include <QDateTime>
#include <QFileInfo>

#include <optional>

// jrnl's JSON export: {"tags": {"@tag": count, …}, "entries": [{"title", "body", "date": "YYYY-MM-DD",
// "time": "HH:MM", "tags": ["@tag"], "starred": bool, "uuid"?, "creator"?}, …]}. The date and time are
// the local time the entry was written at. A folder export holds one entry object per file; such a
// file is read as a journal of one entry.

namespace {

constexpr qint64 kMaxFileBytes = qint64(256) << 20;

[[noreturn]] void fail(const QString &where, const QString &what)
{
    throw ExchangeFormatError(QStringLiteral("%1：%2").arg(where, what));
}

QString textField(const Json &entry, const char *key, const QString &where)
{
    const auto it = entry.find(key);
    if (it == entry.end() || it->is_null())
        return {};
    if (!it->is_string())
        fail(where, QStringLiteral("%1 应是文字，却是%2").arg(QLatin1String(key), ImportSupport::kindOf(*it)));
    return fromStd(it->get<std::string>());
}

// Removes the blank lines jrnl leaves around a body; spaces that indent the first line stay.
QString trimBlankLines(QString text)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\n'))
            start = i + 1;
        else if (!text.at(i).isSpace())
            break;
    }
    qsizetype end = text.size();
    while (end > start && text.at(end - 1).isSpace())
        --end;
    return text.mid(start, end - start);
}

std::optional<ImportEntry> readEntry(const Json &entry, const QString &where, SourceKeys &keys, ImportSource &source)
{
    if (!entry.is_object())
        fail(where, QStringLiteral("应是对象，却是%1").arg(ImportSupport::kindOf(entry)));
    ImportEntry out;
    out.where = where;
    const QString dateText = textField(entry, "date", where);
    if (dateText.isEmpty()) {
        source.skipped << QStringLiteral("%1：没有日期").arg(where);
        return std::nullopt;
    }
    const QDate date = QDate::fromString(dateText, Qt::ISODate);
    if (!date.isValid())
        fail(where, QStringLiteral("日期 \"%1\" 不是 YYYY-MM-DD").arg(dateText));
    const QString timeText = textField(entry, "time", where);
    QTime time(12, 0);
    if (!timeText.isEmpty()) {
        time = QTime::fromString(timeText, QStringLiteral("HH:mm"));
        if (!time.isValid())
            time = QTime::fromString(timeText, Qt::ISODate);
        if (!time.isValid())
            fail(where, QStringLiteral("时间 \"%1\" 不是 HH:MM").arg(timeText));
    }

    out.note.title = textField(entry, "title", where).trimmed();
    out.note.content = trimBlankLines(textField(entry, "body", where));
    if (out.note.title.isEmpty() && out.note.content.isEmpty()) {
        source.skipped << QStringLiteral("%1：没有文字").arg(where);
        return std::nullopt;
    }
    out.note.time = QDateTime(date, time, Qt::LocalTime).toMSecsSinceEpoch();
    out.note.mood = ImportMapping::noMood;
    out.note.moodLevel = ImportMapping::noMoodLevel;
    out.note.weather = ImportMapping::noWeather;
    out.note.weatherLevel = 0;

    for (auto it = entry.begin(); it != entry.end(); ++it) {
        const std::string &key = it.key();
        if (key == "title" || key == "body" || key == "date" || key == "time") {
            continue;
        } else if (key == "tags") {
            if (!it->is_array())
                fail(where, QStringLiteral("tags 应是列表"));
            for (const Json &tag : *it) {
                if (!tag.is_string())
                    fail(where, QStringLiteral("tags 里应是文字"));
                // jrnl keeps the tag's symbol ("@" by default, "#" for some) in front of each tag.
                QString name = fromStd(tag.get<std::string>()).trimmed();
                while (name.startsWith(QLatin1Char('@')) || name.startsWith(QLatin1Char('#')))
                    name.remove(0, 1);
                if (!name.isEmpty() && !out.tags.contains(name))
                    out.tags << name;
            }
        } else if (key == "starred") {
            if (it->is_boolean() && it->get<bool>())
                out.extras.append({QStringLiteral("星标"), QStringLiteral("是")});
        } else if (key == "uuid") {
            continue; // what identifies the entry: read for its key below
        } else if (key == "creator") {
            out.notCarried << QStringLiteral("creator：写下这篇的设备和程序，日记里没有对应的地方");
        } else {
            out.notCarried << QStringLiteral("%1：不认识的字段，没有带过来").arg(fromStd(key));
        }
    }

    // The uuid that a journal brought over from elsewhere carries identifies the entry across
    // exports; without one the entry's own bytes do.
    const QString uuid = textField(entry, "uuid", where);
    out.sourceKey = keys.next(uuid.isEmpty() ? QByteArray(entry.dump().c_str()) : QByteArray("uuid:") + uuid.toUtf8());
    return out;
}

} // namespace

ImportSource ImportReaders::readJrnl(const QString &file, const std::atomic_bool *cancel)
{
    const QString label = QFileInfo(file).fileName();
    const Json root = ImportSupport::parseJson(ImportSupport::readFile(file, label, kMaxFileBytes), label);
    if (!root.is_object())
        throw ExchangeFormatError(QStringLiteral("%1：不是 jrnl 导出的 JSON（最外层应是对象）").arg(label));

    ImportSource source;
    SourceKeys keys("jrnl");
    const auto entries = root.find("entries");
    if (entries == root.end()) {
        if (!root.contains("date") && !root.contains("title"))
            throw ExchangeFormatError(QStringLiteral("%1：不是 jrnl 导出的 JSON（没有 entries）").arg(label));
        if (std::optional<ImportEntry> entry = readEntry(root, label, keys, source))
            source.entries << std::move(*entry);
        return source;
    }
    if (!entries->is_array())
        throw ExchangeFormatError(QStringLiteral("%1：entries 应是列表").arg(label));
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (it.key() != "entries" && it.key() != "tags")
            source.skipped << QStringLiteral("%1：不认识的字段 %2，没有读").arg(label, fromStd(it.key()));
    }
    int number = 0;
    for (const Json &entry : *entries) {
        ImportSupport::checkCancel(cancel);
        const QString where = QStringLiteral("%1 第 %2 篇").arg(label).arg(++number);
        if (std::optional<ImportEntry> read = readEntry(entry, where, keys, source))
            source.entries << std::move(*read);
    }
    return source;
}
