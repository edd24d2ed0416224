// How a line of Markdown is split into the looks the editor draws while the user writes.
#include "notetext/MarkdownSpans.h"

#include <QTest>

using Kind = MarkdownSpans::Kind;
using Span = MarkdownSpans::Span;
using Spans = QList<Span>;
// Registers the span list type so it can be a data column.
Q_DECLARE_METATYPE(Spans)

namespace {
// Builds a Span; start and length are UTF-16 offsets into the line.
Span sp(int start, int length, Kind kind)
{
    return {start, length, kind};
}

// Short name for marker spans, which mark the syntax characters inside a larger span.
const Kind M = Kind::Marker;

// Turns spans into "{start,length,kind}" text in list order, so a failure shows both lists
// readably and the order of spans is part of what is compared.
QString describe(const Spans &spans)
{
    QStringList parts;
    for (const Span &s : spans)
        parts.append(QStringLiteral("{%1,%2,%3}").arg(s.start).arg(s.length).arg(int(s.kind)));
    return parts.join(QLatin1Char(' '));
}
} // namespace

class TestMarkdownSpans : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void line_data();
    void line();
    void fence_carriesStateAcrossLines_data();
    void fence_carriesStateAcrossLines();
    void longLineOfUnclosedMarkers_staysPlain();
};

