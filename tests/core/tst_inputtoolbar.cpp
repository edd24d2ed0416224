/*
 * Tests InputToolbarText on plain strings, with the selection written into each case. parse turns
 * a marked string into text, anchor and position. apply computes a Result for one Action, applied
 * builds the new text from that Result, and mark writes the Result's selection back so the whole
 * outcome is compared as one marked string. A second table checks whether a Result changes the
 * text and which range it replaces, and a last test feeds offsets outside the text. Surrogate
 * pairs and CJK appear throughout because offsets are UTF-16 code units.
 */
#include "notetext/InputToolbarText.h"

#include <QTest>

using Action = InputToolbarText::Action;
// Registers the enum with Qt's meta-type system so QTest::addColumn<Action> and QFETCH can store
// it in the data table and read it back.
Q_DECLARE_METATYPE(Action)

namespace {

// A text with its selection written in: "|" is the cursor (the selection's moving end) and "^" the
// anchor when the selection is not empty. Neither character occurs in the cases' own text.
struct Marked
{
    // The text with both markers removed; anchor and position are UTF-16 offsets into it, and they
    // are equal when nothing is selected.
    QString text;
    int anchor = 0;
    int position = 0;
};

// Finds and removes "^" first, then "|"; when the anchor marker stood after the cursor marker,
// removing "|" shifts it one place left. Example: "a|bc^d" gives caret 4, then text "a|bcd" with
// position 1, so the text is "abcd" and the anchor is 3; "a^bc|d" gives anchor 1 and position 3.
Marked parse(const QString &marked)
{
    Marked m;
    m.text = marked;
    const int caret = int(m.text.indexOf(QLatin1Char('^')));
    if (caret >= 0)
        m.text.remove(caret, 1);
    m.position = int(m.text.indexOf(QLatin1Char('|')));
    // Every case must carry a cursor marker; in debug builds a string without one stops here.
    Q_ASSERT(m.position >= 0);
    m.text.remove(m.position, 1);
    m.anchor = m.position;
    if (caret >= 0)
        m.anchor = caret < m.position ? caret : caret - 1;
    return m;
}

// Inverse of parse: the marker at the larger offset is inserted first so the second insert does
// not move it. With text "abcd", anchor 1 and position 3, this gives "abc|d" and then "a^bc|d".
QString mark(const QString &text, int anchor, int position)
{
    QString out = text;
    if (anchor == position)
        return out.insert(position, QLatin1Char('|'));
    if (anchor < position)
        return out.insert(position, QLatin1Char('|')).insert(anchor, QLatin1Char('^'));
    return out.insert(anchor, QLatin1Char('^')).insert(position, QLatin1Char('|'));
}

} // namespace

// The input toolbar's rules on plain strings: cursor moves that take a surrogate pair whole, lines,
// plain paste, list-aware indent and outdent of the touched lines, and the line break.
class TestInputToolbar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void button_data();
    void button();
    void onlyTextChangingButtons_giveAnEdit_data();
    void onlyTextChangingButtons_giveAnEdit();
    void offsetsOutOfRange_areClamped();
};

