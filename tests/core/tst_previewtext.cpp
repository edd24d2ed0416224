/*
 * Tests PreviewText on Markdown. keepLineBreaks turns a single newline inside a paragraph into a
 * hard break by adding two spaces and a lineGoesOn mark. taskMark finds the character inside the
 * index-th task box, and taskCount counts the boxes. Each data function feeds its rows through
 * QFETCH to the test of the same name.
 */
#include "notetext/PreviewText.h"

#include <QTest>

// A diary's single line breaks survive into the preview; code, tables and headings are left alone.
class TestPreviewText : public QObject
{
    Q_OBJECT

private slots:
    void keepLineBreaks_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("expected");
        // The mark is zero width; it reads here as a plain break.
        QTest::addRow("two lines of one paragraph")
            << QStringLiteral("早上下雨\n下午晴") << QStringLiteral("早上下雨  \n下午晴");
        QTest::addRow("paragraphs stay paragraphs") << QStringLiteral("a\n\nb") << QStringLiteral("a\n\nb");
        // The final newline ends the text rather than joining two lines of a paragraph, so only a
        // gains the two spaces.
        QTest::addRow("last line untouched") << QStringLiteral("a\nb\n") << QStringLiteral("a  \nb\n");
        QTest::addRow("already a hard break") << QStringLiteral("a  \nb\\\nc") << QStringLiteral("a  \nb\\\nc");
        QTest::addRow("fenced code left alone")
            << QStringLiteral("x\n```\nint a;\nint b;\n```\ny") << QStringLiteral("x\n```\nint a;\nint b;\n```\ny");
        QTest::addRow("table rows left alone")
            << QStringLiteral("| a | b |\n|---|---|\n| 1 | 2 |") << QStringLiteral("| a | b |\n|---|---|\n| 1 | 2 |");
        QTest::addRow("heading left alone") << QStringLiteral("# 标题\n正文") << QStringLiteral("# 标题\n正文");
        QTest::addRow("list items") << QStringLiteral("- a\n- b") << QStringLiteral("- a  \n- b");
        // a gets nothing because a fence follows it rather than more paragraph text.
        QTest::addRow("line before a fence") << QStringLiteral("a\n```\nc\n```") << QStringLiteral("a\n```\nc\n```");
    }

    void keepLineBreaks()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, expected);
        QString kept = PreviewText::keepLineBreaks(markdown);
        // lineGoesOn is stripped first so the rows above describe only the added spaces; where the
        // mark itself sits is checked by the next test.
        QCOMPARE(kept.remove(PreviewText::lineGoesOn), expected);
    }

    void keepLineBreaks_marksOnlyLinesThatGoOn()
    {
        const QString kept = PreviewText::keepLineBreaks(QStringLiteral("a\nb\n\nc  \nd"));
        // Only a goes on into b. b ends its paragraph, and c already ends in two spaces, so the
        // mark appears once, just before the two spaces added to a.
        QCOMPARE(kept, QStringLiteral("a") + PreviewText::lineGoesOn + QStringLiteral("  \nb\n\nc  \nd"));
    }

    // Each row: the text, the index asked for, and the expected mark position (-1: none).
    void taskMark_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("count");
        QTest::addRow("first open box") << QStringLiteral("- [ ] a\n- [x] b") << 0 << 3 << 2;
        // Positions count characters from the start of the text. The first line "- [ ] a\n" takes
        // 8, so the second box's x is at 8 + 3 = 11.
        QTest::addRow("second, ticked") << QStringLiteral("- [ ] a\n- [x] b") << 1 << 11 << 2;
        QTest::addRow("capital X") << QStringLiteral("* [X] a") << 0 << 3 << 1;
        // The third line starts at 18 (8 + 10), and its x sits after "3) [", at 22.
        QTest::addRow("plus and numbers") << QStringLiteral("+ [ ] a\n12. [ ] b\n3) [x] c") << 2 << 22 << 3;
        QTest::addRow("nested by indent") << QStringLiteral("- [ ] a\n  - [ ] b") << 1 << 13 << 2;
        QTest::addRow("inside a quote") << QStringLiteral("> - [ ] a") << 0 << 5 << 1;
        QTest::addRow("box at the line's end") << QStringLiteral("- [ ]") << 0 << 3 << 1;
        // The fenced box is neither counted nor numbered, so index 0 is the box at 20, after the
        // 17 characters of the fence and the 3 of "- [".
        QTest::addRow("fenced code skipped") << QStringLiteral("```\n- [ ] no\n```\n- [ ] yes") << 0 << 20 << 1;
        // None of these count: a box with no marker, no space after the marker, two spaces inside
        // the box, and no space after the box.
        QTest::addRow("not a list item") << QStringLiteral("[ ] a\n-[ ] b\n- [  ] c\n- [x]b") << 0 << -1 << 0;
        QTest::addRow("index past the end") << QStringLiteral("- [ ] a") << 1 << -1 << 1;
        QTest::addRow("negative index") << QStringLiteral("- [ ] a") << -1 << -1 << 1;
        // The \r stays in the offsets. The second line starts at 3, which puts the inside of the
        // box at 6.
        QTest::addRow("windows line ends") << QStringLiteral("x\r\n- [ ] a\r\n") << 0 << 6 << 1;
    }

    void taskMark()
    {
        QFETCH(QString, markdown);
        QFETCH(int, index);
        QFETCH(int, expected);
        QFETCH(int, count);
        const std::optional<qsizetype> mark = PreviewText::taskMark(markdown, index);
        QCOMPARE(mark ? int(*mark) : -1, expected);
        // Any mark found must point at the space or letter inside the brackets.
        if (mark)
            QVERIFY(QStringLiteral(" xX").contains(markdown.at(*mark)));
        QCOMPARE(PreviewText::taskCount(markdown), count);
    }
};

QTEST_GUILESS_MAIN(TestPreviewText)
#include "tst_previewtext.moc"
