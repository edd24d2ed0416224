/*
 * Parses YAML text into a YamlNode tree with a hand-written recursive-descent reader that walks a
 * list of lines with a line and column cursor. parse builds a Parser, which splits the text into
 * lines. document() then skips directives and blank lines, handles an optional "---" start marker,
 * reads one root node, and requires that only a "..." end marker and blank lines remain. Block
 * nodes branch into block mappings, block scalars or inline values, and flow brackets and quoted
 * scalars have their own readers. All readers share the cursor and a nesting counter, and each
 * error throws ExchangeFormatError with the label and a 1-based input line.
 */
#include "exchange/SimpleYaml.h"

#include "exchange/ExchangeError.h"

#include <QStringList>

namespace {

// Limit on nested blockNode and flowNode calls, checked by Depth, so deeply nested input is
// rejected with an error before the recursion grows further.
constexpr int kMaxDepth = 64;

bool isSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool isDocumentMarker(const QString &line)
{
    return line == QLatin1String("---") || line.startsWith(QLatin1String("--- ")) || line == QLatin1String("...") ||
           line.startsWith(QLatin1String("... "));
}

// A line without content: only white space, or a comment.
bool isBlank(const QString &line)
{
    // Leading spaces and tabs are passed over, and the first other character decides: '#' makes
    // the line a comment, anything else makes it content. An empty line falls through to true.
    for (const QChar c : line) {
        if (!isSpace(c))
            return c == QLatin1Char('#');
    }
    return true;
}

// The plain scalars that stand for nothing.
bool isNullWord(const QString &text)
{
    // Only plain scalars reach this check through plainNode; quoted() builds its own node, so a
    // quoted "null" stays Kind::Scalar.
    return text.isEmpty() || text == QLatin1String("~") || text == QLatin1String("null") ||
           text == QLatin1String("Null") || text == QLatin1String("NULL");
}

// `text` up to a comment (" #").
QString beforeComment(const QString &text)
{
    // A '#' starts a comment only at the very start or after a space or tab, so "a#b" stays whole
    // while "a #b" becomes "a " (callers trim).
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('#') && (i == 0 || isSpace(text.at(i - 1))))
            return text.left(i);
    }
    return text;
}

// The empty text, as for "key:" with nothing after it, also becomes Kind::Null and keeps its empty
// text.
YamlNode plainNode(const QString &text, int line)
{
    YamlNode node;
    node.kind = isNullWord(text) ? YamlNode::Kind::Null : YamlNode::Kind::Scalar;
    node.text = text;
    node.line = line;
    return node;
}

// Holds the whole input as lines plus a cursor; every reader starts at the cursor and leaves it
// just past what it consumed, block readers usually at column 0 of a later line.
class Parser
{
public:
    Parser(const QString &text, const QString &label) : m_label(label)
    {
        // Splitting on '\n' and chopping one trailing '\r' per line accepts both LF and CRLF
        // input.
        m_lines = text.split(QLatin1Char('\n'));
        for (QString &l : m_lines) {
            if (l.endsWith(QLatin1Char('\r')))
                l.chop(1);
        }
        // A byte-order mark at the very start is dropped so it is not read as part of the first
        // line's content.
        if (!m_lines.isEmpty() && m_lines.first().startsWith(QChar(0xFEFF)))
            m_lines.first().remove(0, 1);
    }

