// Formulas found in a note's Markdown, and the typesetter's SVG made fit for a plain renderer.
#include "math/MathMarkdown.h"
#include "math/MathSvg.h"

#include <QTest>

class TestMathText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void find_data();
    void find();
    void place_swapsFormulasForPictures_andKeepsTheRest();
    void place_textWithoutDollars_isUntouched();
    void svg_sizesFromTheViewBox_andDepthBelowTheBaseline();
    void svg_takesTheTextColour_andRulesGetStrokes();
    void svg_withoutViewBox_isInvalid_data();
    void svg_withoutViewBox_isInvalid();
};

// Each row: the Markdown, and the formulas found as "tex" (inline) or "$$tex" (display), joined by "|".
void TestMathText::find_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QString>("expected");
    QTest::addRow("inline") << "质能 $E=mc^2$ 方程"
                            << "E=mc^2";
    QTest::addRow("two inline") << "$a$ and $b_1$"
                                << "a|b_1";
    // A display formula's tex has the newlines next to its "$$" removed, leaving \frac{a}{b}.
    QTest::addRow("display on its own lines") << "前\n\n$$\n\\frac{a}{b}\n$$\n\n后"
                                              << "$$\\frac{a}{b}";
    QTest::addRow("display in a line") << "看 $$x^2$$ 这里"
                                       << "$$x^2";
    // The text between "$5" and "$6" ends in a blank, so these dollars pair into nothing.
    QTest::addRow("prices are not math") << "花了 $5 和 $6"
                                         << "";
    // A blank right after the opening dollar or right before the closing one means the pair is no
    // formula.
    QTest::addRow("space inside the dollars") << "$ a $ and $b $"
                                              << "";
    // A digit right after the closing dollar makes "$a$1" plain text; the later "$b$" is still
    // found.
    QTest::addRow("digit after the closing dollar") << "$a$1 then $b$"
                                                    << "b";
    // Escaped dollars neither open nor close, and one inside a formula is kept in its tex.
    QTest::addRow("escaped dollars") << "\\$a\\$ and $c\\$d$"
                                     << "c\\$d";
    QTest::addRow("empty display") << "$$ $$"
                                   << "";
    // An inline formula must end on its own line; a display formula may span lines, but not a
    // blank line.
    QTest::addRow("inline does not cross lines") << "$a\nb$"
                                                 << "";
    QTest::addRow("display stops at a blank line") << "$$a\n\nb$$"
                                                   << "";
    QTest::addRow("code span") << "`$a$` and $b$"
                               << "b";
    // The lone dollar in "$6" does not pair with the dollars inside the code span, which are
    // hidden.
    QTest::addRow("code span after a lone dollar") << "花了 $6，`$x$` 和 $$y$$"
                                                   << "$$y";
    // The "$$" inside backticks is code, and nothing at all is found here.
    QTest::addRow("code span inside display marks") << "$$a `$$` b$$"
                                                    << "";
    // Double backticks make a code span that can hold a single backtick, so "$a$" is code and only
    // "$c$" counts.
    QTest::addRow("double backtick code span") << "``x ` $a$`` $c$"
                                               << "c";
    // A backtick without a partner is plain text, so the formula after it is found.
    QTest::addRow("unclosed backtick is text") << "`$a$"
                                               << "a";
    // Dollars in fenced code are ignored, in both inline and display form.
    QTest::addRow("fenced code") << "```\n$a$\n$$b$$\n```\n$c$"
                                 << "c";
    QTest::addRow("tilde fence with a longer close") << "~~~\n$a$\n~~~~\n$c$"
                                                     << "c";
    // A tilde line does not close a backtick fence, so "$a$" is still inside code.
    QTest::addRow("backtick fence not closed by tildes") << "```\n~~~\n$a$\n```\n$c$"
                                                         << "c";
    // Four blanks after a blank line make indented code; without the blank line, or inside a list
    // item, the indented line is text.
    QTest::addRow("indented code") << "text\n\n    $a$\n\n$c$"
                                   << "c";
    QTest::addRow("indented continuation is text") << "text\n      $a$"
                                                   << "a";
    QTest::addRow("indented in a list is text") << "- item\n\n    $a$"
                                                << "a";
    QTest::addRow("CJK around and inside") << "设$x=甲$，则"
                                           << "x=甲";
}

void TestMathText::find()
{
    QFETCH(QString, markdown);
    QFETCH(QString, expected);
    QStringList found;
    for (const MathMarkdown::Formula &f : MathMarkdown::find(markdown))
        found << (f.display ? QStringLiteral("$$") : QString()) + f.tex;
    QCOMPARE(found.join(QLatin1Char('|')), expected);
}

void TestMathText::place_swapsFormulasForPictures_andKeepsTheRest()
{
    const QString markdown = QStringLiteral("设 $x$ 与 `$y$`：\n\n$$\n  x+1\n$$\n尾 $z$");
    // place replaces each formula's source with a picture whose address is the given prefix
    // followed by the formula's index, counted from 0 in text order.
    const MathMarkdown::Placed placed = MathMarkdown::place(markdown, QStringLiteral("m:"));
    // The display block, "$$" lines included, becomes one "![](m:1)" line, the blank line before
    // it is kept, and the code span `$y$` is left as written.
    QCOMPARE(placed.markdown, QStringLiteral("设 ![](m:0) 与 `$y$`：\n\n![](m:1)\n尾 ![](m:2)"));
    QCOMPARE(placed.formulas.size(), 3);
    // Formula takes tex, source and display in that order: the tex has no dollars, and the source
    // is exactly as it stood.
    QCOMPARE(placed.formulas[0], (MathMarkdown::Formula{QStringLiteral("x"), QStringLiteral("$x$"), false}));
    // The display formula's tex is trimmed to "x+1", while its source keeps the newlines and the
    // indent.
    QCOMPARE(placed.formulas[1], (MathMarkdown::Formula{QStringLiteral("x+1"), QStringLiteral("$$\n  x+1\n$$"), true}));
    QCOMPARE(placed.formulas[2].source, QStringLiteral("$z$"));
}

