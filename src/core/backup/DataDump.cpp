#include "backup/DataDump.h"

#include "backup/BackupError.h"
#include "backup/DataCategoryWrap.h"
#include "backup/DataNoteWrap.h"
#include "backup/FileFailure.h"
#include "base/PlatformUtil.h"

#include <QFile>

namespace {

constexpr qsizetype kFlushBytes = 1 << 20;

class DumpWriter
{
public:
    explicit DumpWriter(QIODevice &out) : m_out(out) {}

    void text(const char *s)
    {
        m_buf.append(s);
        flushIfFull();
    }
    void json(const Json &j)
    {
        const std::string s = j.dump();
        m_buf.append(s.data(), qsizetype(s.size()));
        flushIfFull();
    }
    void flush()
    {
        if (m_buf.isEmpty())
            return;
        if (m_out.write(m_buf) != m_buf.size())
            FileFailure::throwWrite(m_out, QStringLiteral("data.json"));
        m_buf.clear();
    }

private:
    void flushIfFull()
    {
        if (m_buf.size() >= kFlushBytes)
            flush();
    }

    QIODevice &m_out;
    QByteArray m_buf;
};

template <typename T> void writeTable(DumpWriter &w, const char *name, const QList<T> &rows)
{
    w.text("{\"name\":");
    w.json(Json(name));
    w.text(",\"data\":[");
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i > 0)
            w.text(",");
        w.json(rows[i].toJson());
    }
    w.text("]}");
}

template <typename T> QList<T> readRows(const Json &data, const char *table)
{
    if (!data.is_array())
        throw BackupError(BackupError::Kind::BadDump,
                          QStringLiteral("the \"data\" of table %1 is not an array").arg(QLatin1String(table)));
    QList<T> out;
    out.reserve(qsizetype(data.size()));
    qsizetype index = 0;
    for (const Json &row : data) {
        ++index;
        try {
            out.append(T::fromJson(row));
        } catch (const OrvalenError &e) {
            throw BackupError(BackupError::Kind::BadDump,
                              QStringLiteral("%1 row %2: %3").arg(QLatin1String(table)).arg(index).arg(e.message()));
        }
    }
    return out;
}

} // namespace

QString DataDump::platformName()
{
    return PlatformUtil::getPlatform().toLower();
}

Json DataDump::toJson(const QList<Note> &notes, const QList<Category> &categories)
{
    DataNoteWrap noteWrap;
    noteWrap.data = notes;
    DataCategoryWrap categoryWrap;
    categoryWrap.data = categories;
    Json j = Json::object();
    j["version"] = version;
    j["platform"] = toStd(platformName());
    j["tables"] = Json::array({noteWrap.toJson(), categoryWrap.toJson()});
    return j;
}

void DataDump::write(QIODevice &out, const QList<Note> &notes, const QList<Category> &categories)
{
    DumpWriter w(out);
    w.text("{\"version\":");
    w.json(Json(version));
    w.text(",\"platform\":");
    w.json(Json(toStd(platformName())));
    w.text(",\"tables\":[");
    writeTable(w, "note", notes);
    w.text(",");
    writeTable(w, "category", categories);
    w.text("]}");
    w.flush();
}

QList<Note> DataDump::readNotes(const Json &data)
{
    return readRows<Note>(data, "note");
}

QList<Category> DataDump::readCategories(const Json &data)
{
    return readRows<Category>(data, "category");
}

namespace {

Json parseDump(const QByteArray &utf8)
{
    try {
        return Json::parse(utf8.cbegin(), utf8.cend());
    } catch (const Json::exception &e) {
        throw BackupError(BackupError::Kind::BadDump,
                          QStringLiteral("data.json is not valid JSON: %1").arg(QString::fromUtf8(e.what())));
    }
}

// Converts the tables of a decoded dump, dropping each table's JSON rows once they are records.
DataDump::Tables tablesOf(Json root)
{
    if (!root.is_object())
        throw BackupError(BackupError::Kind::BadDump, QStringLiteral("data.json is not a JSON object"));
    const auto tables = root.find("tables");
    if (tables == root.end() || !tables->is_array())
        throw BackupError(BackupError::Kind::BadDump, QStringLiteral("data.json has no \"tables\" array"));

    DataDump::Tables out;
    for (Json &table : *tables) {
        if (table.is_null())
            continue;
        if (!table.is_object())
            throw BackupError(BackupError::Kind::BadDump, QStringLiteral("a table of data.json is not an object"));
        const auto name = table.find("name");
        const auto data = table.find("data");
        if (name == table.end() || !name->is_string() || data == table.end() || data->is_null())
            continue;
        if (*name == "note")
            out.notes = DataDump::readNotes(*data);
        else if (*name == "category")
            out.categories = DataDump::readCategories(*data);
        else
            continue;
        *data = nullptr;
    }
    return out;
}

} // namespace

DataDump::Tables DataDump::read(const QByteArray &utf8)
{
    return tablesOf(parseDump(utf8));
}

DataDump::Tables DataDump::readFile(const QString &path)
{
    QFile f(path);
    if (!f.exists())
        throw BackupError(BackupError::Kind::NoDump, QStringLiteral("%1 does not exist").arg(path));
    if (!f.open(QIODevice::ReadOnly))
        throw BackupError(BackupError::Kind::FileIo, QStringLiteral("cannot read %1: %2").arg(path, f.errorString()));
    Json root;
    {
        const QByteArray bytes = f.readAll();
        root = parseDump(bytes);
    }
    return tablesOf(std::move(root));
}