    YamlNode document()
    {
        // Lines starting with '%' are directives; they are skipped only before the first content
        // line.
        while (!atEnd() && (isBlank(cur()) || cur().startsWith(QLatin1Char('%'))))
            nextLine();
        YamlNode root;
        root.line = m_line + 1;
        if (!atEnd() && cur().startsWith(QLatin1String("---"))) {
            if (cur() == QLatin1String("---")) {
                nextLine();
            } else if (cur().startsWith(QLatin1String("--- "))) {
                // With "--- value" the root is read from column 4 as the value after an indicator,
                // with parent indent -1 so lines at column 0 or deeper can still belong to it.
                m_col = 4;
                root = valueAfterIndicator(-1);
            }
        }
        skipBlankLines();
        // The root is still Null when there was no "---" or nothing followed it; then the first
        // content line starts a block node with parent indent -1.
        if (root.kind == YamlNode::Kind::Null && !atEnd() && !isDocumentMarker(cur()))
            root = blockNode(-1);
        skipBlankLines();
        if (!atEnd() && cur().startsWith(QLatin1String("..."))) {
            nextLine();
            skipBlankLines();
        }
        // Anything left over is either a second document (a line starting with "---") or content
        // the root did not take, usually a line at an indentation no open node accepts.
        if (!atEnd())
            fail(cur().startsWith(QLatin1String("---")) ? QStringLiteral("只能读一个文档")
                                                        : QStringLiteral("这里的缩进不对"));
        return root;
    }

private:
    QStringList m_lines;
    QString m_label;
    int m_line = 0;
    qsizetype m_col = 0;
    int m_depth = 0;

    // Reports the given 1-based line when one is passed, otherwise the cursor's line; it always
    // throws, so callers never receive a half-built node.
    [[noreturn]] void fail(const QString &what, int line = 0) const
    {
        throw ExchangeFormatError(
            QStringLiteral("%1 第 %2 行：%3").arg(m_label).arg(line > 0 ? line : m_line + 1).arg(what));
    }

    bool atEnd() const { return m_line >= m_lines.size(); }
    // Callers must check atEnd() first, since this indexes the line list at the cursor.
    const QString &cur() const { return m_lines.at(m_line); }
    // The character at the cursor; a line break at the end of a line.
    QChar peek(qsizetype ahead = 0) const
    {
        // Returning '\n' past the end lets indicator tests treat the line end like white space
        // without a separate length check.
        const qsizetype at = m_col + ahead;
        return at < cur().size() ? cur().at(at) : QLatin1Char('\n');
    }
    void nextLine()
    {
        ++m_line;
        m_col = 0;
    }
    void skipBlankLines()
    {
        while (!atEnd() && isBlank(cur()))
            nextLine();
    }
    void skipSpaces()
    {
        while (m_col < cur().size() && isSpace(cur().at(m_col)))
            ++m_col;
    }
    // True when nothing but white space or a comment follows the cursor on its line.
    bool restIsEmpty()
    {
        skipSpaces();
        // The cursor is left after the skipped spaces, which callers rely on for their next peek.
        return m_col >= cur().size() || cur().at(m_col) == QLatin1Char('#');
    }
    void endOfLine()
    {
        // Used after a quoted or flow value so text after its closing quote or bracket fails, e.g.
        // "a: 'x' y".
        if (!restIsEmpty())
            fail(QStringLiteral("这一行后面还有多余的内容"));
        nextLine();
    }
    int indentOf(int line) const
    {
        const QString &l = m_lines.at(line);
        int n = 0;
        // Only spaces count as indentation; a tab where the first non-space character would be is
        // an error at that line, so the count stays a count of columns.
        while (n < l.size() && l.at(n) == QLatin1Char(' '))
            ++n;
        if (n < l.size() && l.at(n) == QLatin1Char('\t'))
            fail(QStringLiteral("缩进里有制表符"), line + 1);
        return n;
    }

    // Constructing it takes one nesting level and fails past kMaxDepth; the destructor gives the
    // level back when the reader returns or unwinds.
    struct Depth
    {
        explicit Depth(Parser &p) : parser(p)
        {
            if (++parser.m_depth > kMaxDepth)
                parser.fail(QStringLiteral("嵌套太深"));
        }
        ~Depth() { --parser.m_depth; }
        Parser &parser;
    };

