/*
 * Writes a note as YAML front matter followed by its raw text, and reads such a file back. toText
 * emits a fixed set of keys, quoting every text value through yamlQuoted and writing dates through
 * isoDate. parse reads the front matter one line at a time with a small scalar reader that handles
 * only what toText writes plus plain YAML scalars, so its output feeds the same Note fields. Any
 * line it cannot read throws ExchangeFormatError with a one-based line number, counted from the
 * opening fence.
 */
#include "exchange/NoteMarkdownFile.h"

#include "exchange/ExchangeError.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>
#include <QVariant>

namespace {

// A front matter must open with this line exactly; either this line or "..." closes it.
const QString fence = QStringLiteral("---");

bool needsEscape(char32_t c)
{
    if (c == U'\t')
        return false;
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029 ||
           (c >= 0xD800 && c < 0xE000) || c == 0xFEFF || c == 0xFFFE || c == 0xFFFF;
}

// The message is "第 N 行：…". Every parse error goes through this function, so callers never get a
// partial note.
[[noreturn]] void fail(int line, const QString &what)
{
    throw ExchangeFormatError(QStringLiteral("第 %1 行：%2").arg(line).arg(what));
}

// One YAML scalar of the front matter: double-quoted, single-quoted or plain.
QVariant scalar(const QString &raw, int line)
{
    // Returns a QString for quoted or plain text, a qlonglong for integers, a bool for true/false,
    // and a null QVariant for empty, "~" or "null". The field readers below rely on these types.
    const QString text = raw.trimmed();
    if (text.startsWith(QLatin1Char('"'))) {
        QString out;
        qsizetype i = 1;
        for (; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c == QLatin1Char('"'))
                break;
            if (c != QLatin1Char('\\')) {
                out += c;
                continue;
            }
            // A backslash at the very end of the text has nothing to escape.
            if (++i >= text.size())
                fail(line, QStringLiteral("引号里的转义不完整"));
            const QChar e = text.at(i);
            // Each letter in `simple` lines up with the entry at the same index in `meaning`.
            // Index 0 is handled apart, because fromUtf16 on u"\0" stops at the NUL and would give
            // an empty string.
            static const QString simple = QStringLiteral("0abtnvfre \"/\\N_LP\t");
            static const char16_t *const meaning[] = {u"\0", u"\a",   u"\b",   u"\t",     u"\n",     u"\v",
                                                      u"\f", u"\r",   u"\x1b", u" ",      u"\"",     u"/",
                                                      u"\\", u"\x85", u"\xa0", u"\u2028", u"\u2029", u"\t"};
            const qsizetype k = simple.indexOf(e);
            if (k >= 0) {
                out += k == 0 ? QString(QChar(0)) : QString::fromUtf16(meaning[k]);
                continue;
            }
            const int digits = e == QLatin1Char('x') ? 2 : e == QLatin1Char('u') ? 4 : e == QLatin1Char('U') ? 8 : 0;
            bool ok = false;
            const uint code = digits ? text.mid(i + 1, digits).toUInt(&ok, 16) : 0;
            if (!ok || text.mid(i + 1, digits).size() != digits)
                fail(line, QStringLiteral("无法识别的转义 \\%1").arg(e));
            // Codes above the BMP need a surrogate pair, so they go through fromUcs4 rather than a
            // single QChar.
            if (code > 0xFFFF)
                out += QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
            else
                out += QChar(char16_t(code));
            // Skips the hex digits; the loop's ++i then steps past the last one.
            i += digits;
        }
        // Here i sits on the closing quote. Reaching the end without one, or finding anything but
        // blanks after it, is an error.
        if (i >= text.size() || !text.mid(i + 1).trimmed().isEmpty())
            fail(line, QStringLiteral("引号没有正确结束"));
        return out;
    }
    if (text.startsWith(QLatin1Char('\''))) {
        // A lone "'" is too short to be both the opening and the closing quote.
        if (text.size() < 2 || !text.endsWith(QLatin1Char('\'')))
            fail(line, QStringLiteral("引号没有正确结束"));
        // Inside single quotes, "''" is the only escape and stands for one quote.
        return text.mid(1, text.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    }
    if (text.isEmpty() || text == QLatin1String("~") || text == QLatin1String("null"))
        return QVariant();
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    // Only whole-number text becomes an integer. Text such as "1.5" or "0x10" stays as text.
    static const QRegularExpression integer(QStringLiteral("^[-+]?[0-9]+$"));
    if (integer.match(text).hasMatch()) {
        bool ok = false;
        const qlonglong v = text.toLongLong(&ok);
        if (!ok)
            fail(line, QStringLiteral("数字太大"));
        return v;
    }
    return text;
}

// An empty or null value gives an empty string. An integer or boolean where text is expected is an
// error.
QString textOf(const QVariant &value, int line, const QString &key)
{
    if (value.isNull())
        return {};
    if (value.typeId() != QMetaType::QString)
        fail(line, QStringLiteral("%1 应是文字").arg(key));
    return value.toString();
}

// Unlike textOf, a missing value is an error here, so "weather:" with nothing after it fails.
int64_t integerOf(const QVariant &value, int line, const QString &key)
{
    if (value.typeId() != QMetaType::LongLong)
        fail(line, QStringLiteral("%1 应是整数").arg(key));
    return value.toLongLong();
}

} // namespace

