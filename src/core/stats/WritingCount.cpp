#include "stats/WritingCount.h"

#include <QList>

namespace {

bool isMark(QChar c)
{
    switch (c.unicode()) {
    case u'#':
    case u'*':
    case u'_':
    case u'~':
    case u'`':
    case u'>':
    case u'|':
        return true;
    default:
        return false;
    }
}

// What a backslash may escape: the marks, and the characters of links and list markers.
bool isEscapable(QChar c)
{
    return isMark(c) || QStringView(u"\\[]()!-+.").contains(c);
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isBlankOrEnd(QStringView line, qsizetype i)
{
    return i >= line.size() || line[i].isSpace();
}

// A rule, a table's border row or a heading's underline: nothing but marks, "-", "=", ":" and "+".
bool isRuleLine(QStringView line)
{
    for (QChar c : line) {
        if (!c.isSpace() && !isMark(c) && !QStringView(u"-=:+").contains(c))
            return false;
    }
    return true;
}

bool isFenceLine(QStringView line)
{
    const QStringView t = line.trimmed();
    return t.startsWith(u"```") || t.startsWith(u"~~~");
}

// Where the brackets and parentheses of one line close: close[i] is the index of the "]" or ")" that
// closes the opening one at i, or -1. Escaped characters take no part.
QList<qsizetype> closings(QStringView line)
{
    QList<qsizetype> close(line.size(), -1);
    QList<qsizetype> brackets;
    QList<qsizetype> parens;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == QLatin1Char('\\')) {
            ++i;
        } else if (c == QLatin1Char('[')) {
            brackets.append(i);
        } else if (c == QLatin1Char('(')) {
            parens.append(i);
        } else if (c == QLatin1Char(']') && !brackets.isEmpty()) {
            close[brackets.takeLast()] = i;
        } else if (c == QLatin1Char(')') && !parens.isEmpty()) {
            close[parens.takeLast()] = i;
        }
    }
    return close;
}

// The characters of [from, to) of a line that count, links reduced to their text.
int countSpan(QStringView line, qsizetype from, qsizetype to, const QList<qsizetype> &close)
{
    int n = 0;
    for (qsizetype i = from; i < to; ++i) {
        const QChar c = line[i];
        if (c == QLatin1Char('\\') && i + 1 < to && isEscapable(line[i + 1])) {
            ++n;
            ++i;
            continue;
        }
        const qsizetype open = c == QLatin1Char('!') && i + 1 < to && line[i + 1] == QLatin1Char('[') ? i + 1 : i;
        if (line[open] == QLatin1Char('[') && !close.isEmpty()) {
            const qsizetype textEnd = close[open];
            if (textEnd > open && textEnd + 1 < to && line[textEnd + 1] == QLatin1Char('(')) {
                const qsizetype addressEnd = close[textEnd + 1];
                if (addressEnd > textEnd && addressEnd < to) {
                    n += countSpan(line, open + 1, textEnd, close);
                    i = addressEnd;
                    continue;
                }
            }
        }
        if (c.isSpace() || isMark(c))
            continue;
        // The second half of a surrogate pair belongs to the character already counted.
        if (c.isLowSurrogate() && i > from && line[i - 1].isHighSurrogate())
            continue;
        ++n;
    }
    return n;
}

int countLine(QStringView line)
{
    if (isRuleLine(line) || isFenceLine(line))
        return 0;
    const qsizetype size = line.size();
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < size && line[i].isSpace())
            ++i;
    };
    skipBlanks();
    // Quote marks and list markers, in any nesting.
    for (;;) {
        if (i < size && line[i] == QLatin1Char('>')) {
            ++i;
            skipBlanks();
            continue;
        }
        if (i < size && QStringView(u"-+*").contains(line[i]) && isBlankOrEnd(line, i + 1)) {
            ++i;
            skipBlanks();
            continue;
        }
        qsizetype j = i;
        while (j < size && j - i < 9 && isAsciiDigit(line[j]))
            ++j;
        if (j > i && j < size && (line[j] == QLatin1Char('.') || line[j] == QLatin1Char(')')) &&
            isBlankOrEnd(line, j + 1)) {
            i = j + 1;
            skipBlanks();
            continue;
        }
        break;
    }
    if (size - i >= 3 && line[i] == QLatin1Char('[') && QStringView(u" xX").contains(line[i + 1]) &&
        line[i + 2] == QLatin1Char(']') && isBlankOrEnd(line, i + 3))
        i += 3;
    const bool links = line.indexOf(QLatin1Char('['), i) >= 0;
    return countSpan(line, i, size, links ? closings(line) : QList<qsizetype>());
}

} // namespace

int WritingCount::count(QStringView text)
{
    int n = 0;
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        n += countLine(text.mid(start, end - start));
        start = end + 1;
    }
    return n;
}
