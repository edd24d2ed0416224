#include "store/WritingCount.h"

#include <QChar>
#include <QList>

#include <array>
#include <string_view>

namespace {

// The rule reads a text unit by unit; every mark is ASCII, so it compares units alike in both
// encodings. What lies beyond ASCII, white space and where a character starts, each encoding answers.
struct Utf16Text
{
    QStringView s;

    qsizetype size() const { return s.size(); }
    char16_t at(qsizetype i) const { return s[i].unicode(); }
    // The second half of a surrogate pair belongs to the character already met.
    bool startsCharacter(qsizetype i) const
    {
        return !(QChar::isLowSurrogate(s[i].unicode()) && i > 0 && QChar::isHighSurrogate(s[i - 1].unicode()));
    }
    // No white space lies above U+3000 (the full-width space): most Chinese text never asks the tables.
    bool isSpace(qsizetype i) const { return s[i].unicode() <= 0x3000 && s[i].isSpace(); }
    qsizetype indexOf(char16_t c, qsizetype from) const { return s.indexOf(QChar(c), from); }
    // The characters that count in the run of units beyond ASCII from `i` (before `to`); `i` moves to
    // the run's end.
    int countRun(qsizetype &i, qsizetype to) const
    {
        int n = 0;
        for (; i < to && s[i].unicode() >= 0x80; ++i)
            n += startsCharacter(i) && !isSpace(i);
        return n;
    }
};

struct Utf8Text
{
    QByteArrayView s;