QString NoteMarkdownFile::yamlQuoted(const QString &text)
{
    QString out = QStringLiteral("\"");
    out.reserve(text.size() + 2);
    // By code point: a lone half of a surrogate pair, which UTF-8 cannot hold, comes as U+FFFD.
    for (const char32_t c : text.toUcs4()) {
        if (c == U'"' || c == U'\\')
            out += QStringLiteral("\\") + QChar(char16_t(c));
        else if (c == U'\n')
            out += QStringLiteral("\\n");
        else if (c == U'\r')
            out += QStringLiteral("\\r");
        else if (needsEscape(c))
            out += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
        else
            out += QString::fromUcs4(&c, 1);
    }
    out += QLatin1Char('"');
    return out;
}

QString NoteMarkdownFile::isoDate(int64_t timeMs, const QTimeZone &zone)
{
    // Finds the UTC offset at that instant, from `zone` when it is valid and otherwise from the
    // system's local time.
    const int offset = zone.isValid() ? zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(timeMs, Qt::UTC))
                                      : QDateTime::fromMSecsSinceEpoch(timeMs).offsetFromUtc();
    // Qt writes the offset only for a fixed offset; the local zone's offset at that moment is fixed.
    const QDateTime fixed = QDateTime::fromMSecsSinceEpoch(timeMs, Qt::OffsetFromUTC, offset);
    // Milliseconds are written only when present. For example, 1709644020000 in UTC+8 gives
    // "2024-03-05T21:07:00+08:00".
    return fixed.toString(timeMs % 1000 != 0 ? Qt::ISODateWithMs : Qt::ISODate);
}

QString NoteMarkdownFile::toText() const
{
    QString out;
    out.reserve(note.content.size() + 512);
    const auto line = [&out](const QString &key, const QString &value) {
        out += key;
        out += QStringLiteral(": ");
        out += value;
        out += QLatin1Char('\n');
    };
    out += fence + QLatin1Char('\n');
    // Numbers and the boolean are written bare, so parse reads them back through integerOf and the
    // bool check. Text fields are quoted so that parse returns them as text.
    line(QStringLiteral("id"), QString::number(note.id));
    line(QStringLiteral("title"), yamlQuoted(note.title));
    line(QStringLiteral("date"), yamlQuoted(isoDate(note.time, zone.value_or(QTimeZone()))));
    line(QStringLiteral("mood"), yamlQuoted(note.mood));
    line(QStringLiteral("mood_level"), yamlQuoted(note.moodLevel));
    line(QStringLiteral("weather"), QString::number(note.weather));
    line(QStringLiteral("weather_level"), QString::number(note.weatherLevel));
    line(QStringLiteral("place"), yamlQuoted(note.location));
    line(QStringLiteral("category"), yamlQuoted(note.categoryName));
    line(QStringLiteral("category_id"), QString::number(note.categoryId));
    line(QStringLiteral("trashed"), note.isRemove ? QStringLiteral("true") : QStringLiteral("false"));
    line(QStringLiteral("content_type"), QString::number(note.contentType));
    if (!pictures.isEmpty()) {
        out += QStringLiteral("pictures:\n");
        // Each picture entry is indented two spaces under "pictures:" with both sides quoted,
        // which is the form parse's entryLine accepts.
        for (const auto &[link, reference] : pictures)
            out += QStringLiteral("  %1: %2\n").arg(yamlQuoted(link), yamlQuoted(reference));
    }
    out += fence + QLatin1Char('\n');
    // The content follows the closing fence's newline unchanged, so parse's text.mid(pos) gives it
    // back byte for byte.
    out += note.content;
    return out;
}

QString NoteMarkdownFile::diaryContent() const
{
    QString content = note.content;
    // QString::replace changes every occurrence of a link, one pair after another in list order.
    for (const auto &[link, reference] : pictures)
        content.replace(link, reference);
    return content;
}