void TestInputToolbar::button_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("after");

    // A null string stands in as the clipboard for rows that do not paste.
    const QString none;
    // Cursor one character left / right.
    QTest::newRow("left in a word") << Action::Left << "ab|c" << none << "a|bc";
    QTest::newRow("left at the start stays") << Action::Left << "|abc" << none << "|abc";
    QTest::newRow("left in an empty text") << Action::Left << "|" << none << "|";
    QTest::newRow("left over a line break") << Action::Left << "ab\n|c" << none << "ab|\nc";
    // The emoji is two UTF-16 units, so the cursor moves by two and never lands between them.
    QTest::newRow("left over a surrogate pair") << Action::Left << "a😀|b" << none << "a|😀b";
    QTest::newRow("left over CJK") << Action::Left << "日记|" << none << "日|记";
    // With a selection, Left and Right only collapse it to its start or end and move no further
    // character.
    QTest::newRow("left collapses a selection to its start") << Action::Left << "a^bc|d" << none << "a|bcd";
    QTest::newRow("left collapses a backward selection") << Action::Left << "a|bc^d" << none << "a|bcd";
    QTest::newRow("right in a word") << Action::Right << "a|bc" << none << "ab|c";
    QTest::newRow("right at the end stays") << Action::Right << "abc|" << none << "abc|";
    QTest::newRow("right over a surrogate pair") << Action::Right << "a|😀b" << none << "a😀|b";
    QTest::newRow("right over two pairs in a row") << Action::Right << "|😀🎉" << none << "😀|🎉";
    QTest::newRow("right collapses a selection to its end") << Action::Right << "a|bc^d" << none << "abc|d";

    // Line start / end.
    QTest::newRow("line start of a middle line")
        << Action::LineStart << "one\ntw|o\nthree" << none << "one\n|two\nthree";
    QTest::newRow("line start of the first line") << Action::LineStart << "on|e\ntwo" << none << "|one\ntwo";
    QTest::newRow("line start already there") << Action::LineStart << "one\n|two" << none << "one\n|two";
    QTest::newRow("line end of a middle line") << Action::LineEnd << "one\nt|wo\nthree" << none << "one\ntwo|\nthree";
    QTest::newRow("line end of the last line") << Action::LineEnd << "one\nt|wo" << none << "one\ntwo|";
    QTest::newRow("line end of an empty line") << Action::LineEnd << "a\n|\nb" << none << "a\n|\nb";
    // With a selection, LineStart goes to the start of the first line it touches and LineEnd to
    // the end of the last, dropping the selection.
    QTest::newRow("line start of a selection over lines") << Action::LineStart << "ab^c\nde|f" << none << "|abc\ndef";
    QTest::newRow("line end of a selection over lines") << Action::LineEnd << "ab^c\nde|f\ng" << none << "abc\ndef|\ng";
    QTest::newRow("line end in CJK") << Action::LineEnd << "今|天很好\n" << none << "今天很好|\n";

    // Paste as plain text.
    QTest::newRow("paste at the cursor") << Action::Paste << "ab|c"
                                         << "XY"
                                         << "abXY|c";
    QTest::newRow("paste replaces the selection") << Action::Paste << "a^bc|d"
                                                  << "你好"
                                                  << "a你好|d";
    // Both CRLF and a lone CR become LF, and the cursor ends after the pasted text.
    QTest::newRow("paste turns CRLF into LF") << Action::Paste << "|"
                                              << "l1\r\nl2\rl3"
                                              << "l1\nl2\nl3|";
    // U+2029 (paragraph separator) and U+2028 (line separator) are turned into LF as well.
    QTest::newRow("paste turns paragraph breaks into LF")
        << Action::Paste << "|" << QStringLiteral("a\u2029b\u2028c") << "a\nb\nc|";
    // The length 3 is given so the embedded NUL stays in the clipboard string instead of ending
    // it.
    QTest::newRow("paste drops NUL") << Action::Paste << "|" << QString::fromUtf16(u"a\0b", 3) << "ab|";
    // Pasting nothing leaves both the text and the selection as they were.
    QTest::newRow("empty clipboard keeps the selection") << Action::Paste << "a^b|c" << none << "a^b|c";
    QTest::newRow("paste a surrogate pair") << Action::Paste << "x|"
                                            << "😀"
                                            << "x😀|";

    // Indent.
    QTest::newRow("indent a plain line") << Action::Indent << "ab|c" << none << "  ab|c";
    // Two blanks go in at the line start, even in an empty text, and the cursor moves along with
    // its text.
    QTest::newRow("indent an empty text") << Action::Indent << "|" << none << "  |";
    QTest::newRow("indent the cursor at the line start") << Action::Indent << "a\n|b" << none << "a\n  |b";
    QTest::newRow("indent the lines of a selection")
        << Action::Indent << "a^a\nbb\ncc|c" << none << "  a^a\n  bb\n  cc|c";
    // A line on which the selection ends at column 0 is not counted as touched, so "cc" is not
    // indented; the anchor at the first line's start stays before the new blanks.
    QTest::newRow("indent keeps a whole-line selection whole")
        << Action::Indent << "^aa\nbb\n|cc" << none << "^  aa\n  bb\n|cc";
    QTest::newRow("indent skips blank lines of a block") << Action::Indent << "^a\n\nb|" << none << "^  a\n\n  b|";
    QTest::newRow("indent a backward selection") << Action::Indent << "a|a\nb^b" << none << "  a|a\n  b^b";
    QTest::newRow("indent nests a bullet under its sibling") << Action::Indent << "- a\n- b|" << none << "- a\n  - b|";
    // A list item is nested under its previous sibling's content column: three blanks for "1. ",
    // four for "10. ".
    QTest::newRow("indent nests a numbered item under its sibling")
        << Action::Indent << "1. a\n2. b|" << none << "1. a\n   2. b|";
    QTest::newRow("indent nests under a wide number")
        << Action::Indent << "10. a\n11. b|" << none << "10. a\n    11. b|";
    // The width comes from the sibling "1. a", not from its child "- x", so the item lands at
    // column 3.
    QTest::newRow("indent nests under a sibling with children")
        << Action::Indent << "1. a\n   - x\n2. |b" << none << "1. a\n   - x\n   2. |b";
    // With no earlier sibling item, the default two blanks are used.
    QTest::newRow("indent a first item: two blanks") << Action::Indent << "text\n- |a" << none << "text\n  - |a";
    QTest::newRow("indent a task item") << Action::Indent << "- [ ] a\n- [x] |b" << none << "- [ ] a\n  - [x] |b";
    // All touched lines shift by the same three blanks, so the child "- c" stays nested under "2.
    // b".
    QTest::newRow("indent a list block keeps its shape")
        << Action::Indent << "1. a\n^2. b\n   - c|" << none << "1. a\n^   2. b\n      - c|";
    QTest::newRow("indent CJK lines") << Action::Indent << "^今天\n明天|" << none << "^  今天\n  明天|";

    // Outdent.
    QTest::newRow("outdent two blanks") << Action::Outdent << "    ab|c" << none << "  ab|c";
    // Outdent removes at most two blanks, or one tab, from the start of each touched line.
    QTest::newRow("outdent one blank") << Action::Outdent << " ab|c" << none << "ab|c";
    QTest::newRow("outdent a tab") << Action::Outdent << "\tab|c" << none << "ab|c";
    // Three blanks lose two; the cursor at column 1 falls inside the removed part and is clamped
    // to the line start.
    QTest::newRow("outdent the cursor inside the blanks") << Action::Outdent << " |  a" << none << "| a";
    QTest::newRow("outdent lines of a selection") << Action::Outdent << "  a^a\n b\nc|c" << none << "a^a\nb\nc|c";
    // A nested item moves back to its parent's column rather than by a fixed two, here removing
    // three blanks.
    QTest::newRow("outdent a nested numbered item to its parent")
        << Action::Outdent << "1. a\n   2. |b" << none << "1. a\n2. |b";
    QTest::newRow("outdent a nested bullet")
        << Action::Outdent << "- a\n  - b\n    - |c" << none << "- a\n  - b\n  - |c";
    // The blank line in between is skipped when looking for the parent "- a", so all four blanks
    // go.
    QTest::newRow("outdent finds the parent past a blank line")
        << Action::Outdent << "- a\n\n    - |b" << none << "- a\n\n- |b";

    // Line break.
    QTest::newRow("line break at the cursor") << Action::LineBreak << "ab|c" << none << "ab\n|c";
    QTest::newRow("line break at the start") << Action::LineBreak << "|abc" << none << "\n|abc";
    QTest::newRow("line break at the end") << Action::LineBreak << "abc|" << none << "abc\n|";
    // A selection is replaced by the line break, even when it spans lines.
    QTest::newRow("line break replaces a selection") << Action::LineBreak << "a^b\nc|d" << none << "a\n|d";
    QTest::newRow("line break after a surrogate pair") << Action::LineBreak << "😀|日" << none << "😀\n|日";
}

