/*
 * Checks SearchSnippet::make, which turns a note's text and a search's keywords into the short
 * excerpt a result card shows, together with the place of each hit inside that excerpt. Each data
 * row gives the text, the keywords and whether the text goes on past what is given, plus the
 * expected excerpt with hits in brackets. marked() draws those brackets from the returned hit
 * list, so one string checks both the text and the positions. Every result is also checked for
 * half surrogate pairs, and a separate loop moves a hit through emoji-filled text to catch any cut
 * that splits a pair.
 */
#include "notetext/SearchSnippet.h"

#include <QTest>

namespace {

// The snippet with each hit in brackets, so a case reads as what the card shows.
QString marked(const SearchSnippet::Snippet &snippet)
{
    QString out = snippet.text;
    // Inserts from the last hit backward, so an insertion never shifts the start of a hit still to
    // be marked. Within one hit the closing bracket goes in first for the same reason.
    for (qsizetype i = snippet.hits.size() - 1; i >= 0; --i) {
        const SearchSnippet::Hit &h = snippet.hits.at(i);
        out.insert(h.start + h.length, QLatin1Char(']'));
        out.insert(h.start, QLatin1Char('['));
    }
    return out;
}

QString repeated(const QString &piece, int times)
{
    return piece.repeated(times);
}

// A high surrogate needs a low one right after it, and a low one needs a high one right before it.
// Either one missing means the excerpt cut a character in half.
bool hasLoneSurrogate(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && (i + 1 >= text.size() || !text[i + 1].isLowSurrogate()))
            return true;
        if (text[i].isLowSurrogate() && (i == 0 || !text[i - 1].isHighSurrogate()))
            return true;
    }
    return false;
}

} // namespace

