#include "notetext/SearchSnippet.h"

#include "notetext/SearchText.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace SearchSnippet {

namespace {

constexpr QChar ellipsis(0x2026);

// The text as a reader sees it, each of its units remembering the unit of the raw text it came from.
struct Flat
{
    QString text;
    QList<qsizetype> from;

    void put(QChar c, qsizetype at)
    {
        text += c;
        from.append(at);
    }
    // Any white space joins the space before it; none opens the text.
    void putSpace(qsizetype at)
    {
        if (!text.isEmpty() && text.back() != QLatin1Char(' '))
            put(QLatin1Char(' '), at);
    }
    // The flat position of raw position `raw`: the first unit that came from it or after it.
    qsizetype at(qsizetype raw) const { return std::lower_bound(from.cbegin(), from.cend(), raw) - from.cbegin(); }
};

bool isWordUnit(QChar c)
{
    return c.isLetterOrNumber();
}

// A line that shows no words: a fence of a code block, a rule, a table's border row.
bool isMarksOnly(QStringView line)
{
    const QStringView t = line.trimmed();
    if (t.startsWith(u"```") || t.startsWith(u"~~~"))
        return true;
    return !t.isEmpty() && std::all_of(t.cbegin(), t.cend(),
                                       [](QChar c) { return c.isSpace() || QStringView(u"-=*_:|+").contains(c); });
}

// Where the text of a line starts after its quote marks, list marker, task box and heading marks.
qsizetype textStart(QStringView line)
{
    static const QRegularExpression prefix(QStringLiteral(
        R"(^[ \t]*(?:(?:>|[-+*]|\d{1,9}[.)])(?:[ \t]+|$))*(?:\[[ xX]\](?:[ \t]+|$))?(?:#{1,6}(?:[ \t]+|$))?)"));
    const QRegularExpressionMatch m = prefix.match(line);
    return m.hasMatch() ? m.capturedLength() : 0;
}

// Appends one line without its marks: a picture goes, a link keeps its text, "*", "~" and "`"
// go, "_" goes where it does not join two letters, and an escaped character stays as itself.
void flattenLine(Flat &flat, QStringView line, qsizetype offset)
{
    static const QRegularExpression links(QStringLiteral(R"((!?)\[([^\]]*)\]\([^)\s]*\))"));
    QList<bool> dropped(line.size(), false);
    for (auto it = links.globalMatch(line); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const bool picture = !m.capturedView(1).isEmpty();
        for (qsizetype i = m.capturedStart(0); i < m.capturedEnd(0); ++i)
            dropped[i] = picture || i < m.capturedStart(2) || i >= m.capturedEnd(2);
    }
    for (qsizetype i = textStart(line); i < line.size(); ++i) {
        if (dropped[i])
            continue;
        const QChar c = line[i];
        const qsizetype at = offset + i;
        if (c == QLatin1Char('\\') && i + 1 < line.size() && line[i + 1].unicode() < 0x80 && line[i + 1].isPunct()) {
            flat.put(line[++i], at + 1);
            continue;
        }
        if (c == QLatin1Char('*') || c == QLatin1Char('~') || c == QLatin1Char('`'))
            continue;
        if (c == QLatin1Char('_') &&
            !(i > 0 && i + 1 < line.size() && isWordUnit(line[i - 1]) && isWordUnit(line[i + 1])))
            continue;
        if (c.isSpace() || c == QLatin1Char('|'))
            flat.putSpace(at);
        else
            flat.put(c, at);
    }
}

Flat flatten(QStringView text)
{
    Flat flat;
    flat.text.reserve(text.size());
    flat.from.reserve(text.size());
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        const QStringView line = text.sliced(start, end - start);
        if (!isMarksOnly(line))
            flattenLine(flat, line, start);
        flat.putSpace(end);
        start = end + 1;
    }
    if (flat.text.endsWith(QLatin1Char(' '))) {
        flat.text.chop(1);
        flat.from.removeLast();
    }
    return flat;
}