    // Where the value of a "key:" on `line` starts (just after the colon), or -1 when the line from
    // `col` on is no such key.
    qsizetype keyEnd(int line, qsizetype col) const
    {
        const QString &l = m_lines.at(line);
        if (col >= l.size())
            return -1;
        const QChar q = l.at(col);
        qsizetype i = col;
        // For a quoted key the closing quote is found first, honouring backslash escapes in double
        // quotes and a doubled '' in single quotes, so a colon inside the quotes never counts;
        // then only spaces may come before the ':'.
        if (q == QLatin1Char('"') || q == QLatin1Char('\'')) {
            for (i = col + 1; i < l.size(); ++i) {
                if (q == QLatin1Char('"') && l.at(i) == QLatin1Char('\\')) {
                    ++i;
                } else if (l.at(i) == q) {
                    if (q == QLatin1Char('\'') && i + 1 < l.size() && l.at(i + 1) == q)
                        ++i;
                    else
                        break;
                }
            }
            if (i >= l.size())
                return -1;
            for (++i; i < l.size() && isSpace(l.at(i));)
                ++i;
            // Example: for "'a:b' : c" the quote closes at index 4, a space is skipped to the
            // colon at 6, and 7 is returned.
            return i < l.size() && l.at(i) == QLatin1Char(':') && (i + 1 == l.size() || isSpace(l.at(i + 1))) ? i + 1
                                                                                                              : -1;
        }
        // A line starting with a flow bracket or '#' is never a block key, so "{a: b}" is read as
        // one flow value.
        if (q == QLatin1Char('{') || q == QLatin1Char('[') || q == QLatin1Char('#'))
            return -1;
        for (; i < l.size(); ++i) {
            if (l.at(i) == QLatin1Char('#') && i > col && isSpace(l.at(i - 1)))
                return -1;
            if (l.at(i) == QLatin1Char(':') && (i + 1 == l.size() || isSpace(l.at(i + 1))))
                return i + 1;
        }
        return -1;
    }

    bool atIndicator(QChar indicator) const
    {
        // An indicator counts only when a space, tab or line end follows it, so "-1" or "?x" stay
        // plain text.
        return peek() == indicator && (peek(1) == QLatin1Char('\n') || isSpace(peek(1)));
    }

    // A node that starts on a line of its own.
    YamlNode blockNode(int parentIndent)
    {
        const Depth depth(*this);
        // The node's own indentation becomes the column its mapping keys must keep; parentIndent
        // is passed only to an inline value, whose continuation lines must be deeper than the
        // parent.
        const int n = indentOf(m_line);
        m_col = n;
        if (atIndicator(QLatin1Char('-')))
            fail(QStringLiteral("不支持块列表（“- ”开头的行）"));
        // A line that starts with "? " or parses as "key:" opens a block mapping at this
        // indentation; anything else is a scalar or flow value.
        if (atIndicator(QLatin1Char('?')) || keyEnd(m_line, n) >= 0)
            return blockMap(n);
        return inlineValue(parentIndent);
    }

    YamlNode blockMap(int n)
    {
        YamlNode map;
        map.kind = YamlNode::Kind::Map;
        map.line = m_line + 1;
        for (bool first = true;; first = false) {
            if (!first) {
                skipBlankLines();
                if (atEnd() || isDocumentMarker(cur()))
                    break;
                // A shallower line belongs to an outer mapping and ends this one; a deeper line
                // cannot continue anything, because each entry's value has already consumed its
                // own deeper lines.
                const int k = indentOf(m_line);
                if (k < n)
                    break;
                if (k > n)
                    fail(QStringLiteral("这里的缩进不对"));
                m_col = n;
            }
            YamlEntry entry;
            entry.line = m_line + 1;
            // Explicit key: the key is any value after "? ", followed by an optional ": value"
            // line at the same indentation; without one the value stays Null.
            if (atIndicator(QLatin1Char('?'))) {
                ++m_col;
                entry.key = keyText(valueAfterIndicator(n));
                skipBlankLines();
                if (!atEnd() && indentOf(m_line) == n) {
                    m_col = n;
                    if (atIndicator(QLatin1Char(':'))) {
                        ++m_col;
                        entry.value = valueAfterIndicator(n);
                    }
                }
                // The Null value of a key without ':' takes the entry's line so it still carries a
                // 1-based line.
                if (entry.value.line == 0)
                    entry.value.line = entry.line;
            } else {
                const qsizetype end = keyEnd(m_line, m_col);
                if (end < 0)
                    fail(QStringLiteral("应是“键: 值”"));
                // A quoted key is unescaped by quoted(); a plain key is the trimmed text before
                // the colon, e.g. "  name  : x" with the cursor at 2 takes mid(2, 6) and gives
                // "name".
                const QChar q = peek();
                if (q == QLatin1Char('"') || q == QLatin1Char('\''))
                    entry.key = quoted().text;
                else
                    entry.key = cur().mid(m_col, end - 1 - m_col).trimmed();
                m_col = end;
                entry.value = valueAfterIndicator(n);
            }
            map.entries.push_back(std::move(entry));
        }
        return map;
    }

