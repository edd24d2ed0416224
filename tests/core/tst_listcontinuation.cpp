/*
 * Tests ListContinuation's one-line rules for Enter, and for Tab and Shift+Tab, on Markdown list
 * items and quotes. Each case gives one line and a cursor column. enter or indent returns no Edit
 * when the line is not taken over. Otherwise the Edit is turned into the new line by
 * MarkdownTextUtil::apply, and the Edit's cursor is an offset into that new text.
 */
#include "notetext/ListContinuation.h"

#include <QTest>

using Edit = ListContinuation::Edit;

class TestListContinuation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void enter_data();
    void enter();
    void indent_data();
    void indent();
};

void TestListContinuation::enter_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("continues");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("cursor");

    // The cursor lands after the new marker: "- a\n- " is 6 characters long.
    QTest::addRow("dash") << "- a" << 3 << true << "- a\n- " << 6;
    QTest::addRow("star") << "* a" << 3 << true << "* a\n* " << 6;
    QTest::addRow("plus") << "+ a" << 3 << true << "+ a\n+ " << 6;
    QTest::addRow("number with dot") << "1. a" << 4 << true << "1. a\n2. " << 8;
    QTest::addRow("number with parenthesis") << "1) a" << 4 << true << "1) a\n2) " << 8;
    // "9." becomes "10.", so the new marker is one character wider and the cursor is at 9 instead
    // of 8.
    QTest::addRow("number gains a digit") << "9. a" << 4 << true << "9. a\n10. " << 9;
    QTest::addRow("wide gap after the marker is kept") << "3.  a" << 5 << true << "3.  a\n4.  " << 10;
    QTest::addRow("open task") << "- [ ] a" << 7 << true << "- [ ] a\n- [ ] " << 14;
    // A ticked box is continued as an open one.
    QTest::addRow("ticked task gives an open one") << "- [x] a" << 7 << true << "- [x] a\n- [ ] " << 14;
    QTest::addRow("capital tick") << "* [X] a" << 7 << true << "* [X] a\n* [ ] " << 14;
    QTest::addRow("numbered task") << "4. [x] a" << 8 << true << "4. [x] a\n5. [ ] " << 16;
    QTest::addRow("nested by spaces") << "    - a" << 7 << true << "    - a\n    - " << 14;
    QTest::addRow("nested by a tab") << "\t1. a" << 5 << true << "\t1. a\n\t2. " << 10;
    QTest::addRow("quote") << "> a" << 3 << true << "> a\n> " << 6;
    QTest::addRow("quote in a quote") << "> > a" << 5 << true << "> > a\n> > " << 10;
    QTest::addRow("item in a quote") << "> - a" << 5 << true << "> - a\n> - " << 10;
    // Column 5 is the blank between "one" and "two". The text after the cursor moves to the new
    // item without that blank, and the cursor, at 5 + 1 + 2 = 8, sits before "two".
    QTest::addRow("cursor in the middle takes the rest along") << "- one two" << 5 << true << "- one\n- two" << 8;
    // All blanks between the cursor and "cd" are dropped, so the cursor is at 5 + 1 + 3 = 9.
    QTest::addRow("rest keeps its own text, spaces before it go") << "1. ab   cd" << 5 << true << "1. ab\n2. cd" << 9;
    // The new line takes "a", and the first item keeps only its marker.
    QTest::addRow("cursor right after the marker") << "- a" << 2 << true << "- \n- a" << 5;

    // An item with nothing but its marker ends the list: the line is left empty.
    QTest::addRow("empty dash item") << "- " << 2 << true << "" << 0;
    // has_value is true here as well: the Edit empties the line, so apply gives an empty string
    // and the cursor is 0.
    QTest::addRow("empty nested item") << "  * " << 4 << true << "" << 0;
    QTest::addRow("empty numbered item") << "12. " << 4 << true << "" << 0;
    QTest::addRow("empty task") << "- [ ] " << 6 << true << "" << 0;
    // A box with no blank after it still counts as empty.
    QTest::addRow("empty task, no space after the box") << "- [x]" << 5 << true << "" << 0;
    QTest::addRow("item of spaces only") << "-    " << 5 << true << "" << 0;
    QTest::addRow("empty quote") << "> " << 2 << true << "" << 0;

    // Everything else keeps the ordinary line break.
    QTest::addRow("plain line") << "hello" << 5 << false << "" << 0;
    QTest::addRow("empty line") << "" << 0 << false << "" << 0;
    QTest::addRow("indented plain line") << "   hello" << 8 << false << "" << 0;
    QTest::addRow("dash without a space") << "-a" << 2 << false << "" << 0;
    QTest::addRow("bare dash") << "-" << 1 << false << "" << 0;
    QTest::addRow("bold text") << "**b** c" << 7 << false << "" << 0;
    QTest::addRow("number without delimiter") << "2024 was good" << 13 << false << "" << 0;
    // With the cursor at or inside the marker, enter returns nothing, so the key breaks the line
    // as usual.
    QTest::addRow("cursor before the marker") << "- a" << 0 << false << "" << 0;
    QTest::addRow("cursor inside the marker") << "10. a" << 2 << false << "" << 0;
}