// The excerpt a search result's card shows: around the first hit, marks and line breaks flattened,
// whole characters only, every hit inside it given.
class TestSearchSnippet : public QObject
{
    Q_OBJECT

private slots:
    void make_data()
    {
        // Rows share one shape: text, keywords, textGoesOn (the given text is only the start of
        // something longer, so the excerpt ends in an ellipsis), and the excerpt with hits
        // bracketed.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("keywords");
        QTest::addColumn<bool>("textGoesOn");
        QTest::addColumn<QString>("expected");

        // Used only by the last row, where two copies make an 80-character hit.
        const QString x40 = repeated(QStringLiteral("x"), 40);
        QTest::addRow("latin without case") << "I like Rust a lot."
                                            << "rUST" << false << "I like [Rust] a lot.";
        QTest::addRow("full-width in the text") << "学习ＲＵＳＴ语言"
                                                << "rust" << false << "学习[ＲＵＳＴ]语言";
        QTest::addRow("full-width in the keywords") << "学习Rust语言"
                                                    << "ｒｕｓｔ" << false << "学习[Rust]语言";
        QTest::addRow("chinese as written") << "今天的日记很长"
                                            << "日记" << false << "今天的[日记]很长";
        // Simplified and traditional forms are not folded together, so this row expects no
        // brackets.
        QTest::addRow("traditional form is another word") << "今天的日記很长"
                                                          << "日记" << false << "今天的日記很长";
        QTest::addRow("several hits") << "a rust b RUST c"
                                      << "rust" << false << "a [rust] b [RUST] c";
        // After flattening, the line break is a space, so the space in the keywords matches it and
        // the hit covers five characters.
        QTest::addRow("hit across a line break") << "今天\n天气很好"
                                                 << "今天 天气" << false << "[今天 天气]很好";
        QTest::addRow("hit before and after a line break") << "我爱猫\n\n猫爱我"
                                                           << "猫" << false << "我爱[猫] [猫]爱我";
        QTest::addRow("markdown marks flattened") << "# 标题\n\n**重要**的事\n- [ ] 买菜\n> 引用\n---\n```\ncode\n```"
                                                  << "重要" << false << "标题 [重要]的事 买菜 引用 code";
        // Keywords are flattened like the text, so the stars drop and "rust" still finds the bold
        // word.
        QTest::addRow("hit written with marks") << "**Rust** 很好"
                                                << "**rust" << false << "[Rust] 很好";
        // The only match was in the link address, which goes with the address. With no hit left,
        // the excerpt is the start of the text.
        QTest::addRow("link keeps its text, address and picture go") << "看 [文档](http://rust.org) 吧 ![图](a.png)"
                                                                     << "rust" << false << "看 文档 吧";
        // Underscores inside a word are not read as emphasis marks, so they stay and the hit sits
        // between them.
        QTest::addRow("snake_case keeps its underscore") << "call my_rust_fn now"
                                                         << "rust" << false << "call my_[rust]_fn now";
        QTest::addRow("title only: the beginning") << "没有关键词的正文"
                                                   << "rust" << false << "没有关键词的正文";
        QTest::addRow("no keywords: the beginning") << "正文"
                                                    << "" << false << "正文";
        QTest::addRow("blank keywords: the beginning") << "a b"
                                                       << " " << false << "a b";
        // The long-text rows agree on an excerpt of 60 characters that starts 16 before the first
        // hit when the text allows. Here the hit is at 0, so the 5 characters of "Rust " plus 55 y
        // fill it, and the ellipsis marks what is left.
        QTest::addRow("hit at the start of a long text")
            << "Rust " + repeated("y", 100) << "rust" << false << "[Rust] " + repeated("y", 55) + "…";
        // Sixteen characters before the hit (15 y and the space) plus the 4 of the hit reach the
        // end of the text, so only a leading ellipsis appears.
        QTest::addRow("hit at the end of a long text") << repeated("y", 100) + " Rust"
                                                       << "rust" << false << "…" + repeated("y", 15) + " [Rust]";
        // Sixteen a, the 4-character hit and 40 b make the 60 characters, with text cut off on
        // both sides.
        QTest::addRow("hit in the middle of a long text")
            << repeated("a", 50) + "Rust" + repeated("b", 50) << "rust" << false
            << "…" + repeated("a", 16) + "[Rust]" + repeated("b", 40) + "…";
        // Each emoji is two code units yet counts as one character: 16 emoji, the 2-character hit
        // and 42 x make the same 60.
        QTest::addRow("emoji before the hit") << repeated("😀", 30) + "目标" + repeated("x", 50) << "目标" << false
                                              << "…" + repeated("😀", 16) + "[目标]" + repeated("x", 42) + "…";
        // Each joined emoji sequence is kept whole and counts as one of the 16 characters before
        // the hit. The text ends at the hit, so no ellipsis follows.
        QTest::addRow("emoji sequences stay whole") << repeated("👩‍💻", 80) + "目标"
                                                    << "目标" << false << "…" + repeated("👩‍💻", 16) + "[目标]";
        QTest::addRow("start of a longer text") << "开头的文字"
                                                << "尾巴" << true << "开头的文字…";
        // The trailing high surrogate has no partner, so it is dropped rather than kept half.
        // textGoesOn puts the ellipsis after the last whole emoji.
        QTest::addRow("start cut inside an emoji") << "abc😀" + QString(QChar(0xD83D)) << "b" << true << "a[b]c😀…";
        // Spaces, tabs and any run of line breaks each collapse to a single space.
        QTest::addRow("white space runs read as one space") << "a \t\t b\r\n\n\nc"
                                                            << "b" << false << "a [b] c";
        // An 80-character hit is kept whole past the 60-character length; the "!" left out brings
        // the trailing ellipsis.
        QTest::addRow("hit longer than the excerpt") << x40 + x40 + "!" << x40 + x40 << false << "[" + x40 + x40 + "]…";
    }

    void make()
    {
        QFETCH(QString, text);
        QFETCH(QString, keywords);
        QFETCH(bool, textGoesOn);
        QFETCH(QString, expected);
        const SearchSnippet::Snippet snippet = SearchSnippet::make(text, keywords, textGoesOn);
        QCOMPARE(marked(snippet), expected);
        // The surrogate check runs for every row, including those with no emoji at all.
        QVERIFY(!hasLoneSurrogate(snippet.text));
    }

    // Every emoji-filled cut, whatever the hit's place, keeps surrogate pairs together.
    void make_neverCutsAPair()
    {
        // before takes 0, 7 … 63, so the hit follows up to 63 pairs of emoji and letter, three
        // code units each. This moves the cut across many offsets around surrogates.
        for (int before = 0; before < 70; before += 7) {
            const QString text = repeated("😀a", before) + "hit" + repeated("b😀", 70);
            const SearchSnippet::Snippet snippet = SearchSnippet::make(text, QStringLiteral("HIT"));
            QVERIFY2(!hasLoneSurrogate(snippet.text), qPrintable(QString::number(before)));
            QCOMPARE(snippet.hits.size(), 1);
            // The reported start must point at the hit inside the excerpt, not at its place in the
            // original text.
            QCOMPARE(snippet.text.mid(snippet.hits.first().start, 3), QStringLiteral("hit"));
        }
    }
};

QTEST_GUILESS_MAIN(TestSearchSnippet)
#include "tst_searchsnippet.moc"
