/*
 * Writes and reads the table dump. Writing goes through DumpWriter, which buffers compact text and
 * sends it to the device about a megabyte at a time, while writeTable lays out each table's rows
 * between hand-written brackets and commas. Reading runs the nlohmann SAX parser over DumpReader,
 * a state machine that tracks its place in the root object, builds one row at a time on a stack of
 * pointers and hands it to a Sink. collectInto supplies a Sink that gathers rows into Tables. The
 * stream path puts StringCap between the input and the parser to refuse oversized strings before
 * they are gathered.
 */
#include "backup/DataDump.h"

#include "backup/BackupError.h"
#include "backup/DataCategoryWrap.h"
#include "backup/DataNoteWrap.h"
#include "backup/FileFailure.h"
#include "base/PlatformUtil.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

namespace {

// The buffer goes to the device once it holds at least 1 MiB (1048576 bytes); a single larger row
// is appended whole and written at the next check.
constexpr qsizetype kFlushBytes = 1 << 20;

class DumpWriter
{
public:
    // The device must outlive the writer, and nothing reaches it before a flush, so every write
    // ends with flush().
    explicit DumpWriter(QIODevice &out) : m_out(out) {}

    void text(const char *s)
    {
        m_buf.append(s);
        flushIfFull();
    }
    void json(const Json &j)
    {
        // Going through Json gives strings and numbers the same escaping and formatting as a dump
        // of the whole object.
        const std::string s = j.dump();
        m_buf.append(s.data(), qsizetype(s.size()));
        flushIfFull();
    }
    void flush()
    {
        if (m_buf.isEmpty())
            return;
        // A short write counts as a failure; FileFailure names the device's file if it has one,
        // else "data.json", and throws DiskFull or FileIo.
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

template <typename T> void writeTable(DumpWriter &w, const char *name, const DataDump::RowSource<T> &rows)
{
    // Produces {"name":"note","data":[r1,r2]}: a comma goes before every row but the first, so an
    // empty source gives "data":[].
    w.text("{\"name\":");
    w.json(Json(name));
    w.text(",\"data\":[");
    bool first = true;
    rows([&](const T &row) {
        if (!first)
            w.text(",");
        first = false;
        w.json(row.toJson());
    });
    w.text("]}");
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
    // The lists are wrapped as row sources so both overloads write through the same code; the
    // lists outlive the call, as rowsOf requires.
    write(out, rowsOf(notes), rowsOf(categories));
}

void DataDump::write(QIODevice &out, const RowSource<Note> &notes, const RowSource<Category> &categories)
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
    // The last bytes stay below the flush threshold, so without this final flush the dump would
    // end cut short.
    w.flush();
}

namespace {

// Reads a dump as it is parsed: every note and category row is checked and handed to the sink
// the moment its closing brace is read, so no more than one row is held at a time. A table whose
// "data" comes before its "name" is kept until the name is known. Faults are BadDump errors with
// the same wording as a check of the whole decoded object would give.
class DumpReader
{
public:
    // The sink is held by reference and must outlive the reader.
    explicit DumpReader(const DataDump::Sink &sink) : m_sink(sink) {}

