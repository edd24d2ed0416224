/*
 * Checks how SearchText reads text for search. fold lowers ASCII letters and turns full-width
 * ASCII forms and the ideographic space into plain ASCII, leaving other characters as written.
 * Each fold row goes through both the QString form and the UTF-8 byte form, which must agree.
 * contains is checked under both Match modes on the same rows.
 */
#include "notetext/SearchText.h"

#include <QTest>

// How search reads text: Latin letters without case, full-width ASCII as ASCII, the rest as written.
class TestSearchText : public QObject
{
    Q_OBJECT

private slots:
    void fold_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");
        QTest::addRow("ascii letters") << QStringLiteral("Rust RUST rust") << QStringLiteral("rust rust rust");
        QTest::addRow("full-width letters") << QStringLiteral("ＲｕＳｔ") << QStringLiteral("rust");
        QTest::addRow("full-width digits and marks") << QStringLiteral("１２！～，") << QStringLiteral("12!~,");
        QTest::addRow("ideographic space") << QStringLiteral("a\u3000b") << QStringLiteral("a b");
        QTest::addRow("chinese unchanged") << QStringLiteral("日记天气。、") << QStringLiteral("日记天气。、");
        // Only ASCII letters lose their case: accented, Greek and Cyrillic capitals stay as they
        // are.
        QTest::addRow("other letters unchanged") << QStringLiteral("ÄÉΩЖ") << QStringLiteral("ÄÉΩЖ");
        // The emoji stays as its two code units while the full-width letter after it still folds.
        QTest::addRow("emoji unchanged") << QStringLiteral("😀Ａ") << QStringLiteral("😀a");
        QTest::addRow("markdown marks kept") << QStringLiteral("**Bold**") << QStringLiteral("**bold**");
        // Halfwidth katakana shares the halfwidth-and-fullwidth block with the folded forms but is
        // not ASCII, so it stays.
        QTest::addRow("halfwidth katakana unchanged") << QStringLiteral("ｱ") << QStringLiteral("ｱ");
    }

    // The string and the byte forms read text alike.
    void fold()
    {
        QFETCH(QString, text);
        QFETCH(QString, folded);
        QCOMPARE(SearchText::fold(text), folded);
        // Encoding to UTF-8, folding the bytes and decoding again must land on the same string
        // that fold gives.
        QCOMPARE(QString::fromUtf8(SearchText::foldUtf8(text.toUtf8())), folded);
    }

    void foldUtf8_keepsBrokenBytes()
    {
        const QByteArray broken("A\xEF\xBC", 3); // a full-width form cut short at the end
        QCOMPARE(SearchText::foldUtf8(broken), QByteArray("a\xEF\xBC", 3));
        // The lead byte is followed by a byte that cannot continue it. The bytes are all kept in
        // place, and the plain letter after them still folds to lower case.
        const QByteArray badContinuation("\xEF\x21\x81Z", 4);
        QCOMPARE(SearchText::foldUtf8(badContinuation), QByteArray("\xEF\x21\x81z", 4));
    }

    void contains_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("keywords");
        QTest::addColumn<bool>("caseless");
        QTest::addColumn<bool>("exact");
        QTest::addRow("lower finds upper") << QStringLiteral("I like Rust.") << QStringLiteral("rust") << true << false;
        QTest::addRow("full-width finds plain")
            << QStringLiteral("rust") << QStringLiteral("ＲＵＳＴ") << true << false;
        QTest::addRow("chinese exact") << QStringLiteral("今天的日记") << QStringLiteral("日记") << true << true;
        // Neither mode maps the traditional form to the simplified one, so both expect no match.
        QTest::addRow("chinese differs") << QStringLiteral("今天的日記") << QStringLiteral("日记") << false << false;
        // Caseless matching finds "O\nW" in "hello\nworld" because both fold to "o\nw"; Exact
        // fails on the capitals alone.
        QTest::addRow("across a line break")
            << QStringLiteral("hello\nworld") << QStringLiteral("O\nW") << true << false;
    }

    void contains()
    {
        QFETCH(QString, text);
        QFETCH(QString, keywords);
        QFETCH(bool, caseless);
        QFETCH(bool, exact);
        QCOMPARE(SearchText::contains(text, keywords, SearchText::Match::LatinCaseless), caseless);
        QCOMPARE(SearchText::contains(text, keywords, SearchText::Match::Exact), exact);
    }
};

QTEST_GUILESS_MAIN(TestSearchText)
#include "tst_searchtext.moc"
