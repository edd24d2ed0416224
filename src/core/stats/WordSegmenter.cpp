/*
 * words first strips the Markdown and web parts that yield no words, using an ordered list of
 * regular-expression rules (plainText). It then runs ICU's word breaker over the result and keeps
 * lower-cased letter segments of at least two code points that are not stop words. The stop-word
 * set and the rule list are function-local statics, built on first use and only read afterwards.
 * The ICU iterator belongs to each instance through Private; if ICU could not create it, words
 * returns an empty list for every text.
 */
#include "stats/WordSegmenter.h"

#include <QRegularExpression>
#include <QSet>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace {

// Words too common in a diary to say anything about it, compared after folding to lower case.
const QSet<QString> &stopWords()
{
    // A function-local static is initialised once, even when several threads reach it first, as
    // C++ guarantees.
    static const QSet<QString> words = [] {
        const QString list = QStringLiteral(
            "a about after again all also am an and any are as at be because been before being but by can could "
            "did do does doing don't down each for from had has have having he her here hers him his how i i'm "
            "if in into is it it's its just me more most my no not now of off on once only or other our out over "
            "own so some such than that the their them then there these they this those to too up very was we "
            "were what when where which while who why will with would you your "
            "我们 你们 他们 她们 它们 自己 什么 怎么 这个 那个 这些 那些 这样 "
            "那样 这里 那里 一个 一些 一下 一样 一直 没有 不是 就是 还是 可以 "
            "已经 因为 所以 但是 而且 然后 如果 虽然 还有 只是 或者 并且 以及 "
            "的话 之后 之前 时候 有点 有些 这么 那么 为了 还要 也是 都是 不过 "
            "其实 觉得 知道 现在 今天 真的 非常 比较 起来 出来 我的 你的 他的 "
            "她的 大家 东西 事情 应该 可能 需要 一点 这种 那种 之类 以后 以前 "
            "也不 任何 每一 通过 很多 一种 ");
        // The list ends in a space; SkipEmptyParts drops the empty piece after it.
        const QStringList split = list.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        return QSet<QString>(split.begin(), split.end());
    }();
    return words;
}

struct Rule
{
    QRegularExpression pattern;
    QString replacement;
};

const QList<Rule> &cleaningRules()
{
    using R = QRegularExpression;
    // Rules run top to bottom and order matters: the picture rules must come before the link rule,
    // which would otherwise turn "![alt](address)" into "! alt ". Every rule replaces with a space
    // so the words on either side stay apart for the breaker.
    static const QList<Rule> rules = {
        // Fenced code: the fence line and its language name.
        {R(QStringLiteral("^\\s*(```|~~~).*$"), R::MultilineOption), QStringLiteral(" ")},
        // Picture references, alt text included: "![alt](address)" and "![alt][ref]".
        {R(QStringLiteral("!\\[[^\\]\\n]*\\]\\([^)\\n]*\\)")), QStringLiteral(" ")},
        {R(QStringLiteral("!\\[[^\\]\\n]*\\]\\[[^\\]\\n]*\\]")), QStringLiteral(" ")},
        // Links keep their text: "[text](address)".
        {R(QStringLiteral("\\[([^\\]\\n]*)\\]\\([^)\\n]*\\)")), QStringLiteral(" \\1 ")},
        // Reference definitions: "[ref]: address".
        {R(QStringLiteral("^\\s*\\[[^\\]\\n]+\\]:\\s*\\S+.*$"), R::MultilineOption), QStringLiteral(" ")},
        // HTML tags and comments, and entities.
        {R(QStringLiteral("<!--.*?-->"), R::DotMatchesEverythingOption), QStringLiteral(" ")},
        {R(QStringLiteral("</?[A-Za-z][^>\\n]*>")), QStringLiteral(" ")},
        {R(QStringLiteral("&[A-Za-z0-9#]+;")), QStringLiteral(" ")},
        // Addresses: any scheme ("https://", "assets:///"), "www.", mail addresses.
        {R(QStringLiteral("\\b[A-Za-z][A-Za-z0-9+.-]*:/+[^\\s)>\\]]*")), QStringLiteral(" ")},
        {R(QStringLiteral("\\bwww\\.[^\\s)>\\]]+")), QStringLiteral(" ")},
        {R(QStringLiteral("[^\\s@<>()\\[\\]]+@[^\\s@<>()\\[\\]]+\\.[A-Za-z]{2,}")), QStringLiteral(" ")},
        // Emoji short codes (":smile:").
        {R(QStringLiteral(":[a-z0-9_+-]+:")), QStringLiteral(" ")},
        // Underscores join letters into one word for the breaker ("__bold__"); as Markdown they are markers.
        {R(QStringLiteral("_")), QStringLiteral(" ")},
    };
    return rules;
}

int codePoints(const QString &word)
{
    // Counts UTF-16 units but counts a surrogate pair once, so a single character outside the
    // Basic Multilingual Plane (two units) counts 1 and is dropped like any other one-character
    // word.
    int n = 0;
    for (int i = 0; i < word.size(); ++i) {
        if (!(word[i].isHighSurrogate() && i + 1 < word.size() && word[i + 1].isLowSurrogate()))
            ++n;
    }
    return n;
}

} // namespace

struct WordSegmenter::Private
{
    std::unique_ptr<icu::BreakIterator> iterator;
};

WordSegmenter::WordSegmenter() : d(std::make_unique<Private>())
{
    UErrorCode status = U_ZERO_ERROR;
    // The "zh" locale gives the dictionary-based Chinese segmentation; on failure the iterator is
    // cleared so words sees a null pointer and returns nothing.
    d->iterator.reset(icu::BreakIterator::createWordInstance(icu::Locale("zh"), status));
    if (U_FAILURE(status))
        d->iterator.reset();
}

WordSegmenter::~WordSegmenter() = default;

QString WordSegmenter::plainText(const QString &markdown)
{
    QString text = markdown;
    for (const Rule &rule : cleaningRules())
        text.replace(rule.pattern, rule.replacement);
    return text;
}

bool WordSegmenter::isStopWord(const QString &word)
{
    return stopWords().contains(word);
}

QStringList WordSegmenter::words(const QString &markdown)
{
    QStringList out;
    icu::BreakIterator *it = d->iterator.get();
    if (!it)
        return out;
    const QString text = plainText(markdown);
    // This UnicodeString aliases the buffer of `text` without copying, so `text` must stay alive
    // and unchanged while the iterator walks it; both live until the end of this method.
    const icu::UnicodeString u(false, reinterpret_cast<const char16_t *>(text.utf16()), int32_t(text.size()));
    it->setText(u);
    // first() gives 0 and each next() the end of the next segment, so [start, end) is one segment;
    // DONE follows the last.
    int32_t start = it->first();
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
        // Letters, kana and ideographs; numbers and punctuation are left out.
        if (it->getRuleStatus() < UBRK_WORD_LETTER)
            continue;
        // QString and ICU both index in UTF-16 units, so the iterator's offsets cut `text`
        // directly; lower-casing comes before the stop-word check, which compares in lower case.
        const QString word = text.mid(start, end - start).toLower();
        if (codePoints(word) < 2 || isStopWord(word))
            continue;
        out.append(word);
    }
    return out;
}