    QString keyText(const YamlNode &key) const
    {
        // Keys are kept only as text; a map or list key fails at its own line, while a Null key
        // keeps its text, such as "~" or the empty text of a bare "?".
        if (key.kind == YamlNode::Kind::Map || key.kind == YamlNode::Kind::List)
            fail(QStringLiteral("键只能是文字"), key.line);
        return key.text;
    }

    // The value after "key:", "?" or ":" of a block mapping whose keys stand at column `n`.
    YamlNode valueAfterIndicator(int n)
    {
        skipSpaces();
        const int line = m_line + 1;
        // A tag such as "!!str" is skipped as one word and has no effect on how the value is read.
        if (peek() == QLatin1Char('!')) {
            while (m_col < cur().size() && !isSpace(cur().at(m_col)))
                ++m_col;
            skipSpaces();
        }
        if (peek() == QLatin1Char('&') || peek() == QLatin1Char('*'))
            fail(QStringLiteral("不支持锚点和别名"));
        // Nothing after the indicator: the value is the next content line if it is deeper than the
        // keys at n, otherwise Null at the indicator's line. Example: under "a:" at column 0, "
        // b: 1" becomes a nested map, while "c: 2" at column 0 leaves a's value Null.
        if (restIsEmpty()) {
            nextLine();
            skipBlankLines();
            if (!atEnd() && !isDocumentMarker(cur()) && indentOf(m_line) > n)
                return blockNode(n);
            return plainNode(QString(), line);
        }
        if (peek() == QLatin1Char('|') || peek() == QLatin1Char('>'))
            return blockScalar(n);
        return inlineValue(n);
    }

    // A scalar or flow node that starts at the cursor, in a block whose indentation is `n`.
    YamlNode inlineValue(int n)
    {
        // Quoted and flow values must end on their line (endOfLine), while a plain scalar reads
        // its own continuation lines and returns with the cursor already on a later line.
        const QChar c = peek();
        YamlNode node;
        if (c == QLatin1Char('"') || c == QLatin1Char('\''))
            node = quoted();
        else if (c == QLatin1Char('{') || c == QLatin1Char('['))
            node = flowNode();
        else
            return plainBlock(n);
        endOfLine();
        return node;
    }

    // A plain scalar of a block; it goes on over the lines indented deeper than `n`.
    YamlNode plainBlock(int n)
    {
        const int line = m_line + 1;
        // The first piece is the rest of the current line without its comment; each following line
        // deeper than n is appended, joined by a space, or by one '\n' per empty line between
        // them. Example: with n = 0, "a: one", "  two", "", "  three" gives "one two\nthree".
        QString text = beforeComment(cur().mid(m_col)).trimmed();
        nextLine();
        int blanks = 0;
        while (!atEnd()) {
            const QString &l = cur();
            if (l.trimmed().isEmpty()) {
                ++blanks;
                nextLine();
                continue;
            }
            const int k = indentOf(m_line);
            // A line at or above n, a comment line or a document marker ends the scalar; the empty
            // lines already passed stay consumed.
            if (k <= n || l.at(k) == QLatin1Char('#') || isDocumentMarker(l))
                break;
            text += blanks ? QString(blanks, QLatin1Char('\n')) : QStringLiteral(" ");
            text += beforeComment(l.mid(k)).trimmed();
            blanks = 0;
            nextLine();
        }
        return plainNode(text, line);
    }