void TestMarkdownSpans::line_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<Spans>("expected");

    // A lone "*" with no partner stays plain, and CJK text carries no markup.
    QTest::addRow("plain text") << "今天天气很好 a*b" << Spans{};
    // Spans come outer first: the heading covers the whole line, 4 units, with the "#" marker
    // inside it.
    QTest::addRow("heading 1, the line and its marker") << "# 标题" << Spans{sp(0, 4, Kind::Heading1), sp(0, 1, M)};
    QTest::addRow("heading 3") << "### x" << Spans{sp(0, 5, Kind::Heading3), sp(0, 3, M)};
    // Six hashes and nothing else are still a heading, with the marker being the whole line.
    QTest::addRow("heading 6, alone") << "######" << Spans{sp(0, 6, Kind::Heading6), sp(0, 6, M)};
    QTest::addRow("seven hashes are no heading") << "####### x" << Spans{};
    QTest::addRow("a hash without a blank is no heading") << "#tag" << Spans{};
    QTest::addRow("a hash mid-line is no heading") << "a # b" << Spans{};
    // Inline spans follow the heading span, each one followed by its own two markers.
    QTest::addRow("bold inside a heading")
        << "## a **b**"
        << Spans{sp(0, 10, Kind::Heading2), sp(0, 2, M), sp(5, 5, Kind::Bold), sp(5, 2, M), sp(8, 2, M)};
    QTest::addRow("bold") << "a **b** c" << Spans{sp(2, 5, Kind::Bold), sp(2, 2, M), sp(5, 2, M)};
    QTest::addRow("bold with underscores") << "__b__" << Spans{sp(0, 5, Kind::Bold), sp(0, 2, M), sp(3, 2, M)};
    QTest::addRow("italic with a star") << "*i*" << Spans{sp(0, 3, Kind::Italic), sp(0, 1, M), sp(2, 1, M)};
    QTest::addRow("italic with an underscore") << "x _i_ y" << Spans{sp(2, 3, Kind::Italic), sp(2, 1, M), sp(4, 1, M)};
    QTest::addRow("underscores inside a word stay plain") << "snake_case_name" << Spans{};
    QTest::addRow("bold inside italic")
        << "*a **b** c*"
        << Spans{sp(0, 11, Kind::Italic), sp(0, 1, M), sp(3, 5, Kind::Bold), sp(3, 2, M), sp(6, 2, M), sp(10, 1, M)};
    // Of the three closing stars, the first closes the italic at 6 and the last two close the bold
    // at 7.
    QTest::addRow("italic inside bold, closed together")
        << "**a *b***"
        << Spans{sp(0, 9, Kind::Bold), sp(0, 2, M), sp(4, 3, Kind::Italic), sp(4, 1, M), sp(6, 1, M), sp(7, 2, M)};
    // Three stars open both: the outer two belong to the bold, the inner one to the italic.
    QTest::addRow("bold and italic at once")
        << "***x***"
        << Spans{sp(0, 7, Kind::Bold), sp(0, 2, M), sp(2, 3, Kind::Italic), sp(2, 1, M), sp(4, 1, M), sp(5, 2, M)};
    QTest::addRow("strike-through") << "~~gone~~" << Spans{sp(0, 8, Kind::StrikeThrough), sp(0, 2, M), sp(6, 2, M)};
    QTest::addRow("a single tilde stays plain") << "~a~" << Spans{};
    QTest::addRow("unclosed bold stays plain") << "**open and more" << Spans{};
    QTest::addRow("unclosed italic stays plain") << "a *b c" << Spans{};
    QTest::addRow("a marker before a blank opens nothing") << "a * b *" << Spans{};
    QTest::addRow("a marker after a blank closes nothing") << "*a *" << Spans{};
    QTest::addRow("unclosed backtick stays plain") << "`code" << Spans{};
    QTest::addRow("unclosed link stays plain") << "[text](no end" << Spans{};
    QTest::addRow("inline code") << "a `b` c" << Spans{sp(2, 1, M), sp(3, 1, Kind::Code), sp(4, 1, M)};
    // Inside code, "**" and "[a](b)" produce no spans; the 12 units between the backticks are one
    // Code span.
    QTest::addRow("code hides the markers in it")
        << "`**x** [a](b)`" << Spans{sp(0, 1, M), sp(1, 12, Kind::Code), sp(13, 1, M)};
    // Opened with two backticks, the single backtick at 3 is content, and only a pair closes.
    QTest::addRow("double backticks hold a single one")
        << "``a`b``" << Spans{sp(0, 2, M), sp(2, 3, Kind::Code), sp(5, 2, M)};
    // The "**" inside the code span at 5 does not close the bold, which ends at 10 instead.
    QTest::addRow("code inside bold hides a closer")
        << "**a `**` b**"
        << Spans{sp(0, 12, Kind::Bold), sp(0, 2, M), sp(4, 1, M), sp(5, 2, Kind::Code), sp(7, 1, M), sp(10, 2, M)};
    // In C++ this line is \*not\* of 7 units: both backslashes, at 0 and 5, are markers, and the
    // stars they escape stay plain.
    QTest::addRow("escaped stars stay plain") << "\\*not\\*" << Spans{sp(0, 1, M), sp(5, 1, M)};
    // The escaped star cannot close, so the first star opens nothing and only the backslash at 2
    // is marked.
    QTest::addRow("an escaped star closes nothing") << "*a\\*" << Spans{sp(2, 1, M)};
    // The target's balanced parentheses stay part of it: "](" at 7 through the final ")" is 22
    // units, and the "_" in the address opens no italic.
    QTest::addRow("link") << "see [日记](https://x.org/a_(b)) ok"
                          << Spans{sp(4, 1, M), sp(5, 2, Kind::Link), sp(7, 22, M)};
    // An empty picture text gives no Link span, only the "![" and "](...)" markers.
    QTest::addRow("picture") << "![](assets:///image/a.png)" << Spans{sp(0, 2, M), sp(2, 24, M)};
    // The Link span and the Bold span both cover the text from 1 to 6, with Link first.
    QTest::addRow("bold link text") << "[**a**](u)" << Spans{sp(0, 1, M), sp(1, 5, Kind::Link), sp(1, 5, Kind::Bold),
                                                             sp(1, 2, M), sp(4, 2, M),          sp(6, 4, M)};
    QTest::addRow("brackets without an address stay plain") << "[a] (b)" << Spans{};
    QTest::addRow("quote") << "> 引用" << Spans{sp(0, 4, Kind::Quote), sp(0, 1, M)};
    // Each ">" is a marker under one Quote span over the whole line; the "-" after them is a list
    // marker.
    QTest::addRow("nested quote with a list")
        << "> > - x" << Spans{sp(0, 7, Kind::Quote), sp(0, 1, M), sp(2, 1, M), sp(4, 1, Kind::ListMarker)};
    QTest::addRow("bullet") << "- a" << Spans{sp(0, 1, Kind::ListMarker)};
    // A leading "*" followed by a blank is a bullet, so only the later pair makes italic.
    QTest::addRow("star bullet is no italic")
        << "* a *b*" << Spans{sp(0, 1, Kind::ListMarker), sp(4, 3, Kind::Italic), sp(4, 1, M), sp(6, 1, M)};
    QTest::addRow("plus bullet, indented") << "   + a" << Spans{sp(3, 1, Kind::ListMarker)};
    // The marker span covers the number and its delimiter: "12." is 3 units.
    QTest::addRow("numbered") << "12. a" << Spans{sp(0, 3, Kind::ListMarker)};
    QTest::addRow("numbered with a parenthesis") << "1) a" << Spans{sp(0, 2, Kind::ListMarker)};
    QTest::addRow("a number without a blank is no item") << "1.5 kg" << Spans{};
    QTest::addRow("a dash without a blank is no item") << "-a" << Spans{};
    QTest::addRow("open task") << "- [ ] 买菜" << Spans{sp(0, 1, Kind::ListMarker), sp(2, 3, Kind::TaskBox)};
    // A ticked box marks the rest of the line, "洗衣服" at 6, as done; the box "[x]" is 3 units at 2.
    QTest::addRow("ticked task, its text done")
        << "- [x] 洗衣服" << Spans{sp(0, 1, Kind::ListMarker), sp(2, 3, Kind::TaskBox), sp(6, 3, Kind::DoneTask)};
    // Inline spans inside done text come after the DoneTask span and cover the same range.
    QTest::addRow("ticked task with bold text") << "1. [X] **a**"
                                                << Spans{sp(0, 2, Kind::ListMarker),
                                                         sp(3, 3, Kind::TaskBox),
                                                         sp(7, 5, Kind::DoneTask),
                                                         sp(7, 5, Kind::Bold),
                                                         sp(7, 2, M),
                                                         sp(10, 2, M)};
    QTest::addRow("a box without a list marker is no task") << "[x] a" << Spans{};
}