void TestInputToolbar::button()
{
    QFETCH(Action, action);
    QFETCH(QString, before);
    QFETCH(QString, clipboard);
    QFETCH(QString, after);
    const Marked in = parse(before);
    // apply returns only a Result; applied builds the new string from it, so each row covers both
    // steps.
    const InputToolbarText::Result r = InputToolbarText::apply(action, in.text, in.anchor, in.position, clipboard);
    const QString text = InputToolbarText::applied(in.text, r);
    // Comparing marked strings checks text, anchor and position in one go and shows all three when
    // a row fails.
    QCOMPARE(mark(text, r.anchor, r.position), after);
    // The new selection never splits a surrogate pair.
    for (int offset : {r.anchor, r.position})
        QVERIFY(offset == 0 || offset == text.size() || !text.at(offset).isLowSurrogate());
}

// Only the buttons that change the text give an edit; and an edit replaces only the lines it
// touches, so the rest of a long note is not rewritten.
void TestInputToolbar::onlyTextChangingButtons_giveAnEdit_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("changes");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");

    // Moves only change the selection, so changesText is false and from/to are not looked at.
    QTest::newRow("left") << Action::Left << "ab|c" << false << 0 << 0;
    QTest::newRow("line end") << Action::LineEnd << "a|bc" << false << 0 << 0;
    // Neither line starts with a blank, so there is nothing to remove and no edit.
    QTest::newRow("outdent with nothing to take") << Action::Outdent << "x\nab|c\ny" << false << 0 << 0;
    // Only the middle line is touched: from 2 and to 5 are where "abc" starts and ends in
    // "x\nabc\ny".
    QTest::newRow("indent of a middle line") << Action::Indent << "x\nab|c\ny" << true << 2 << 5;
    // An empty range at offset 1, so the break is inserted without replacing anything.
    QTest::newRow("line break") << Action::LineBreak << "a|b" << true << 1 << 1;
}

