/*
 * Finds TeX formulas in Markdown and swaps each one for a picture reference. place returns text
 * with no dollar sign unchanged. Otherwise a Scanner sorts lines into code and non-code, and blank
 * and non-blank, and copies those flags onto every character index. run then walks the text,
 * skipping code, escapes and code spans, and asks inlineEnd or displayEnd where each dollar
 * closes. The text is rebuilt from the untouched gaps plus "![](prefix+index)", so formula k in
 * the list matches reference k. find only needs the list, so its prefix never shows.
 */
#include "math/MathMarkdown.h"

#include <QStringList>

namespace MathMarkdown {
namespace {

// Measures leading whitespace, where a tab moves to the next multiple of four. For example, " \t"
// is 1 + 3 = 4 and "\t  x" is 4 + 2 = 6.
int indentOf(const QString &line)
{
    int width = 0;
    for (const QChar c : line) {
        if (c == QLatin1Char(' '))
            ++width;
        else if (c == QLatin1Char('\t'))
            width += 4 - width % 4;
        else
            break;
    }
    return width;
}

bool isBlank(const QString &line)
{
    return QStringView(line).trimmed().isEmpty();
}

// "```" or "~~~" (three or more) indented by at most three spaces; `fence` gets the run.
bool fenceOf(const QString &line, QString *fence)
{
    if (indentOf(line) > 3)
        return false;
    const QString t = line.trimmed();
    if (t.size() < 3 || (t[0] != QLatin1Char('`') && t[0] != QLatin1Char('~')))
        return false;
    int n = 0;
    // The run length sets the fence, so "~~~~python" opens with fence "~~~~" and only a run of at
    // least four tildes can close it.
    while (n < t.size() && t[n] == t[0])
        ++n;
    if (n < 3)
        return false;
    *fence = t.left(n);
    return true;
}

bool startsListItem(const QString &line)
{
    const QString t = line.trimmed();
    // The line is trimmed first, so a lone "-" or "3." is not an item, because nothing follows it.
    // "12) x" counts as an item.
    if (t.size() >= 2 && (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('*') || t[0] == QLatin1Char('+')) &&
        t[1].isSpace())
        return true;
    int digits = 0;
    while (digits < t.size() && t[digits].isDigit())
        ++digits;
    return digits > 0 && digits + 1 < t.size() && (t[digits] == QLatin1Char('.') || t[digits] == QLatin1Char(')')) &&
           t[digits + 1].isSpace();
}

// For each line: true where it is code (a fenced block with its fences, or an indented block).
QList<bool> codeLines(const QStringList &lines)
{
    // open holds the opening fence. While it is non-empty, every line is code, and an unclosed
    // fence runs to the end of the text.
    QList<bool> code(lines.size(), false);
    QString open;
    bool inList = false;
    bool indentedCode = false;
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        QString fence;
        if (!open.isEmpty()) {
            code[i] = true;
            // A closing fence uses the same character, is at least as long, and stands alone on
            // its line. "```" closes "```", but "```js" does not, and "````" does.
            if (fenceOf(line, &fence) && fence[0] == open[0] && fence.size() >= open.size() && line.trimmed() == fence)
                open.clear();
            continue;
        }
        if (fenceOf(line, &fence)) {
            code[i] = true;
            open = fence;
            indentedCode = false;
            continue;
        }
        // Blank lines are never marked and do not reset indentedCode, so one indented block
        // carries on across blank lines inside it.
        if (isBlank(line))
            continue;
        const bool previousBlank = i == 0 || isBlank(lines[i - 1]);
        // An indented line starts code only after a blank line or at the start, and not inside a
        // list, where indented lines continue the item.
        if (indentOf(line) >= 4 && (indentedCode || (previousBlank && !inList))) {
            code[i] = true;
            indentedCode = true;
            continue;
        }
        indentedCode = false;
        // Lines indented by four or more that are not code leave inList unchanged.
        if (indentOf(line) < 4)
            inList = startsListItem(line);
    }
    return code;
}

class Scanner
{
public:
    // m_text and m_prefix are references, so the strings must outlive the scanner; place uses it
    // only as a temporary.
    Scanner(const QString &markdown, const QString &urlPrefix) : m_text(markdown), m_prefix(urlPrefix)
    {
        const QStringList lines = markdown.split(QLatin1Char('\n'));
        const QList<bool> code = codeLines(lines);
        m_codeChar.reserve(markdown.size() + 1);
        m_blankChar.reserve(markdown.size() + 1);
        for (int i = 0; i < lines.size(); ++i) {
            const bool blank = isBlank(lines[i]);
            // Each line adds size + 1 flags, the extra one standing for its newline, and the cap
            // drops the last line's phantom newline. For "ab\ncd" (size 5), "ab" adds 3 flags and
            // "cd" adds 2, so every index of m_text has exactly one flag.
            for (qsizetype k = 0; k <= lines[i].size() && m_codeChar.size() < markdown.size(); ++k) {
                m_codeChar.append(code[i]);
                m_blankChar.append(blank);
            }
        }
    }

