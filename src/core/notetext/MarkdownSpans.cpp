#include "notetext/MarkdownSpans.h"

#include <QHash>

namespace {
using Kind = MarkdownSpans::Kind;
using Span = MarkdownSpans::Span;

int runLength(QStringView s, int at, QChar c, int to)
{
    int j = at;
    while (j < to && s[j] == c)
        ++j;
    return j - at;
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool isAsciiPunctuation(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '!' && u <= '/') || (u >= ':' && u <= '@') || (u >= '[' && u <= '`') || (u >= '{' && u <= '~');
}

// The indentation a block marker may stand behind: at most three spaces.
int blockIndent(QStringView line)
{
    int i = 0;
    while (i < 3 && i < line.size() && line[i] == QLatin1Char(' '))
        ++i;
    return i;
}

// The kind of fence `line` is (three or more backticks or tildes), or MarkdownSpans::outside.
// `closing` asks for a closing fence, which carries nothing after its run.
int fenceOf(QStringView line, bool closing)
{
    const int i = blockIndent(line);
    if (i >= line.size() || (line[i] != QLatin1Char('`') && line[i] != QLatin1Char('~')))
        return MarkdownSpans::outside;
    const QChar c = line[i];
    const int n = runLength(line, i, c, int(line.size()));
    if (n < 3)
        return MarkdownSpans::outside;
    const QStringView rest = line.mid(i + n);
    if (closing ? !rest.trimmed().isEmpty() : (c == QLatin1Char('`') && rest.contains(QLatin1Char('`'))))
        return MarkdownSpans::outside;
    return c == QLatin1Char('`') ? MarkdownSpans::inBacktickFence : MarkdownSpans::inTildeFence;
}

// The spans of a line's inline text: escapes, code spans, links, bold, italic and strike-through.
// Every opener looks ahead for its closer; a search that failed is remembered for its range, so a
// line full of unclosed markers is still read in linear time.
class InlineScanner
{
public:
    InlineScanner(QStringView s, QList<Span> &out) : m_s(s), m_out(out) {}

    void scan(int from, int to)
    {
        int i = from;
        while (i < to) {
            const QChar c = m_s[i];
            if (c == QLatin1Char('\\') && i + 1 < to && isAsciiPunctuation(m_s[i + 1])) {
                add(i, 1, Kind::Marker);
                i += 2;
            } else if (c == QLatin1Char('`')) {
                i = code(i, to);
            } else if (c == QLatin1Char('[') ||
                       (c == QLatin1Char('!') && i + 1 < to && m_s[i + 1] == QLatin1Char('['))) {
                i = link(i, to);
            } else if (c == QLatin1Char('*') || c == QLatin1Char('_')) {
                i = emphasis(i, to);
            } else if (c == QLatin1Char('~')) {
                i = strike(i, to);
            } else {
                ++i;
            }
        }
    }

private:
    void add(int start, int length, Kind kind) { m_out.append({start, length, kind}); }

    // Whether the search keyed `key` already failed over a range holding [from, to).
    bool failedBefore(int key, int from, int to) const
    {
        const auto it = m_failed.constFind(key);
        return it != m_failed.cend() && it->first <= from && to <= it->second;
    }
    int fail(int key, int from, int to)
    {
        m_failed.insert(key, {from, to});
        return -1;
    }

    // The start of the run of exactly `n` backticks closing a code span whose content starts at
    // `from`, or -1.
    int codeCloser(int n, int from, int to)
    {
        const int key = -n;
        if (failedBefore(key, from, to))
            return -1;
        for (int j = from; j < to;) {
            if (m_s[j] != QLatin1Char('`')) {
                ++j;
                continue;
            }
            const int m = runLength(m_s, j, QLatin1Char('`'), to);
            if (m == n)
                return j;
            j += m;
        }
        return fail(key, from, to);
    }

    int code(int i, int to)
    {
        const int n = runLength(m_s, i, QLatin1Char('`'), to);
        const int end = codeCloser(n, i + n, to);
        if (end < 0)
            return i + n;
        add(i, n, Kind::Marker);
        if (end > i + n)
            add(i + n, end - i - n, Kind::Code);
        add(end, n, Kind::Marker);
        return end + n;
    }