void TestMarkdownSpans::line()
{
    QFETCH(QString, line);
    QFETCH(Spans, expected);
    // parse takes the state the previous line left and returns this line's spans together with the
    // state for the next line.
    const MarkdownSpans::Line out = MarkdownSpans::parse(line, MarkdownSpans::outside);
    QCOMPARE(describe(out.spans), describe(expected));
    QCOMPARE(out.state, MarkdownSpans::outside);
    // The first line of a document is read with Qt's "no state" (-1).
    QCOMPARE(describe(MarkdownSpans::parse(line, -1).spans), describe(expected));
}

// Each line is read with the state the line before left; the table's text runs top to bottom.
void TestMarkdownSpans::fence_carriesStateAcrossLines_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QList<int>>("states");
    QTest::addColumn<QList<int>>("firstKinds"); // the kind of each line's first span, -1 for none

    // Kinds are compared as ints, since firstKinds uses -1 for a line without spans.
    const int fence = int(Kind::Fence);
    const int code = int(Kind::CodeBlock);
    const int b = MarkdownSpans::inBacktickFence;
    const int t = MarkdownSpans::inTildeFence;
    // Between the fences, every line is one CodeBlock span and markup such as "#" or "**" is
    // ignored; the empty line has no span but keeps the state. After the closing fence, state 0
    // lets "# heading" be read as a heading again.
    QTest::addRow("backtick block with a language")
        << QStringList{"```cpp", "# not a heading", "**not bold**", "", "```", "# heading"}
        << QList<int>{b, b, b, b, 0, 0} << QList<int>{fence, code, code, -1, fence, int(Kind::Heading1)};
    // A block is closed only by a run of its own character, and the blanks after "```" do not stop
    // that run from closing it.
    QTest::addRow("a tilde fence does not close a backtick block")
        << QStringList{"```", "~~~", "```  "} << QList<int>{b, b, 0} << QList<int>{fence, code, fence};
    // A closing run may be longer than the opening one.
    QTest::addRow("tilde block, longer closing run")
        << QStringList{"~~~", "a", "~~~~~", "b"} << QList<int>{t, t, 0, 0} << QList<int>{fence, code, fence, -1};
    // Inside the block, a run followed by text is content, not a close.
    QTest::addRow("a fence line with text after the run does not close")
        << QStringList{"```", "``` x", "```"} << QList<int>{b, b, 0} << QList<int>{fence, code, fence};
    // Two backticks are too short for a fence, so the next line is read as usual.
    QTest::addRow("two backticks open nothing")
        << QStringList{"``", "# h"} << QList<int>{0, 0} << QList<int>{-1, int(Kind::Heading1)};
    QTest::addRow("indented three spaces still opens")
        << QStringList{"   ```", "x"} << QList<int>{b, b} << QList<int>{fence, code};
    QTest::addRow("unclosed block runs to the end")
        << QStringList{"```", "a", "b"} << QList<int>{b, b, b} << QList<int>{fence, code, code};
}

void TestMarkdownSpans::fence_carriesStateAcrossLines()
{
    QFETCH(QStringList, lines);
    QFETCH(QList<int>, states);
    QFETCH(QList<int>, firstKinds);
    // Starts from -1, as for the first line of a document.
    int state = -1;
    for (int i = 0; i < lines.size(); ++i) {
        const MarkdownSpans::Line out = MarkdownSpans::parse(lines.at(i), state);
        QCOMPARE(out.state, states.at(i));
        QCOMPARE(out.spans.isEmpty() ? -1 : int(out.spans.first().kind), firstKinds.at(i));
        // A fence or code line must be a single span over the whole line, so nothing inside it is
        // styled.
        if (!out.spans.isEmpty() &&
            (out.spans.first().kind == Kind::Fence || out.spans.first().kind == Kind::CodeBlock)) {
            QCOMPARE(out.spans.size(), 1);
            QCOMPARE(out.spans.first().length, lines.at(i).size());
        }
        // The next line is read with this line's outgoing state.
        state = out.state;
    }
}

// Openers without closers do not make a long line slow to read, and leave it plain.
void TestMarkdownSpans::longLineOfUnclosedMarkers_staysPlain()
{
    // 20000 copies of a 17-unit chunk, 340000 units in all, each copy opening "*", "[", "~~", "**"
    // and "_" with no closer anywhere.
    QString line;
    for (int i = 0; i < 20000; ++i)
        line += QStringLiteral("*a [c ~~d **e _f ");
    const MarkdownSpans::Line out = MarkdownSpans::parse(line, MarkdownSpans::outside);
    // None of these openers may produce a span; the check itself is only on the result, so a slow
    // parse shows as this test's run time.
    QVERIFY(out.spans.isEmpty());
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestMarkdownSpans)
#include "tst_markdownspans.moc"