    qsizetype size() const { return s.size(); }
    char16_t at(qsizetype i) const { return static_cast<unsigned char>(s[i]); }
    bool startsCharacter(qsizetype i) const { return (at(i) & 0xC0) != 0x80; }
    bool isSpace(qsizetype i) const
    {
        const char16_t b = at(i);
        if (b < 0x80)
            return QChar::isSpace(b);
        // The white space beyond ASCII starts with one of these bytes: U+0085 and U+00A0, U+1680,
        // U+2000 to U+205F, U+3000.
        if (b == 0xC2 && i + 1 < size())
            return QChar::isSpace(char32_t(((b & 0x1F) << 6) | (at(i + 1) & 0x3F)));
        if (b >= 0xE1 && b <= 0xE3 && i + 2 < size())
            return QChar::isSpace(char32_t(((b & 0x0F) << 12) | ((at(i + 1) & 0x3F) << 6) | (at(i + 2) & 0x3F)));
        return false;
    }
    qsizetype indexOf(char16_t c, qsizetype from) const { return s.indexOf(char(c), from); }
    int countRun(qsizetype &i, qsizetype to) const
    {
        int n = 0;
        for (; i < to; ++i) {
            const auto b = static_cast<unsigned char>(s[i]);
            if (b < 0x80)
                break;
            n += (b & 0xC0) != 0x80;
            if (b == 0xC2 || (b >= 0xE1 && b <= 0xE3))
                n -= isSpace(i);
        }
        return n;
    }
};

constexpr bool isMark(char16_t c)
{
    switch (c) {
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

bool isOneOf(char16_t c, std::u16string_view set)
{
    return set.find(c) != std::u16string_view::npos;
}

// What an ASCII character is to the count: counted, left out (white space and marks), or one that
// may start an escape, a picture or a link.
enum class AsciiKind : unsigned char { Counted, Skipped, Special };

constexpr std::array<AsciiKind, 128> asciiKinds = [] {
    std::array<AsciiKind, 128> kinds{};
    for (char16_t c = 0; c < 128; ++c) {
        if (c == u' ' || (c >= u'\t' && c <= u'\r') || isMark(c))
            kinds[c] = AsciiKind::Skipped;
        else if (c == u'\\' || c == u'!' || c == u'[')
            kinds[c] = AsciiKind::Special;
        else
            kinds[c] = AsciiKind::Counted;
    }
    return kinds;
}();

// What a backslash may escape: the marks, and the characters of links and list markers.
bool isEscapable(char16_t c)
{
    return isMark(c) || isOneOf(c, u"\\[]()!-+.");
}

// One line of a text: [from, to) of its units.
template <typename Text> class Line
{
public:
    Line(const Text &text, qsizetype from, qsizetype to) : m_t(text), m_from(from), m_to(to) {}

    int count() const
    {
        if (isRule() || isFence())
            return 0;
        qsizetype i = m_from;
        skipBlanks(i);
        // Quote marks and list markers, in any nesting.
        for (;;) {
            if (i < m_to && m_t.at(i) == u'>') {
                ++i;
                skipBlanks(i);
                continue;
            }
            if (i < m_to && isOneOf(m_t.at(i), u"-+*") && blankOrEnd(i + 1)) {
                ++i;
                skipBlanks(i);
                continue;
            }
            qsizetype j = i;
            while (j < m_to && j - i < 9 && m_t.at(j) >= u'0' && m_t.at(j) <= u'9')
                ++j;
            if (j > i && j < m_to && (m_t.at(j) == u'.' || m_t.at(j) == u')') && blankOrEnd(j + 1)) {
                i = j + 1;
                skipBlanks(i);
                continue;
            }
            break;
        }
        if (m_to - i >= 3 && m_t.at(i) == u'[' && isOneOf(m_t.at(i + 1), u" xX") && m_t.at(i + 2) == u']' &&
            blankOrEnd(i + 3))
            i += 3;
        const qsizetype bracket = m_t.indexOf(u'[', i);
        if (bracket >= 0 && bracket < m_to)
            m_close = closings();
        return countSpan(i, m_to);
    }

private:
    void skipBlanks(qsizetype &i) const
    {
        // The bytes after the first of a multi-byte space belong to it.
        while (i < m_to && (m_t.isSpace(i) || !m_t.startsCharacter(i)))
            ++i;
    }
    bool blankOrEnd(qsizetype i) const { return i >= m_to || m_t.isSpace(i); }

    // A rule, a table's border row or a heading's underline: nothing but marks, "-", "=", ":" and "+".
    bool isRule() const
    {
        for (qsizetype i = m_from; i < m_to; ++i) {
            const char16_t c = m_t.at(i);
            if (m_t.startsCharacter(i) && !m_t.isSpace(i) && !isMark(c) && !isOneOf(c, u"-=:+"))
                return false;
        }
        return true;
    }

    // A line opening or closing a code block.
    bool isFence() const
    {
        qsizetype i = m_from;
        skipBlanks(i);
        if (m_to - i < 3)
            return false;
        const char16_t c = m_t.at(i);
        return (c == u'`' || c == u'~') && m_t.at(i + 1) == c && m_t.at(i + 2) == c;
    }

    // Where the brackets and parentheses close: m_close[i - m_from] is the index of the "]" or ")"
    // that closes the opening one at i, or -1. Escaped characters take no part.
    QList<qsizetype> closings() const
    {
        QList<qsizetype> close(m_to - m_from, -1);
        QList<qsizetype> brackets;
        QList<qsizetype> parens;
        for (qsizetype i = m_from; i < m_to; ++i) {
            switch (m_t.at(i)) {
            case u'\\':
                ++i;
                break;
            case u'[':
                brackets.append(i);
                break;
            case u'(':
                parens.append(i);
                break;
            case u']':
                if (!brackets.isEmpty())
                    close[brackets.takeLast() - m_from] = i;
                break;
            case u')':
                if (!parens.isEmpty())
                    close[parens.takeLast() - m_from] = i;
                break;
            default:
                break;
            }
        }
        return close;
    }

    qsizetype closeOf(qsizetype i) const { return m_close.isEmpty() ? -1 : m_close[i - m_from]; }

    // The characters of [from, to) that count, links reduced to their text.
    int countSpan(qsizetype from, qsizetype to) const
    {
        int n = 0;
        for (qsizetype i = from; i < to; ++i) {
            const char16_t c = m_t.at(i);
            // Beyond ASCII there are no marks: the bulk of the text takes this short road.
            if (c >= 0x80) {
                n += m_t.countRun(i, to);
                --i; // the loop steps onto the unit that ended the run
                continue;
            }
            const AsciiKind kind = asciiKinds[c];
            if (kind != AsciiKind::Special) {
                n += kind == AsciiKind::Counted;
                continue;
            }
            if (c == u'\\' && i + 1 < to && isEscapable(m_t.at(i + 1))) {
                ++n;
                ++i;
                continue;
            }
            const qsizetype open = c == u'!' && i + 1 < to && m_t.at(i + 1) == u'[' ? i + 1 : i;
            if (m_t.at(open) == u'[') {
                const qsizetype textEnd = closeOf(open);
                if (textEnd > open && textEnd + 1 < to && m_t.at(textEnd + 1) == u'(') {
                    const qsizetype addressEnd = closeOf(textEnd + 1);
                    if (addressEnd > textEnd && addressEnd < to) {
                        n += countSpan(open + 1, textEnd);
                        i = addressEnd;
                        continue;
                    }
                }
            }
            ++n; // a "\\", "!" or "[" that starts nothing
        }
        return n;
    }

    const Text &m_t;
    qsizetype m_from;
    qsizetype m_to;
    mutable QList<qsizetype> m_close;
};

template <typename Text> int countText(const Text &text)
{
    int n = 0;
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        n += Line<Text>(text, start, end).count();
        start = end + 1;
    }
    return n;
}

} // namespace

int WritingCount::count(QStringView text)
{
    return countText(Utf16Text{text});
}

int WritingCount::countUtf8(QByteArrayView text)
{
    return countText(Utf8Text{text});
}