    // A single- or double-quoted scalar, over as many lines as it takes: a line break folds into a
    // space, each empty line into a line break, and white space around the break goes.
    YamlNode quoted()
    {
        YamlNode node;
        node.kind = YamlNode::Kind::Scalar;
        node.line = m_line + 1;
        const QChar q = peek();
        const bool doubled = q == QLatin1Char('"');
        ++m_col;
        QString out;
        qsizetype kept = 0; // white space before this in `out` stays when a line break follows
        for (;;) {
            if (atEnd())
                fail(QStringLiteral("引号没有结束"), node.line);
            // Example: "\"a  " then "  b\"" folds to "a b"; with one empty line between them it
            // becomes "a\nb".
            if (m_col >= cur().size()) {
                // Unescaped white space before the break goes.
                qsizetype end = out.size();
                while (end > kept && isSpace(out.at(end - 1)))
                    --end;
                out.truncate(end);
                nextLine();
                int blanks = 0;
                while (!atEnd() && cur().trimmed().isEmpty()) {
                    ++blanks;
                    nextLine();
                }
                if (atEnd())
                    fail(QStringLiteral("引号没有结束"), node.line);
                skipSpaces();
                out += blanks ? QString(blanks, QLatin1Char('\n')) : QStringLiteral(" ");
                kept = out.size();
                continue;
            }
            const QChar c = cur().at(m_col);
            if (c == q) {
                ++m_col;
                // In double quotes the quote always closes the string, because the plain run stops
                // at '"' and a literal one comes only through an escape; in single quotes a
                // doubled '' is one quote and the scan goes on.
                if (doubled || peek() != q)
                    break;
                out += q; // '' inside single quotes
                ++m_col;
            } else if (doubled && c == QLatin1Char('\\')) {
                ++m_col;
                if (m_col >= cur().size()) {
                    // An escaped line break: the lines join without a space.
                    nextLine();
                    // Spaces already in `out` before the backslash are kept here, and each empty
                    // line in between still adds a '\n'.
                    while (!atEnd() && cur().trimmed().isEmpty()) {
                        out += QLatin1Char('\n');
                        nextLine();
                    }
                    if (atEnd())
                        fail(QStringLiteral("引号没有结束"), node.line);
                    skipSpaces();
                } else {
                    appendEscaped(out);
                }
                // `kept` moves past every escape, so an escaped space or tab just before a line
                // break survives the trim of trailing white space.
                kept = out.size();
            } else {
                // A run of plain characters, white space included, goes in at once.
                const QString &text = cur();
                qsizetype end = m_col + 1;
                while (end < text.size()) {
                    const QChar d = text.at(end);
                    if (d == q || (doubled && d == QLatin1Char('\\')))
                        break;
                    ++end;
                }
                out += QStringView(text).sliced(m_col, end - m_col);
                m_col = end;
            }
        }
        node.text = out;
        return node;
    }