void TestMathText::place_textWithoutDollars_isUntouched()
{
    const QString markdown = QStringLiteral("# 标题\n\n`code` 与 ```块```\n");
    const MathMarkdown::Placed placed = MathMarkdown::place(markdown, QStringLiteral("m:"));
    // With nothing found, the Markdown comes back unchanged, including the triple backticks inside
    // a line.
    QCOMPARE(placed.markdown, markdown);
    QVERIFY(placed.formulas.isEmpty());
}

void TestMathText::svg_sizesFromTheViewBox_andDepthBelowTheBaseline()
{
    const QString svg =
        QStringLiteral(R"(<svg style="vertical-align: -0.798ex;" xmlns="http://www.w3.org/2000/svg" width="1.842ex" )"
                       R"(height="2.395ex" viewBox="0 -705.8 814.1 1058.6"><g stroke="currentColor"></g></svg>)");
    // Sizes come from the viewBox divided by 1000: 814.1 gives a width of 0.8141 and 1058.6 a
    // height of 1.0586, and the depth is the height minus the 705.8 above the baseline, (1058.6 -
    // 705.8) / 1000 = 0.3528.
    const MathSvg::Box box = MathSvg::prepare(svg, QStringLiteral("#123456"));
    QVERIFY(box.isValid());
    QCOMPARE(box.width, 0.8141);
    QCOMPARE(box.height, 1.0586);
    QCOMPARE(box.depth, 0.3528);
    const QString out = QString::fromUtf8(box.svg);
    // The ex-based width and height and the vertical-align style are removed from the output,
    // while the viewBox stays as it was.
    QVERIFY2(!out.contains(QLatin1String("ex\"")), qPrintable(out));
    QVERIFY(!out.contains(QLatin1String("style=")));
    QVERIFY(out.contains(QLatin1String("viewBox=\"0 -705.8 814.1 1058.6\"")));
}

void TestMathText::svg_takesTheTextColour_andRulesGetStrokes()
{
    const QString svg = QStringLiteral(
        R"(<svg viewBox="0 -1000 3000 2000"><g stroke="currentColor" fill="currentColor" stroke-width="0">)"
        R"(<line data-line="v" class="mjx-dashed" x1="1" y1="2" x2="3" y2="4"></line>)"
        R"(<line data-line="h" class="mjx-dotted" x1="1" y1="2" x2="3" y2="4"></line>)"
        R"(<rect data-frame="true" x="0" y="0" width="5" height="5"></rect>)"
        R"(<line x1="0" y1="0" x2="1" y2="1" stroke-width="67"></line></g></svg>)");
    const QString out = QString::fromUtf8(MathSvg::prepare(svg, QStringLiteral("#abcdef")).svg);
    // The group's two currentColor values, stroke and fill, both become the given colour, so it
    // appears exactly twice.
    QVERIFY(!out.contains(QLatin1String("currentColor")));
    QCOMPARE(out.count(QLatin1String("\"#abcdef\"")), 2);
    // Dashed and dotted rules and the frame rect get a stroke width of 70 and no fill, appended
    // after their own attributes; dashes use "140", and dots a round cap with "0,140".
    QVERIFY(out.contains(QLatin1String(
        R"(class="mjx-dashed" x1="1" y1="2" x2="3" y2="4" stroke-width="70" fill="none" stroke-dasharray="140">)")));
    QVERIFY(out.contains(QLatin1String(R"(stroke-linecap="round" stroke-dasharray="0,140">)")));
    QVERIFY(out.contains(QLatin1String(R"(height="5" stroke-width="70" fill="none">)")));
    // A rule that has its own stroke keeps it.
    QVERIFY(out.contains(QLatin1String(R"(<line x1="0" y1="0" x2="1" y2="1" stroke-width="67"></line>)")));
}

void TestMathText::svg_withoutViewBox_isInvalid_data()
{
    QTest::addColumn<QString>("svg");
    // The prepared box is invalid for input with no svg element, no viewBox, fewer than four
    // numbers, a zero width, or numbers that do not parse.
    QTest::addRow("no svg") << "<merror>x</merror>";
    QTest::addRow("no viewBox") << R"(<svg width="1ex"></svg>)";
    QTest::addRow("three numbers") << R"(<svg viewBox="0 1 2"></svg>)";
    QTest::addRow("zero width") << R"(<svg viewBox="0 -1 0 2"></svg>)";
    QTest::addRow("not numbers") << R"(<svg viewBox="a b c d"></svg>)";
}

void TestMathText::svg_withoutViewBox_isInvalid()
{
    QFETCH(QString, svg);
    QVERIFY(!MathSvg::prepare(svg, QStringLiteral("#000000")).isValid());
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestMathText)
#include "tst_mathtext.moc"