    Placed run()
    {
        Placed placed;
        QString &out = placed.markdown;
        out.reserve(m_text.size());
        // copied is where the last copied gap ended, meaning the end of the last formula placed.
        qsizetype copied = 0;
        qsizetype i = 0;
        const qsizetype n = m_text.size();
        while (i < n) {
            const QChar c = m_text[i];
            if (m_codeChar[i]) {
                ++i;
                continue;
            }
            // A backslash skips the character after it, so "\$" never opens a formula. A backslash
            // at the very end falls through to the plain-character step.
            if (c == QLatin1Char('\\') && i + 1 < n) {
                i += 2;
                continue;
            }
            if (c == QLatin1Char('`')) {
                i = afterCodeSpan(i);
                continue;
            }
            if (c != QLatin1Char('$')) {
                ++i;
                continue;
            }
            const bool display = i + 1 < n && m_text[i + 1] == QLatin1Char('$');
            const qsizetype end = display ? displayEnd(i) : inlineEnd(i);
            if (end < 0) {
                // A failed "$$" skips both dollars, so the second one is not tried again as an
                // inline opener.
                i += display ? 2 : 1;
                continue;
            }
            const qsizetype marks = display ? 2 : 1;
            Formula formula;
            formula.display = display;
            formula.source = m_text.mid(i, end - i);
            // For "$$ a+b $$" at 0, end is 9, source is all nine characters, and tex is mid(2, 5),
            // " a+b ", trimmed to "a+b".
            formula.tex = m_text.mid(i + marks, end - i - 2 * marks).trimmed();
            out += QStringView(m_text).mid(copied, i - copied);
            // The index is the list size before the append, so the first formula refers to prefix
            // + "0".
            out += QStringLiteral("![](%1%2)").arg(m_prefix).arg(placed.formulas.size());
            placed.formulas.append(formula);
            copied = end;
            i = end;
        }
        if (placed.formulas.isEmpty())
            out = m_text;
        else
            out += QStringView(m_text).mid(copied);
        return placed;
    }

private:
    // A run of backticks opens a code span closed by a run of the same length in the same paragraph.
    qsizetype afterCodeSpan(qsizetype i) const
    {
        const qsizetype n = m_text.size();
        qsizetype run = 0;
        // Whole runs are compared, so "``a`b``" closes on the final two backticks, and the single
        // one inside is skipped as a run of one.
        while (i + run < n && m_text[i + run] == QLatin1Char('`'))
            ++run;
        qsizetype j = i + run;
        // The span cannot cross a blank line or a code line, which is the paragraph's edge.
        while (j < n && !m_blankChar[j] && !m_codeChar[j]) {
            if (m_text[j] != QLatin1Char('`')) {
                ++j;
                continue;
            }
            qsizetype other = 0;
            while (j + other < n && m_text[j + other] == QLatin1Char('`'))
                ++other;
            if (other == run)
                return j + other;
            j += other;
        }
        return i + run; // no closing run: the backticks are plain text
    }

    // "$…$" on one line: no space just inside the dollars, no digit right after the closing one.
    qsizetype inlineEnd(qsizetype i) const
    {
        const qsizetype n = m_text.size();
        if (i + 1 >= n || m_text[i + 1].isSpace())
            return -1;
        // The search never leaves the current line.
        for (qsizetype j = i + 1; j < n && m_text[j] != QLatin1Char('\n'); ++j) {
            if (m_text[j] == QLatin1Char('\\')) {
                ++j;
                continue;
            }
            if (m_text[j] == QLatin1Char('`'))
                return -1; // a code span starts inside: it wins
            if (m_text[j] != QLatin1Char('$'))
                continue;
            // Only the first dollar may close: "$5 and $6" and "$a$1" hold no formula.
            const bool closes = !m_text[j - 1].isSpace() && !(j + 1 < n && m_text[j + 1].isDigit()) &&
                                !(j + 1 < n && m_text[j + 1] == QLatin1Char('$'));
            // In "$5 and $6", the dollar at index 7 follows a space, so nothing closes. In "$a$$",
            // the dollar after "a" is followed by another dollar, so it refuses too.
            return closes ? j + 1 : -1;
        }
        return -1;
    }

    // "$$…$$", possibly over several lines of one paragraph, with something between.
    qsizetype displayEnd(qsizetype i) const
    {
        const qsizetype n = m_text.size();
        // j + 1 < n keeps m_text[j + 1] inside the text for the pair test.
        for (qsizetype j = i + 2; j + 1 < n; ++j) {
            // The formula may span lines, but it stops at a blank line, code, or a backtick.
            if (m_codeChar[j] || m_blankChar[j] || m_text[j] == QLatin1Char('`'))
                return -1;
            if (m_text[j] == QLatin1Char('\\')) {
                ++j;
                continue;
            }
            if (m_text[j] == QLatin1Char('$') && m_text[j + 1] == QLatin1Char('$'))
                return QStringView(m_text).mid(i + 2, j - i - 2).trimmed().isEmpty() ? -1 : j + 2;
        }
        return -1;
    }

    const QString &m_text;
    const QString &m_prefix;
    QList<bool> m_codeChar;
    QList<bool> m_blankChar;
};

} // namespace

Placed place(const QString &markdown, const QString &urlPrefix)
{
    if (!markdown.contains(QLatin1Char('$')))
        return {markdown, {}};
    return Scanner(markdown, urlPrefix).run();
}

QList<Formula> find(const QString &markdown)
{
    return place(markdown, QStringLiteral("#")).formulas;
}

} // namespace MathMarkdown