void TestInputToolbar::onlyTextChangingButtons_giveAnEdit()
{
    QFETCH(Action, action);
    QFETCH(QString, before);
    QFETCH(bool, changes);
    const Marked in = parse(before);
    // No clipboard is passed; none of these rows paste.
    const InputToolbarText::Result r = InputToolbarText::apply(action, in.text, in.anchor, in.position);
    QCOMPARE(r.changesText, changes);
    // from and to are compared only when an edit is expected.
    if (changes) {
        QTEST(r.from, "from");
        QTEST(r.to, "to");
    }
}

void TestInputToolbar::offsetsOutOfRange_areClamped()
{
    const QString text = QStringLiteral("ab");
    // A negative offset (no cursor yet) stands for the end of the text.
    QCOMPARE(InputToolbarText::apply(Action::Left, text, -1, -1).position, 1);
    // 99 is past the end of "ab" and is clamped to 2, where Right stays.
    QCOMPARE(InputToolbarText::apply(Action::Right, text, 99, 99).position, 2);
    // Since -1 is taken as the end, the break is appended after the text.
    const InputToolbarText::Result r = InputToolbarText::apply(Action::LineBreak, text, -1, -1);
    QCOMPARE(InputToolbarText::applied(text, r), QStringLiteral("ab\n"));
}

// QTEST_APPLESS_MAIN creates no application object; these tests work on strings alone.
QTEST_APPLESS_MAIN(TestInputToolbar)
#include "tst_inputtoolbar.moc"