NoteMarkdownFile NoteMarkdownFile::parse(const QString &whole)
{
    NoteMarkdownFile file;
    QString text = whole;
    // A leading BOM is dropped so that the first line can still match the fence.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Returns one line without its "\n" or "\r\n", together with the position where the next line
    // starts (text.size() at the end).
    const auto lineAt = [&text](qsizetype start) {
        const qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        QString line = text.mid(start, end < 0 ? -1 : end - start);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        return std::pair{line, end < 0 ? text.size() : end + 1};
    };
    auto [first, pos] = lineAt(0);
    // If the first line is not exactly "---", there is no front matter and the whole text, first
    // line included, becomes the content.
    if (first != fence) {
        file.note.content = text;
        return file;
    }
    // A key line is "name:" followed either by nothing or by blanks and a value. entryLine needs a
    // double-quoted link, a colon and blanks before the reference.
    static const QRegularExpression keyLine(QStringLiteral("^([A-Za-z_][A-Za-z0-9_]*):(?:[ \t]+(.*)|)$"));
    static const QRegularExpression entryLine(QStringLiteral("^[ \t]+(\"(?:[^\"\\\\]|\\\\.)*\"):[ \t]+(.*)$"));
    int lineNo = 1;
    bool closed = false;
    bool inPictures = false;
    while (pos < text.size()) {
        const auto [line, next] = lineAt(pos);
        pos = next;
        ++lineNo;
        if (line == fence || line == QLatin1String("...")) {
            closed = true;
            break;
        }
        // Blank lines and "#" comment lines are skipped anywhere, including inside the pictures
        // block.
        if (line.trimmed().isEmpty() || line.trimmed().startsWith(QLatin1Char('#')))
            continue;
        // Indented lines count as picture entries only right after "pictures:". The first line
        // that is not indented ends the block.
        if (inPictures && (line.startsWith(QLatin1Char(' ')) || line.startsWith(QLatin1Char('\t')))) {
            const QRegularExpressionMatch m = entryLine.match(line);
            if (!m.hasMatch())
                fail(lineNo, QStringLiteral("pictures 的一项应是 \"链接\": \"引用\""));
            file.pictures.append({textOf(scalar(m.captured(1), lineNo), lineNo, QStringLiteral("pictures")),
                                  textOf(scalar(m.captured(2), lineNo), lineNo, QStringLiteral("pictures"))});
            continue;
        }
        inPictures = false;
        const QRegularExpressionMatch m = keyLine.match(line);
        if (!m.hasMatch())
            fail(lineNo, QStringLiteral("应是 键: 值"));
        const QString key = m.captured(1);
        const QVariant value = scalar(m.captured(2), lineNo);
        Note &n = file.note;
        if (key == QLatin1String("pictures")) {
            // "pictures:" has to stand alone, with its entries on the lines below it.
            if (!value.isNull())
                fail(lineNo, QStringLiteral("pictures 的各项应写在下面几行"));
            inPictures = true;
        } else if (key == QLatin1String("id")) {
            n.id = integerOf(value, lineNo, key);
        } else if (key == QLatin1String("title")) {
            n.title = textOf(value, lineNo, key);
        } else if (key == QLatin1String("date")) {
            // The date must parse as ISO 8601. Milliseconds and an offset are both optional.
            const QDateTime when = QDateTime::fromString(textOf(value, lineNo, key), Qt::ISODateWithMs);
            if (!when.isValid())
                fail(lineNo, QStringLiteral("date 应是 ISO 8601 日期时间"));
            n.time = when.toMSecsSinceEpoch();
        } else if (key == QLatin1String("mood")) {
            n.mood = textOf(value, lineNo, key);
        } else if (key == QLatin1String("mood_level")) {
            n.moodLevel = textOf(value, lineNo, key);
        } else if (key == QLatin1String("weather")) {
            n.weather = int(integerOf(value, lineNo, key));
        } else if (key == QLatin1String("weather_level")) {
            n.weatherLevel = int(integerOf(value, lineNo, key));
        } else if (key == QLatin1String("place")) {
            n.location = textOf(value, lineNo, key);
        } else if (key == QLatin1String("category")) {
            n.categoryName = textOf(value, lineNo, key);
        } else if (key == QLatin1String("category_id")) {
            n.categoryId = integerOf(value, lineNo, key);
        } else if (key == QLatin1String("trashed")) {
            // Only a bare true or false is accepted. A quoted "true" reads as text and fails.
            if (value.typeId() != QMetaType::Bool)
                fail(lineNo, QStringLiteral("trashed 应是 true 或 false"));
            n.isRemove = value.toBool() ? 1 : 0;
        } else if (key == QLatin1String("content_type")) {
            n.contentType = int(integerOf(value, lineNo, key));
        } else {
            // Unknown keys are recorded and their values dropped. A repeated known key overwrites
            // the earlier value.
            file.unknownKeys.append(key);
        }
    }
    // Running out of lines before a closing fence reports the last line read.
    if (!closed)
        fail(lineNo, QStringLiteral("front matter 没有以 --- 结束"));
    // pos is just past the closing fence's line, so the body starts on the next line. If the fence
    // is the final line, the body is empty.
    file.note.content = text.mid(pos);
    return file;
}