    // The character of the escape after a backslash; the cursor moves past it.
    char32_t escaped()
    {
        // Needs the backslash consumed and a character following on this line, which quoted()
        // checks. Returns a code point; a backslash followed by a literal tab also stands for a
        // tab.
        const QChar e = cur().at(m_col++);
        switch (e.unicode()) {
        case u'0':
            return 0;
        case u'a':
            return U'\a';
        case u'b':
            return U'\b';
        case u't':
        case u'\t':
            return U'\t';
        case u'n':
            return U'\n';
        case u'v':
            return U'\v';
        case u'f':
            return U'\f';
        case u'r':
            return U'\r';
        case u'e':
            return 0x1B;
        case u' ':
        case u'"':
        case u'/':
        case u'\\':
            return e.unicode();
        case u'N':
            return 0x85;
        case u'_':
            return 0xA0;
        case u'L':
            return 0x2028;
        case u'P':
            return 0x2029;
        case u'x':
        case u'u':
        case u'U': {
            const int digits = e == QLatin1Char('x') ? 2 : e == QLatin1Char('u') ? 4 : 8;
            bool ok = false;
            const QString hex = cur().mid(m_col, digits);
            const uint code = hex.toUInt(&ok, 16);
            if (!ok || hex.size() != digits || code > QChar::LastValidCodePoint)
                fail(QStringLiteral("无法识别的转义 \\%1%2").arg(e).arg(hex));
            m_col += digits;
            // Code points from U+D800 to U+DFFF become U+FFFD instead of being stored as half of a
            // UTF-16 pair.
            if (code >= 0xD800 && code < 0xE000)
                return QChar::ReplacementCharacter;
            return code;
        }
        default:
            // fail never returns, so the switch needs no return after it.
            fail(QStringLiteral("无法识别的转义 \\%1").arg(e));
        }
    }

    void appendEscaped(QString &out)
    {
        const char32_t point = escaped();
        // Code points above U+FFFF go in as a UTF-16 surrogate pair; e.g. \U0001F600 appends
        // 0xD83D then 0xDE00.
        if (QChar::requiresSurrogates(point)) {
            out += QChar(QChar::highSurrogate(point));
            out += QChar(QChar::lowSurrogate(point));
        } else {
            out += QChar(char16_t(point));
        }
    }

    // White space, line breaks and comments between the parts of a flow node.
    void skipFlowSpace()
    {
        // Line ends are passed like spaces, and a '#' at column 0 or after white space drops the
        // rest of the line; it stops at the first other character or at the end of input, which
        // callers must check.
        while (!atEnd()) {
            const QString &l = cur();
            if (m_col >= l.size()) {
                nextLine();
            } else if (isSpace(l.at(m_col))) {
                ++m_col;
            } else if (l.at(m_col) == QLatin1Char('#') && (m_col == 0 || isSpace(l.at(m_col - 1)))) {
                m_col = l.size();
            } else {
                return;
            }
        }
    }

    YamlNode flowNode()
    {
        // Each flow node takes one nesting level, so brackets nested in brackets hit kMaxDepth
        // just as block nesting does.
        const Depth depth(*this);
        skipFlowSpace();
        if (atEnd())
            fail(QStringLiteral("括号没有结束"));
        const QChar c = peek();
        if (c == QLatin1Char('{') || c == QLatin1Char('['))
            return flowCollection(c == QLatin1Char('{'));
        if (c == QLatin1Char('"') || c == QLatin1Char('\''))
            return quoted();
        // A tag is skipped as one word and the node after it is read from there, possibly on a
        // later line.
        if (c == QLatin1Char('!')) {
            while (m_col < cur().size() && !isSpace(cur().at(m_col)))
                ++m_col;
            return flowNode();
        }
        if (c == QLatin1Char('&') || c == QLatin1Char('*'))
            fail(QStringLiteral("不支持锚点和别名"));
        return plainFlow();
    }

    static bool endsPlainFlow(QChar c) { return QStringLiteral(",[]{}").contains(c); }
    bool atFlowColon() const
    {
        // A ':' separates only when followed by white space, a line end or a flow indicator, so
        // "{a:1}" has the key "a:1" with a Null value, while in "{a:}" the key ends at the colon.
        return peek() == QLatin1Char(':') &&
               (peek(1) == QLatin1Char('\n') || isSpace(peek(1)) || endsPlainFlow(peek(1)));
    }