// The hits of the raw text carried over to the flat text, with those the flat text has of its
// own (across a line break or a mark), joined where they overlap.
QList<Hit> flatHits(QStringView raw, const Flat &flat, const QString &keywords)
{
    QList<Hit> hits;
    for (const Hit &h : find(raw, keywords)) {
        const qsizetype start = flat.at(h.start);
        const qsizetype end = flat.at(h.start + h.length);
        if (end > start)
            hits.append({int(start), int(end - start)});
    }
    hits += find(flat.text, keywords);
    std::sort(hits.begin(), hits.end(), [](const Hit &a, const Hit &b) { return a.start < b.start; });
    QList<Hit> joined;
    for (const Hit &h : std::as_const(hits)) {
        if (!joined.isEmpty() && h.start <= joined.last().start + joined.last().length) {
            Hit &last = joined.last();
            last.length = std::max(last.start + last.length, h.start + h.length) - last.start;
        } else {
            joined.append(h);
        }
    }
    return joined;
}

// The boundaries between the characters of `text` (grapheme clusters: a surrogate pair, an emoji
// sequence or a letter with its accents stays whole), 0 and the end included.
QList<qsizetype> characterBounds(const QString &text)
{
    QList<qsizetype> bounds;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = 0; at >= 0; at = finder.toNextBoundary())
        bounds.append(at);
    return bounds;
}

} // namespace

QList<Hit> find(QStringView text, const QString &keywords)
{
    QList<Hit> hits;
    if (keywords.isEmpty())
        return hits;
    // Folding keeps every unit in its place, so positions in the folded text are the text's.
    const QString folded = SearchText::fold(text.toString());
    const QString needle = SearchText::fold(keywords);
    for (qsizetype at = folded.indexOf(needle); at >= 0; at = folded.indexOf(needle, at + needle.size()))
        hits.append({int(at), int(needle.size())});
    return hits;
}

Snippet make(QStringView text, const QString &keywords, bool textGoesOn)
{
    // The start of a text may have been cut inside a surrogate pair.
    if (textGoesOn && !text.isEmpty() && text.back().isHighSurrogate())
        text.chop(1);
    const Flat flat = flatten(text);
    const QList<Hit> hits = flatHits(text, flat, keywords.trimmed().isEmpty() ? QString() : keywords);
    const QList<qsizetype> bounds = characterBounds(flat.text);
    const qsizetype last = bounds.size() - 1; // the number of characters

    // Character indices of the excerpt: some before the first hit, the rest after it, the whole
    // first hit always inside.
    qsizetype first = 0;
    qsizetype end = std::min<qsizetype>(last, characters);
    if (!hits.isEmpty()) {
        const Hit &h = hits.first();
        const qsizetype hitFirst = std::upper_bound(bounds.cbegin(), bounds.cend(), h.start) - bounds.cbegin() - 1;
        const qsizetype hitEnd = std::lower_bound(bounds.cbegin(), bounds.cend(), h.start + h.length) - bounds.cbegin();
        first = std::max<qsizetype>(0, hitFirst - charactersBefore);
        // A hit near the end keeps only a little text before it, so that it stays in sight of a card's
        // two lines.
        end = std::min(last, std::max(first + characters, hitEnd));
    }
    qsizetype from = bounds.at(first);
    qsizetype to = bounds.at(end);
    // A cut lands on a word, never on the space beside it.
    if (from > 0 && flat.text.at(from) == QLatin1Char(' '))
        ++from;
    if (to < flat.text.size() && to > from && flat.text.at(to - 1) == QLatin1Char(' '))
        --to;

    Snippet out;
    const bool cutBefore = from > 0;
    if (cutBefore)
        out.text += ellipsis;
    out.text += QStringView(flat.text).sliced(from, to - from);
    if (to < flat.text.size() || (textGoesOn && !flat.text.isEmpty()))
        out.text += ellipsis;
    const int shift = cutBefore ? 1 : 0;
    for (const Hit &h : hits) {
        const qsizetype start = std::max<qsizetype>(h.start, from);
        const qsizetype stop = std::min<qsizetype>(h.start + h.length, to);
        if (stop > start)
            out.hits.append({int(start - from + shift), int(stop - start)});
    }
    return out;
}

} // namespace SearchSnippet