    // Past a code span or an escape at `j`, or -1 when `j` starts neither.
    int skipLiteral(int j, int to)
    {
        if (m_s[j] == QLatin1Char('\\'))
            return std::min(j + 2, to);
        if (m_s[j] == QLatin1Char('`')) {
            const int n = runLength(m_s, j, QLatin1Char('`'), to);
            const int end = codeCloser(n, j + n, to);
            return end < 0 ? j + n : end + n;
        }
        return -1;
    }

    // The first position of the closing run for an opener of `need` characters `c` whose content
    // starts at `from`, or -1. A closer follows text that is not blank; "_" does not close inside
    // a word. A single marker is closed by a single one or by the last of three or more.
    int closer(QChar c, int need, int from, int to)
    {
        const int key = int(c.unicode()) * 4 + need;
        if (failedBefore(key, from, to))
            return -1;
        for (int j = from; j < to;) {
            const int past = skipLiteral(j, to);
            if (past >= 0) {
                j = past;
                continue;
            }
            if (m_s[j] != c) {
                ++j;
                continue;
            }
            const int m = runLength(m_s, j, c, to);
            const bool fits = need == 1 ? (m == 1 || m >= 3) : m >= 2;
            const bool afterText = j > from && !m_s[j - 1].isSpace();
            const bool wordEnds = c != QLatin1Char('_') || j + m >= m_s.size() || !m_s[j + m].isLetterOrNumber();
            if (fits && afterText && wordEnds)
                return j + m - need;
            j += m;
        }
        return fail(key, from, to);
    }

    // A run of "*" or "_" at `i`: bold for two or more with a closer, else italic with its last
    // character, else plain text.
    int emphasis(int i, int to)
    {
        const QChar c = m_s[i];
        const int n = runLength(m_s, i, c, to);
        const bool opens =
            i + n < to && !m_s[i + n].isSpace() && (c != QLatin1Char('_') || i == 0 || !m_s[i - 1].isLetterOrNumber());
        if (!opens)
            return i + n;
        if (n >= 2) {
            const int end = closer(c, 2, i + 2, to);
            if (end >= 0)
                return wrapped(i, end, 2, Kind::Bold);
        }
        const int open = i + n - 1;
        const int end = closer(c, 1, open + 1, to);
        if (end >= 0)
            return wrapped(open, end, 1, Kind::Italic);
        return i + n;
    }

    int strike(int i, int to)
    {
        const int n = runLength(m_s, i, QLatin1Char('~'), to);
        if (n != 2 || i + n >= to || m_s[i + n].isSpace())
            return i + n;
        const int end = closer(QLatin1Char('~'), 2, i + 2, to);
        return end < 0 ? i + n : wrapped(i, end, 2, Kind::StrikeThrough);
    }

    // The span [open, end + width) of `kind` with its markers, and the spans inside it.
    int wrapped(int open, int end, int width, Kind kind)
    {
        add(open, end + width - open, kind);
        add(open, width, Kind::Marker);
        scan(open + width, end);
        add(end, width, Kind::Marker);
        return end + width;
    }

    // "[text](address)" or "![text](address)" at `i`.
    int link(int i, int to)
    {
        const int open = m_s[i] == QLatin1Char('!') ? i + 1 : i;
        const int close = bracketEnd(open + 1, to);
        if (close < 0 || close + 1 >= to || m_s[close + 1] != QLatin1Char('('))
            return open + 1;
        const int end = addressEnd(close + 2, to);
        if (end < 0)
            return open + 1;
        add(i, open + 1 - i, Kind::Marker);
        if (close > open + 1)
            add(open + 1, close - open - 1, Kind::Link);
        scan(open + 1, close);
        add(close, end + 1 - close, Kind::Marker);
        return end + 1;
    }

    // The "]" that closes a link text starting at `from` (brackets may nest), or -1.
    int bracketEnd(int from, int to)
    {
        constexpr int key = '[';
        if (failedBefore(key, from, to))
            return -1;
        int depth = 0;
        for (int j = from; j < to;) {
            const int past = skipLiteral(j, to);
            if (past >= 0) {
                j = past;
                continue;
            }
            if (m_s[j] == QLatin1Char('['))
                ++depth;
            else if (m_s[j] == QLatin1Char(']') && depth-- == 0)
                return j;
            ++j;
        }
        return fail(key, from, to);
    }