    // A plain scalar inside a flow node: up to ",", a bracket, ": " or a comment, over lines.
    YamlNode plainFlow()
    {
        const int line = m_line + 1;
        QString text;
        for (;;) {
            const QString &l = cur();
            // The line is scanned to the first stop character and the trimmed text is appended; a
            // stop found on this line ends the scalar with the cursor on it.
            const qsizetype start = m_col;
            while (m_col < l.size() && !endsPlainFlow(l.at(m_col)) && !atFlowColon() &&
                   !(l.at(m_col) == QLatin1Char('#') && m_col > 0 && isSpace(l.at(m_col - 1))))
                ++m_col;
            text += l.mid(start, m_col - start).trimmed();
            if (m_col < l.size())
                break;
            // The line ends inside the scalar: it goes on unless the next content ends it.
            int next = m_line + 1;
            int blanks = 0;
            while (next < m_lines.size() && m_lines.at(next).trimmed().isEmpty()) {
                ++blanks;
                ++next;
            }
            // The end of input, or a next content line starting with a flow indicator, a comment
            // or ':', ends the scalar and leaves the cursor at the end of the current line for the
            // caller's skipFlowSpace.
            if (next >= m_lines.size())
                break;
            const QString rest = m_lines.at(next).trimmed();
            if (endsPlainFlow(rest.at(0)) || rest.startsWith(QLatin1Char('#')) ||
                (rest.startsWith(QLatin1Char(':')) && (rest.size() == 1 || isSpace(rest.at(1)))))
                break;
            m_line = next;
            m_col = 0;
            skipSpaces();
            // Lines join with one space, or one '\n' per empty line between them. Example: "[a"
            // then "  b]" reads the single item "a b".
            text += blanks ? QString(blanks, QLatin1Char('\n')) : QStringLiteral(" ");
        }
        return plainNode(text, line);
    }

    YamlNode flowCollection(bool isMap)
    {
        YamlNode node;
        node.kind = isMap ? YamlNode::Kind::Map : YamlNode::Kind::List;
        node.line = m_line + 1;
        const QChar close = isMap ? QLatin1Char('}') : QLatin1Char(']');
        // After the opening bracket each turn reads one item or entry, then requires ',' or the
        // closing bracket, so "[a, b,]" is accepted and "[a b]" reads "a b" as one item.
        ++m_col;
        for (;;) {
            skipFlowSpace();
            if (atEnd())
                fail(isMap ? QStringLiteral("花括号没有结束") : QStringLiteral("方括号没有结束"), node.line);
            if (peek() == close) {
                ++m_col;
                return node;
            }
            if (isMap) {
                YamlEntry entry;
                entry.line = m_line + 1;
                if (atIndicator(QLatin1Char('?')))
                    ++m_col;
                entry.key = keyText(flowNode());
                skipFlowSpace();
                // The value's line defaults to where the key ended, so a key without ':' gets a
                // Null value that still has a line.
                entry.value.line = m_line + 1;
                if (!atEnd() && peek() == QLatin1Char(':')) {
                    ++m_col;
                    skipFlowSpace();
                    // A ':' followed directly by ',' or the closing bracket leaves the value Null,
                    // e.g. the first entry of "{a: , b: 1}".
                    if (!atEnd() && peek() != QLatin1Char(',') && peek() != close)
                        entry.value = flowNode();
                }
                node.entries.push_back(std::move(entry));
            } else {
                node.items.push_back(flowNode());
            }
            skipFlowSpace();
            if (atEnd())
                continue; // reported at the top of the loop
            if (peek() == QLatin1Char(','))
                ++m_col;
            else if (peek() != close)
                fail(QStringLiteral("这里应是“,”或“%1”").arg(close));
        }
    }