void TestListContinuation::enter()
{
    QFETCH(QString, line);
    QFETCH(int, column);
    QFETCH(bool, continues);
    QFETCH(QString, expected);
    QFETCH(int, cursor);

    const std::optional<Edit> edit = ListContinuation::enter(line, column);
    QCOMPARE(edit.has_value(), continues);
    if (!edit)
        return;
    // The Edit is applied to the original line alone, so its cursor is an offset into the result.
    QCOMPARE(MarkdownTextUtil::apply(line, *edit), expected);
    QCOMPARE(edit->cursor, cursor);
}

void TestListContinuation::indent_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("outdent");
    QTest::addColumn<bool>("handled");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("cursor");

    // Indent adds two blanks before the marker, and the cursor moves with the text: 3 + 2 = 5.
    QTest::addRow("indent a dash item") << "- a" << 3 << false << true << "  - a" << 5;
    QTest::addRow("indent a nested item") << "  1. a" << 6 << false << true << "    1. a" << 8;
    QTest::addRow("indent an empty item") << "- " << 2 << false << true << "  - " << 4;
    // Inside a quote, the blanks go after "> ", not at the line start.
    QTest::addRow("indent an item in a quote") << "> - a" << 5 << false << true << ">   - a" << 7;
    QTest::addRow("indent a deeper item") << "    - a" << 7 << false << true << "      - a" << 9;
    QTest::addRow("outdent") << "    - a" << 7 << true << true << "  - a" << 5;
    QTest::addRow("outdent a single space") << " * [ ] a" << 8 << true << true << "* [ ] a" << 7;
    // One tab counts as one level, so Shift+Tab removes exactly one.
    QTest::addRow("outdent a tab") << "\t\t- a" << 5 << true << true << "\t- a" << 4;
    // The cursor at column 1 lies inside the removed blanks and is clamped to 0.
    QTest::addRow("outdent, cursor in the indent") << "    - a" << 1 << true << true << "  - a" << 0;
    // An item with no indent is still handled, so Shift+Tab is taken, but the Edit leaves the line
    // as it is.
    QTest::addRow("outdent at no indent changes nothing") << "- a" << 3 << true << true << "- a" << 3;

    QTest::addRow("tab on a plain line") << "hello" << 5 << false << false << "" << 0;
    QTest::addRow("shift tab on a plain line") << "  hello" << 7 << true << false << "" << 0;
    // A quote alone is not a list item, so Tab is not taken.
    QTest::addRow("tab on a quote without a marker") << "> a" << 3 << false << false << "" << 0;
}

void TestListContinuation::indent()
{
    QFETCH(QString, line);
    QFETCH(int, column);
    QFETCH(bool, outdent);
    QFETCH(bool, handled);
    QFETCH(QString, expected);
    QFETCH(int, cursor);

    const std::optional<Edit> edit = ListContinuation::indent(line, column, outdent);
    QCOMPARE(edit.has_value(), handled);
    if (!edit)
        return;
    QCOMPARE(MarkdownTextUtil::apply(line, *edit), expected);
    QCOMPARE(edit->cursor, cursor);
    // isNoChange must be true exactly when the Edit leaves the line's text unchanged, as in the
    // row with no indent.
    QCOMPARE(ListContinuation::isNoChange(*edit), line == expected);
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestListContinuation)
#include "tst_listcontinuation.moc"