    // The SAX events of nlohmann::json.
    bool null() { return scalar(Json(nullptr)); }
    bool boolean(bool v) { return scalar(Json(v)); }
    bool number_integer(Json::number_integer_t v) { return scalar(Json(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return scalar(Json(v)); }
    bool number_float(Json::number_float_t v, const std::string &) { return scalar(Json(v)); }
    bool string(std::string &v)
    {
        // Only strings inside a streamed row count here; held data is measured later in endTable
        // through textOf.
        if (m_at == At::Rows)
            countText(v.size());
        return scalar(Json(std::move(v)));
    }
    bool binary(Json::binary_t &v) { return scalar(Json(std::move(v))); }

    // A value under construction takes precedence, then a value being skipped, then the place in
    // the dump's outline.
    bool start_object(std::size_t)
    {
        if (building())
            return open(Json::object());
        if (m_skipDepth > 0)
            return skip();
        switch (m_at) {
        case At::Top:
            m_at = At::Root;
            return true;
        case At::Tables:
            // Each table object starts from a blank Table, so no name or held data carries into
            // the next table.
            m_table = Table{};
            m_at = At::Table;
            return true;
        case At::Rows:
            return open(Json::object());
        case At::TableData:
            // "data" not an array: checked once the table's name is known.
            m_table.held = Json::object();
            // The held object is built in place inside the Table, with the held optional as the
            // root of the stack.
            return open(Json::object(), &*m_table.held);
        default:
            // Objects anywhere else, such as under another root key or another table key, are
            // walked over without being kept.
            return skip();
        }
    }

    bool end_object()
    {
        if (building())
            return close();
        if (m_skipDepth > 0)
            return unskip();
        if (m_at == At::Root) {
            m_at = At::Done;
            // The root object has ended; a dump without a tables array is a fault even when
            // everything else parsed.
            if (!m_sawTables)
                fail(QStringLiteral("data.json has no \"tables\" array"));
            return true;
        }
        if (m_at == At::Table) {
            // endTable runs while the table's name is still known, so held data can be handed out.
            endTable();
            m_at = At::Tables;
        }
        return true;
    }

    bool start_array(std::size_t)
    {
        if (building())
            return open(Json::array());
        if (m_skipDepth > 0)
            return skip();
        switch (m_at) {
        case At::Rows:
            return open(Json::array());
        case At::Top:
            // fail() does not return, so neither this case nor the one at Tables falls through.
            fail(QStringLiteral("data.json is not a JSON object"));
        case At::RootValue:
            // Only an array under "tables" is followed, and a second "tables" array is followed
            // again; any other root-level array is skipped.
            if (m_key == "tables") {
                m_sawTables = true;
                m_at = At::Tables;
                return true;
            }
            return skip();
        case At::Tables:
            fail(QStringLiteral("a table of data.json is not an object"));
        case At::TableData:
            // startRows decides whether the rows are streamed, held or skipped.
            startRows();
            return true;
        default:
            return skip();
        }
    }

    bool end_array()
    {
        if (building())
            return close();
        if (m_skipDepth > 0)
            return unskip();
        // The end of the tables array returns to the root's keys; the end of a streamed data array
        // returns to the table's keys.
        if (m_at == At::Tables) {
            m_at = At::Root;
        } else if (m_at == At::Rows) {
            m_table.rowsDone = true;
            m_at = At::Table;
        }
        return true;
    }

    bool key(std::string &k)
    {
        // Keys inside a row count toward its text like strings, so member names cannot take a row
        // past the cap.
        if (m_at == At::Rows)
            countText(k.size());
        if (building()) {
            // Inside a value being built, the key waits in m_nextKey for the member that follows.
            m_nextKey = std::move(k);
            return true;
        }
        if (m_skipDepth > 0)
            return true;
        if (m_at == At::Root) {
            m_key = std::move(k);
            m_at = At::RootValue;
        } else if (m_at == At::Table) {
            m_key = std::move(k);
            // Only "data" gets its own state; "name" and every other key go to TableValue, where
            // scalar() keeps the name.
            m_at = m_key == "data" ? At::TableData : At::TableValue;
        }
        return true;
    }

    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &e)
    {
        // Any syntax fault ends the read with the parser's own message.
        throw BackupError(BackupError::Kind::BadDump,
                          QStringLiteral("data.json is not valid JSON: %1").arg(QString::fromUtf8(e.what())));
    }

private:
    // Root and Table lie between the keys of the root or a table object. RootValue, TableValue and
    // TableData wait for the value of the key just read. Rows is inside a streamed data array, and
    // Done comes after the root's end.
    enum class At { Top, Root, RootValue, Tables, Table, TableValue, TableData, Rows, Done };

    struct Table
    {
        std::optional<Json> name; // the value of "name", once read
        std::optional<Json> held; // "data" read before the name, or not an array
        QString streamed;         // the table whose rows were handed out ("" for none)
        bool rowsDone = false;
    };

    [[noreturn]] static void fail(const QString &what) { throw BackupError(BackupError::Kind::BadDump, what); }

    static QString tableName(const std::optional<Json> &name)
    {
        // A missing or non-string name gives an empty name, which known() rejects.
        return name && name->is_string() ? QString::fromStdString(name->get<std::string>()) : QString();
    }
    static bool known(const QString &name)
    {
        return name == QLatin1String("note") || name == QLatin1String("category");
    }

    bool building() const { return !m_stack.empty(); }

    // Measures text as countText does while streaming: the bytes of strings and object keys at any
    // depth, with numbers, booleans and nulls adding nothing. For example, {"a":"xy","b":[1,"z"]}
    // gives 1+2+1+1 = 5.
    static std::size_t textOf(const Json &j)
    {
        if (j.is_string())
            return j.get_ref<const std::string &>().size();
        std::size_t sum = 0;
        if (j.is_object()) {
            for (auto it = j.begin(); it != j.end(); ++it)
                sum += it.key().size() + textOf(it.value());
        } else if (j.is_array()) {
            for (const Json &e : j)
                sum += textOf(e);
        }
        return sum;
    }

    // Counts the text of the row being read.
    void countText(std::size_t bytes)
    {
        // m_rowText is reset at the start of each row, so the cap applies to one row at a time.
        m_rowText += qint64(bytes);
        // The row is reported as m_index + 1 because m_index counts the rows already handed out; a
        // fault in the third row names row 3.
        if (m_rowText > DataDump::maxRowTextBytes)
            throw BackupError(BackupError::Kind::RowTooLarge,
                              QStringLiteral("%1 row %2 holds more than %3 bytes of text")
                                  .arg(tableName(m_table.name))
                                  .arg(m_index + 1)
                                  .arg(DataDump::maxRowTextBytes));
    }

    // A value outside any row or held table.
    bool scalar(Json v)
    {
        if (building())
            return add(std::move(v));
        if (m_skipDepth > 0)
            return true;
        switch (m_at) {
        case At::Top:
            fail(QStringLiteral("data.json is not a JSON object"));
        case At::RootValue:
            // A scalar under "tables" means the dump has no tables array.
            if (m_key == "tables")
                fail(QStringLiteral("data.json has no \"tables\" array"));
            m_at = At::Root;
            return true;
        case At::Tables:
            // Null elements of the tables array are skipped; any other scalar there is a fault.
            if (!v.is_null())
                fail(QStringLiteral("a table of data.json is not an object"));
            return true;
        case At::TableValue:
            // Only "name" is kept; any other scalar member of a table is dropped.
            if (m_key == "name")
                m_table.name = std::move(v);
            m_at = At::Table;
            return true;
        case At::TableData:
            // A scalar "data" is held and judged in endTable once the name is known: null is
            // ignored there, and anything else is a fault for a known table.
            m_table.held = std::move(v);
            m_table.rowsDone = false;
            m_at = At::Table;
            return true;
        case At::Rows:
            // A bare scalar element of a streamed data array is handed out as a row of its own,
            // for the sink or checkedRow to judge.
            return row(std::move(v));
        default:
            return true;
        }
    }

    // Builds a row (or a held table) value by value.
    bool open(Json container, Json *root = nullptr)
    {
        // With a root, the container replaces the held value and becomes the bottom of the stack.
        if (root) {
            *root = std::move(container);
            m_stack.push_back(root);
            return true;
        }
        // Otherwise an empty stack means a new row starts in m_row.
        if (m_stack.empty()) {
            m_row = std::move(container);
            m_stack.push_back(&m_row);
            return true;
        }
        Json *parent = m_stack.back();
        // A child is appended to an array or goes under the pending key of an object, which
        // exchange empties. Pointers in m_stack stay valid because only the innermost container
        // grows, and each child is popped before its next sibling is added.
        Json *child =
            parent->is_array() ? &parent->emplace_back(std::move(container)) : &(*parent)[std::exchange(m_nextKey, {})];
        // operator[] creates the member as null, so the container is moved in afterwards.
        if (!parent->is_array())
            *child = std::move(container);
        m_stack.push_back(child);
        return true;
    }

    bool add(Json v)
    {
        Json *parent = m_stack.back();
        if (parent->is_array())
            parent->push_back(std::move(v));
        else
            (*parent)[std::exchange(m_nextKey, {})] = std::move(v);
        return true;
    }

    bool close()
    {
        m_stack.pop_back();
        if (!m_stack.empty())
            return true;
        // When the outermost row container closes, the row is handed out; moving m_row lets the
        // next row start from nothing.
        if (m_at == At::Rows)
            return row(std::move(m_row));
        // A held "data" value is complete.
        m_at = At::Table;
        return true;
    }

    bool skip()
    {
        // The depth is counted so that containers nested in a skipped value end in unskip, not in
        // the state machine.
        ++m_skipDepth;
        return true;
    }
    bool unskip()
    {
        // When the outermost skipped value closes, the state returns to the key level it came
        // from.
        if (--m_skipDepth == 0 && m_at == At::RootValue)
            m_at = At::Root;
        else if (m_skipDepth == 0 && m_at == At::TableValue)
            m_at = At::Table;
        return true;
    }

    // The "data" array of a table begins: rows are streamed when the table is known by now.
    void startRows()
    {
        const QString name = tableName(m_table.name);
        // A scalar or object held from an earlier "data" key of the same table gives way to this
        // array.
        m_table.held.reset();
        if (m_table.name && !known(name)) {
            // Another table: its rows are not looked at.
            m_table.rowsDone = true;
            // TableValue makes unskip return to Table when this array ends.
            m_at = At::TableValue;
            skip();
            return;
        }
        // The name is not known yet, so the whole array is built into held and waits for endTable.
        if (!m_table.name) {
            m_table.held = Json::array();
            m_stack.push_back(&*m_table.held);
            m_at = At::TableData;
            return;
        }
        begin(name);
        m_rowText = 0;
        m_at = At::Rows;
    }

    void begin(const QString &name)
    {
        m_table.streamed = name;
        m_index = 0;
        // Any name other than "note" here is "category", since only known names reach begin().
        if (name == QLatin1String("note"))
            m_sink.beginNotes();
        else
            m_sink.beginCategories();
    }

    bool row(Json value)
    {
        // The index counts from 1 within this table, because begin() reset it to 0.
        ++m_index;
        m_rowText = 0;
        if (m_table.streamed == QLatin1String("note")) {
            // With a noteRow callback the raw JSON goes out unchecked; otherwise the row is
            // decoded here, and a decoding fault becomes BadDump naming the table and row.
            if (m_sink.noteRow)
                m_sink.noteRow(std::move(value), m_index);
            else
                DataDump::checkedRow(m_table.streamed, m_index, [&] { m_sink.note(Note::fromJson(value)); });
        } else {
            if (m_sink.categoryRow)
                m_sink.categoryRow(std::move(value), m_index);
            else
                DataDump::checkedRow(m_table.streamed, m_index, [&] { m_sink.category(Category::fromJson(value)); });
        }
        return true;
    }

    // A table object ends: a held "data" is checked and handed out now that the name is known.
    void endTable()
    {
        const QString name = tableName(m_table.name);
        // Held data of an unnamed or unknown table is dropped without being looked at.
        if (!m_table.held || !known(name))
            return;
        Json data = std::move(*m_table.held);
        m_table.held.reset();
        // A null data leaves the table out: begin() is not called, so the sink never learns of it.
        if (data.is_null())
            return;
        if (!data.is_array())
            fail(QStringLiteral("the \"data\" of table %1 is not an array").arg(name));
        begin(name);
        // Held rows pass the same text cap and hand-out as streamed rows, measured after the fact
        // through textOf.
        for (Json &r : data) {
            m_rowText = 0;
            countText(textOf(r));
            row(std::move(r));
        }
    }

    const DataDump::Sink &m_sink;
    At m_at = At::Top;
    // The last key read at root or table level; it decides what the following value means.
    std::string m_key;
    std::string m_nextKey;
    bool m_sawTables = false;
    int m_skipDepth = 0;
    Table m_table;
    Json m_row;
    // The path from the outermost container being built to the innermost; it is empty when nothing
    // is being built.
    std::vector<Json *> m_stack;
    // Rows of the current table handed out so far.
    qsizetype m_index = 0;
    qint64 m_rowText = 0;
};

} // namespace

void DataDump::checkedRow(const QString &table, qsizetype index, const std::function<void()> &use)
{
    try {
        use();
    } catch (const BackupError &) {
        // A BackupError passes unchanged, so a RowTooLarge or any other kind from the callback
        // keeps its kind.
        throw;
    } catch (const OrvalenError &e) {
        throw BackupError(BackupError::Kind::BadDump,
                          QStringLiteral("%1 row %2: %3").arg(table).arg(index).arg(e.message()));
    }
}

DataDump::Sink DataDump::collectInto(Tables &tables)
{
    // The sink captures `tables` by reference and must not outlive it.
    Sink sink;
    // Each begin replaces the list with an empty one, so when a dump holds two note tables only
    // the last one's rows remain.
    sink.beginNotes = [&tables] { tables.notes.emplace(); };
    sink.note = [&tables](const Note &n) { tables.notes->append(n); };
    sink.beginCategories = [&tables] { tables.categories.emplace(); };
    sink.category = [&tables](const Category &c) { tables.categories->append(c); };
    return sink;
}

DataDump::Tables DataDump::read(const QByteArray &utf8)
{
    Tables tables;
    const Sink sink = collectInto(tables);
    DumpReader reader(sink);
    // Parses the bytes directly without StringCap; the per-row text cap still applies through
    // countText.
    Json::sax_parse(utf8.cbegin(), utf8.cend(), &reader);
    return tables;
}

DataDump::Tables DataDump::readFile(const QString &path)
{
    Tables tables;
    readFile(path, collectInto(tables));
    return tables;
}

void DataDump::readFile(const QString &path, const Sink &sink)
{
    // The existence check comes first, so a missing file is NoDump rather than FileIo.
    if (!QFileInfo::exists(path))
        throw BackupError(BackupError::Kind::NoDump, QStringLiteral("%1 does not exist").arg(path));
    std::ifstream in(QFile::encodeName(path).toStdString(), std::ios::binary);
    if (!in)
        throw BackupError(BackupError::Kind::FileIo,
                          QStringLiteral("cannot read %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    read(in, sink);
    if (in.bad())
        throw BackupError(BackupError::Kind::FileIo, QStringLiteral("cannot read %1").arg(path));
}

namespace {

// Passes the bytes of a dump through and refuses a string longer than any row may hold before the
// parser has gathered it: the parser holds a whole string before it hands it on. No escape makes
// a string's text more than six times shorter than its bytes.
class StringCap final : public std::streambuf
{
public:
    // The 64 KiB buffer holds one chunk read from the source and scanned before the parser sees
    // it.
    explicit StringCap(std::streambuf *source) : m_source(source), m_buf(std::size_t(64 * 1024)) {}

protected:
    int_type underflow() override
    {
        const std::streamsize n = m_source->sgetn(m_buf.data(), std::streamsize(m_buf.size()));
        if (n <= 0)
            return traits_type::eof();
        // The whole chunk is scanned first, so an oversized string is refused before the parser
        // receives any byte of that chunk.
        for (std::streamsize i = 0; i < n; ++i)
            look(m_buf[std::size_t(i)]);
        setg(m_buf.data(), m_buf.data(), m_buf.data() + n);
        // to_int_type keeps a byte above 127 from being mistaken for eof.
        return traits_type::to_int_type(m_buf.front());
    }

private:
    void look(char c)
    {
        // Outside a string only a quote matters: it opens a string and restarts the count.
        if (!m_inString) {
            m_inString = c == '"';
            m_run = 0;
            return;
        }
        // The character after a backslash is counted but never ends the string, so \" stays inside
        // it.
        if (m_escaped) {
            m_escaped = false;
        } else if (c == '\\') {
            m_escaped = true;
        } else if (c == '"') {
            m_inString = false;
            return;
        }
        // The count covers the bytes after the opening quote, escapes included, up to 6 × 16 MiB =
        // 100663296 bytes.
        if (++m_run > 6 * DataDump::maxRowTextBytes)
            throw BackupError(
                BackupError::Kind::RowTooLarge,
                QStringLiteral("data.json holds a text of more than %1 bytes").arg(6 * DataDump::maxRowTextBytes));
    }

    std::streambuf *m_source;
    std::vector<char> m_buf;
    // The scan state carries across chunks, so a string split between two reads is counted as one.
    bool m_inString = false;
    bool m_escaped = false;
    qint64 m_run = 0;
};

} // namespace

void DataDump::read(std::istream &in, const Sink &sink)
{
    DumpReader reader(sink);
    // StringCap reads from `in`'s buffer, and the parser reads only through `stream`.
    StringCap capped(in.rdbuf());
    std::istream stream(&capped);
    Json::sax_parse(stream, &reader);
}