    // The ")" that ends a link address starting at `from` (parentheses may nest), or -1.
    int addressEnd(int from, int to)
    {
        constexpr int key = '(';
        if (failedBefore(key, from, to))
            return -1;
        int depth = 0;
        for (int j = from; j < to; ++j) {
            if (m_s[j] == QLatin1Char('\\'))
                ++j;
            else if (m_s[j] == QLatin1Char('('))
                ++depth;
            else if (m_s[j] == QLatin1Char(')') && depth-- == 0)
                return j;
        }
        return fail(key, from, to);
    }

    QStringView m_s;
    QList<Span> &m_out;
    QHash<int, std::pair<int, int>> m_failed;
};

// A list item's marker at `from` ("-", "*", "+", or up to nine digits and "." or ")"), followed by
// a blank or the line's end: its length, or 0.
int listMarkerLength(QStringView line, int from)
{
    const int n = int(line.size());
    if (from >= n)
        return 0;
    int end = from;
    const QChar c = line[from];
    if (c == QLatin1Char('-') || c == QLatin1Char('*') || c == QLatin1Char('+')) {
        end = from + 1;
    } else {
        while (end < n && end - from < 9 && line[end].isDigit() && line[end].unicode() < 128)
            ++end;
        if (end == from || end >= n || (line[end] != QLatin1Char('.') && line[end] != QLatin1Char(')')))
            return 0;
        ++end;
    }
    return end == n || isBlank(line[end]) ? end - from : 0;
}
} // namespace

MarkdownSpans::Line MarkdownSpans::parse(QStringView line, int previousState)
{
    Line out;
    const int n = int(line.size());
    if (previousState == inBacktickFence || previousState == inTildeFence) {
        if (fenceOf(line, true) == previousState) {
            out.spans.append({0, n, Kind::Fence});
            return out;
        }
        if (n > 0)
            out.spans.append({0, n, Kind::CodeBlock});
        out.state = previousState;
        return out;
    }
    if (const int fence = fenceOf(line, false)) {
        out.spans.append({0, n, Kind::Fence});
        out.state = fence;
        return out;
    }

    InlineScanner inlines(line, out.spans);
    const int indent = blockIndent(line);
    const int hashes = runLength(line, indent, QLatin1Char('#'), n);
    if (hashes >= 1 && hashes <= 6 && (indent + hashes == n || isBlank(line[indent + hashes]))) {
        out.spans.append({0, n, Kind(int(Kind::Heading1) + hashes - 1)});
        out.spans.append({indent, hashes, Kind::Marker});
        inlines.scan(indent + hashes, n);
        return out;
    }

    int pos = indent;
    if (pos < n && line[pos] == QLatin1Char('>')) {
        out.spans.append({pos, n - pos, Kind::Quote});
        // "> > text": every ">" of the nesting is a marker.
        while (pos < n && line[pos] == QLatin1Char('>')) {
            out.spans.append({pos, 1, Kind::Marker});
            ++pos;
            while (pos < n && isBlank(line[pos]))
                ++pos;
        }
    }

    int item = pos;
    while (item < n && isBlank(line[item]))
        ++item;
    if (const int marker = listMarkerLength(line, item)) {
        out.spans.append({item, marker, Kind::ListMarker});
        pos = std::min(item + marker + 1, n);
        const QStringView box = line.mid(pos, 3);
        const bool open = box == QLatin1String("[ ]");
        const bool ticked = box == QLatin1String("[x]") || box == QLatin1String("[X]");
        if ((open || ticked) && (pos + 3 == n || isBlank(line[pos + 3]))) {
            out.spans.append({pos, 3, Kind::TaskBox});
            pos = std::min(pos + 4, n);
            if (ticked && pos < n)
                out.spans.append({pos, n - pos, Kind::DoneTask});
        }
    }
    inlines.scan(pos, n);
    return out;
}
