/*
 * Rewrites Markdown for display: known :name: short codes become emoji from a sorted table, and,
 * for previews, empty picture texts get a blank. rewrite splits the text into lines, copies fenced
 * code blocks verbatim and gathers the other lines as prose. replaceInline then scans that prose
 * character by character, skipping escapes and code spans. emojiFor finds names by binary search
 * in kTable.
 */
#include "notetext/EmojiUtil.h"

#include <QStringList>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {
struct Entry
{
    const char *name;
    const char *emoji;
};

// kTable must be sorted by name in strcmp order, or the lower_bound in emojiFor misses entries.
constexpr Entry kTable[] = {
#include "notetext/EmojiShortcodes.inc"
};

bool isNameChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '+' || u == '-';
}

int backtickRun(const QString &s, qsizetype i)
{
    qsizetype j = i;
    while (j < s.size() && s[j] == QLatin1Char('`'))
        ++j;
    return int(j - i);
}

// Short codes in running text; code spans (a run of n backticks up to the next run of exactly
// n backticks) are copied unchanged.
// With `pictures`, an empty picture text "![](" becomes "![ ](" (Qt's Markdown reader drops a
// picture without text).
void replaceInline(const QString &text, QString &out, bool pictures)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text[i];
        // An escaped character is copied with its backslash, so "\:name:" loses its opening colon
        // and stays literal.
        if (c == QLatin1Char('\\') && i + 1 < n) {
            out += c;
            out += text[i + 1];
            i += 2;
            continue;
        }
        if (c == QLatin1Char('`')) {
            const int run = backtickRun(text, i);
            qsizetype j = i + run;
            qsizetype close = -1;
            while (j < n) {
                if (text[j] == QLatin1Char('`')) {
                    const int r = backtickRun(text, j);
                    if (r == run) {
                        close = j;
                        break;
                    }
                    j += r;
                } else {
                    ++j;
                }
            }
            // With no closing run of the same length, only the opening backticks are copied and
            // scanning resumes after them. A short code later on that line is still converted.
            const qsizetype stop = close < 0 ? i + run : close + run;
            out += QStringView(text).mid(i, stop - i);
            i = stop;
            continue;
        }
        if (pictures && c == QLatin1Char('!') && QStringView(text).mid(i, 4) == QLatin1String("![](")) {
            out += QLatin1String("![ ](");
            i += 4;
            continue;
        }
        if (c == QLatin1Char(':')) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(text[j]))
                ++j;
            // A name needs at least one character and a closing colon. For "::" or an unterminated
            // ":abc", only the colon is copied.
            if (j > i + 1 && j < n && text[j] == QLatin1Char(':')) {
                const QString emoji = EmojiUtil::emojiFor(QStringView(text).mid(i + 1, j - i - 1));
                if (!emoji.isEmpty()) {
                    out += emoji;
                    i = j + 1;
                    continue;
                }
                // Unknown name: keep it; its closing colon may open the next code.
                out += QStringView(text).mid(i, j - i);
                i = j;
                continue;
            }
        }
        out += c;
        ++i;
    }
}

// A fence line: up to three spaces, then three or more backticks or tildes.
bool fenceOf(QStringView line, QChar &ch, int &len)
{
    int i = 0;
    while (i < 3 && i < line.size() && line[i] == QLatin1Char(' '))
        ++i;
    if (i >= line.size() || (line[i] != QLatin1Char('`') && line[i] != QLatin1Char('~')))
        return false;
    const QChar c = line[i];
    int j = i;
    while (j < line.size() && line[j] == c)
        ++j;
    if (j - i < 3)
        return false;
    // A backtick run followed later on the line by another backtick is not a fence, so "```a```"
    // stays prose.
    if (c == QLatin1Char('`') && line.mid(j).contains(QLatin1Char('`')))
        return false;
    ch = c;
    len = j - i;
    return true;
}
} // namespace

QString EmojiUtil::emojiFor(QStringView name)
{
    if (name.isEmpty())
        return {};
    // The table is keyed by UTF-8 bytes, so the name is converted before the strcmp comparisons.
    const QByteArray key = name.toUtf8();
    const auto *first = std::begin(kTable);
    const auto *last = std::end(kTable);
    const auto *it = std::lower_bound(
        first, last, key, [](const Entry &e, const QByteArray &k) { return std::strcmp(e.name, k.constData()) < 0; });
    // lower_bound returns the first entry not less than the key; only an exact name match counts.
    if (it == last || key != it->name)
        return {};
    return QString::fromUtf8(it->emoji);
}

int EmojiUtil::tableSize()
{
    return int(std::size(kTable));
}

QString EmojiUtil::replaceShortcodes(const QString &markdown)
{
    return rewrite(markdown, false);
}

QString EmojiUtil::prepareForPreview(const QString &markdown)
{
    return rewrite(markdown, true);
}

QString EmojiUtil::rewrite(const QString &markdown, bool pictures)
{
    // Without a colon (and, for previews, without "![]("), nothing can change, so the input is
    // returned as it is.
    if (!markdown.contains(QLatin1Char(':')) && !(pictures && markdown.contains(QLatin1String("![]("))))
        return markdown;
    QString out;
    out.reserve(markdown.size());
    QString prose;
    QChar fenceChar;
    int fenceLen = 0;
    bool inFence = false;

    qsizetype pos = 0;
    // Running while pos equals the size lets a text ending in "\n" yield a final empty line; last
    // ends the loop.
    while (pos <= markdown.size()) {
        qsizetype nl = markdown.indexOf(QLatin1Char('\n'), pos);
        const bool last = nl < 0;
        if (last)
            nl = markdown.size();
        const QStringView line = QStringView(markdown).mid(pos, nl - pos);
        const QStringView withBreak = QStringView(markdown).mid(pos, (last ? nl : nl + 1) - pos);
        QChar c;
        int len = 0;
        if (inFence) {
            out += withBreak;
            // A closing fence uses the same character, is at least as long as the opener and holds
            // only the run once trimmed. For example, "````" closes "```" but "~~~" does not.
            if (fenceOf(line, c, len) && c == fenceChar && len >= fenceLen && line.trimmed().size() == len)
                inFence = false;
        } else if (fenceOf(line, c, len)) {
            // Prose is flushed before the fence, so a code span never reaches across a fence.
            replaceInline(prose, out, pictures);
            prose.clear();
            out += withBreak;
            inFence = true;
            fenceChar = c;
            fenceLen = len;
        } else {
            prose += withBreak;
        }
        if (last)
            break;
        pos = nl + 1;
    }
    // Flushes the remaining prose; an unclosed fence leaves the rest of the text unchanged.
    replaceInline(prose, out, pictures);
    return out;
}