    // A literal ("|") or folded (">") block scalar whose parent stands at column `n`.
    YamlNode blockScalar(int n)
    {
        YamlNode node;
        node.kind = YamlNode::Kind::Scalar;
        node.line = m_line + 1;
        const bool folded = peek() == QLatin1Char('>');
        ++m_col;
        int chomp = 0; // -1 strip, 0 clip, 1 keep
        int explicitIndent = 0;
        // Up to two header indicators in any order, a chomping sign and a digit 1 to 9; a repeated
        // kind overwrites the earlier one, and only white space or a comment may follow.
        for (int i = 0; i < 2; ++i) {
            const QChar c = peek();
            if (c == QLatin1Char('-') || c == QLatin1Char('+')) {
                chomp = c == QLatin1Char('-') ? -1 : 1;
                ++m_col;
            } else if (c >= QLatin1Char('1') && c <= QLatin1Char('9')) {
                explicitIndent = c.digitValue();
                ++m_col;
            }
        }
        if (!restIsEmpty())
            fail(QStringLiteral("块文字的开头不对"));
        nextLine();

        int indent = -1;
        if (explicitIndent) {
            // An explicit indentation counts from the parent's column, with -1 at document level
            // taken as 0. Example: "key: |2" with the key at column 0 puts the content at column
            // 2.
            indent = qMax(n, 0) + explicitIndent;
        } else {
            // Otherwise the first non-blank line sets the content column; if it is not deeper than
            // n, indent stays -1 and the loop below stops at that line with an empty scalar.
            for (int i = m_line; i < m_lines.size(); ++i) {
                if (!m_lines.at(i).trimmed().isEmpty()) {
                    const int k = indentOf(i);
                    indent = k > n ? k : -1;
                    break;
                }
            }
        }
        QStringList lines;
        while (!atEnd()) {
            const QString &l = cur();
            // Blank lines keep whatever lies beyond the content column and never end the scalar;
            // the first non-blank line indented less than the content column does.
            if (l.trimmed().isEmpty()) {
                lines << (indent >= 0 && l.size() > indent ? l.mid(indent) : QString());
            } else {
                int k = 0;
                while (k < l.size() && l.at(k) == QLatin1Char(' '))
                    ++k;
                if (indent < 0 || k < indent)
                    break;
                lines << l.mid(indent);
            }
            nextLine();
        }
        int trailing = 0;
        // Trailing blank lines are removed and counted; chomping decides below whether they come
        // back.
        while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) {
            lines.removeLast();
            ++trailing;
        }
        QString text;
        if (!folded) {
            text = lines.join(QLatin1Char('\n'));
        } else {
            // Adjacent unindented lines join with a space, or one '\n' per empty line between
            // them; around a line starting with white space the break stays, plus one '\n' per
            // empty line. Example: "a", "b", "", "c", " d", "e" gives "a b\nc\n d\ne".
            bool started = false;
            bool previousPlain = false;
            int blanks = 0;
            for (const QString &l : std::as_const(lines)) {
                if (l.isEmpty()) {
                    ++blanks;
                    continue;
                }
                const bool plain = !isSpace(l.at(0));
                if (!started)
                    text += QString(blanks, QLatin1Char('\n'));
                else if (previousPlain && plain)
                    text += blanks ? QString(blanks, QLatin1Char('\n')) : QStringLiteral(" ");
                else
                    text += QString(blanks + 1, QLatin1Char('\n'));
                text += l;
                started = true;
                previousPlain = plain;
                blanks = 0;
            }
        }
        // Clip and keep end non-empty content with one line break, and keep also restores the
        // counted blank lines. Example: "x" plus two empty lines gives "x" for "|-", "x\n" for "|"
        // and "x\n\n\n" for "|+".
        if (chomp >= 0 && !lines.isEmpty())
            text += QLatin1Char('\n');
        if (chomp > 0)
            text += QString(trailing, QLatin1Char('\n'));
        node.text = text;
        return node;
    }
};

} // namespace

YamlNode SimpleYaml::parse(const QString &text, const QString &label)
{
    // Each call builds a new Parser, so no cursor or depth state carries over between calls.
    return Parser(text, label).document();
}
