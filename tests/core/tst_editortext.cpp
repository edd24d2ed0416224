// test-time-zones: Asia/Shanghai America/Los_Angeles
#include "DiaryFiles.h"
#include "TestDataDir.h"
#include "base/Errors.h"
#include "notetext/EditorDateUtil.h"
#include "notetext/EmojiUtil.h"
#include "notetext/MarkdownTextUtil.h"
#include "notetext/PictureUtil.h"
#include "paths/AppPath.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTest>

using Button = MarkdownTextUtil::Button;
// Registers Button with the meta-type system so it can serve as a QTest column type.
Q_DECLARE_METATYPE(Button)
Q_DECLARE_METATYPE(std::optional<QStringList>)

using namespace DiaryFiles;

namespace {
// Wraps a list in an engaged optional, so an empty pick stays distinct from a cancelled one, which
// is nullopt.
std::optional<QStringList> picked(const QStringList &paths)
{
    return paths;
}
} // namespace

// Each _data slot adds named rows, and QTest runs the matching slot once per row, with QFETCH
// reading the columns.
class TestEditorText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void toolbarButton_wrapsSelection_data();
    void toolbarButton_wrapsSelection();
    void toolbarButton_togglesMarkup_data();
    void toolbarButton_togglesMarkup();
    void codeBlock_withoutSelection_insertsAnEmptyBlock_data();
    void codeBlock_withoutSelection_insertsAnEmptyBlock();
    void tableTemplate_isFourRowsOfThreeAlignedCells();
    void picture_isAppendedAtTheEndWhateverTheCursor();
    void isPickerPicture_data();
    void isPickerPicture();
    void storePicture_copiesAndReferences();
    void storePicture_sameNameOtherBytes_keepsBoth();
    void storePicture_sameFileTwice_reusesCopy();
    void storePicture_missingOrEmptyPath_fails_data();
    void storePicture_missingOrEmptyPath_fails();
    void previewText_data();
    void previewText();
    void emoji_data();
    void emoji();
    void previewPrepass_givesEmptyPictureTextABlank();
    void moveToDate_keepsLocalTimeOfDay_data();
    void moveToDate_keepsLocalTimeOfDay();
};

void TestEditorText::toolbarButton_wrapsSelection_data()
{
    QTest::addColumn<Button>("button");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("base");
    QTest::addColumn<int>("extent");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("cursor");

    // Base and extent are the two ends of the selection in either order. Cursor is the caret
    // position after the edit has been applied.
    const QString t = QStringLiteral("hello world");
    // Bold with no selection inserts four asterisks at the caret and puts the cursor between the
    // pairs: 5 + 2 = 7.
    QTest::addRow("bold, no selection") << Button::Bold << t << 5 << 5 << "hello**** world" << 7;
    // Wrapping 6..11 puts the cursor after "world" but before the closing marker: 6 + 2 + 5 = 13.
    QTest::addRow("bold, left to right") << Button::Bold << t << 6 << 11 << "hello **world**" << 13;
    QTest::addRow("bold, right to left") << Button::Bold << t << 11 << 6 << "hello **world**" << 13;
    QTest::addRow("bold, empty text") << Button::Bold << QString() << 0 << 0 << "****" << 2;
    // At offset 0 the tildes go before the text, and the cursor lands between the pairs at 2.
    QTest::addRow("strike, no selection") << Button::StrikeThrough << t << 0 << 0 << "~~~~hello world" << 2;
    QTest::addRow("strike, right to left") << Button::StrikeThrough << t << 5 << 0 << "~~hello~~ world" << 7;
    // A task item starts on a new line: "hello", then "\n- [ ] ", then " world", with the cursor
    // after the box at 5 + 7 = 12. With a selection, the selected text becomes the item's text,
    // and the cursor lands after it at 6 + 7 + 5 = 18.
    QTest::addRow("open task mid-line") << Button::OpenTask << t << 5 << 5 << "hello\n- [ ]  world" << 12;
    QTest::addRow("open task, selection") << Button::OpenTask << t << 6 << 11 << "hello \n- [ ] world" << 18;
    QTest::addRow("ticked task, right to left") << Button::DoneTask << t << 11 << 6 << "hello \n- [x] world" << 18;
    // A link goes on a new line after a blank, with the cursor in the parentheses at 11 + 5 = 16.
    // A selection becomes the address, with the cursor after it at 5 + 5 = 10.
    QTest::addRow("link, no selection") << Button::Link << t << 11 << 11 << "hello world\n []()" << 16;
    QTest::addRow("link, selection is the address") << Button::Link << t << 0 << 5 << "\n [](hello) world" << 10;
    // The table stands on lines of its own, blank lines between it and any text; no line is cut.
    const QString table = MarkdownTextUtil::tableTemplate();
    const int tn = int(table.size());
    const QString two = QStringLiteral("line one\nline two");
    // The cursor lands right after the table: 11 + 2 + tn.
    QTest::addRow("table at the end") << Button::Table << t << 11 << 11 << t + "\n\n" + table << 13 + tn;
    QTest::addRow("table at the start of the text") << Button::Table << t << 0 << 0 << table + "\n\n" + t << tn;
    QTest::addRow("table at the start of a line")
        << Button::Table << two << 9 << 9 << "line one\n\n" + table + "\n\nline two" << 10 + tn;
    // A caret in the middle of a line puts the table after that whole line, so the line is not
    // cut.
    QTest::addRow("table mid-line, before the next line")
        << Button::Table << two << 4 << 4 << "line one\n\n" + table + "\n\nline two" << 10 + tn;
    QTest::addRow("table at the end of a line, before the next line")
        << Button::Table << two << 8 << 8 << "line one\n\n" + table + "\n\nline two" << 10 + tn;
    QTest::addRow("table mid-line on the last line")
        << Button::Table << two << 13 << 13 << two + "\n\n" + table << 19 + tn;
    QTest::addRow("table on an empty text") << Button::Table << QString() << 0 << 0 << table << tn;
    // A text ending in a break needs only one more break to leave a blank line before the table.
    QTest::addRow("table on an empty last line")
        << Button::Table << QStringLiteral("line one\n") << 9 << 9 << "line one\n\n" + table << 10 + tn;
    QTest::addRow("table on an empty line between paragraphs")
        << Button::Table << QStringLiteral("one\n\ntwo") << 4 << 4 << "one\n\n" + table + "\n\ntwo" << 5 + tn;
    // Two empty lines collapse to exactly one blank line on each side of the table.
    QTest::addRow("table on the second of two empty lines")
        << Button::Table << QStringLiteral("one\n\n\ntwo") << 5 << 5 << "one\n\n" + table + "\n\ntwo" << 5 + tn;
    QTest::addRow("table at the start of a list item")
        << Button::Table << QStringLiteral("- a\n- b") << 4 << 4 << "- a\n\n" + table + "\n\n- b" << 5 + tn;
    QTest::addRow("table at the end of a list item")
        << Button::Table << QStringLiteral("- a\n- b") << 3 << 3 << "- a\n\n" + table + "\n\n- b" << 5 + tn;
    QTest::addRow("table in the last list item")
        << Button::Table << QStringLiteral("- a\n- b") << 6 << 6 << "- a\n- b\n\n" + table << 9 + tn;
    // The selection 11..2 is kept, not replaced, and the table goes after the last line it
    // touches.
    QTest::addRow("table, selection kept, after its last line")
        << Button::Table << two << 11 << 2 << two + "\n\n" + table << 19 + tn;
    // A selection that ends just after a line break ends at the close of line one, so the table
    // goes before line two.
    QTest::addRow("table, selection of a whole line with its break")
        << Button::Table << two << 0 << 9 << "line one\n\n" + table + "\n\nline two" << 10 + tn;
    // -1 for both ends means no caret, which is treated as the end of the text: 11 + 2 = 13.
    QTest::addRow("no cursor at all: end of the text") << Button::Bold << t << -1 << -1 << "hello world****" << 13;
    // 99 is clamped to the text length, so the selection is 6..11, as in the left-to-right row.
    QTest::addRow("offsets past the end are clamped") << Button::Bold << t << 99 << 6 << "hello **world**" << 13;
    // Offsets count UTF-16 units, and the emoji takes two (1..3). Both surrogates are wrapped
    // together, and the cursor lands at 1 + 2 + 2 = 5.
    QTest::addRow("astral text stays whole")
        << Button::Bold << QStringLiteral("a😀b") << 1 << 3 << QStringLiteral("a**😀**b") << 5;
}

void TestEditorText::toolbarButton_wrapsSelection()
{
    QFETCH(Button, button);
    QFETCH(QString, text);
    QFETCH(int, base);
    QFETCH(int, extent);
    QFETCH(QString, expected);
    QFETCH(int, cursor);

    // forButton only describes the change; apply produces the new text from it, and the two are
    // checked separately.
    const MarkdownTextUtil::Edit edit = MarkdownTextUtil::forButton(button, text, base, extent);
    QCOMPARE(MarkdownTextUtil::apply(text, edit), expected);
    QCOMPARE(edit.cursor, cursor);
}

// The buttons that add markup and take it away again. Each row: the selection before, the text
// and selection after (anchor -1: a cursor alone), and the text after the same button once more
// on that selection.
void TestEditorText::toolbarButton_togglesMarkup_data()
{
    QTest::addColumn<Button>("button");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("base");
    QTest::addColumn<int>("extent");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("again");

    const QString three = QStringLiteral("one\ntwo\nthree");
    // The caret sits between the two markers at 2. Pressing again at that caret removes the empty
    // pair.
    QTest::addRow("italic, no selection: the markers around the cursor, then gone")
        << Button::Italic << "ab" << 1 << 1 << "a**b" << -1 << 2 << "ab";
    // The reversed selection 11..6 is kept around "world", each end shifted one place by the
    // opening marker: anchor 7, cursor 12.
    QTest::addRow("italic wraps the selection and keeps it")
        << Button::Italic << "hello world" << 11 << 6 << "hello *world*" << 7 << 12 << "hello world";
    // A selection 2..5 covering "*b*" loses its markers and then spans only "b": 2..3.
    QTest::addRow("italic markers inside the selection are taken away")
        << Button::Italic << "a *b* c" << 2 << 5 << "a b c" << 2 << 3 << "a *b* c";
    QTest::addRow("italic on bold text makes it both")
        << Button::Italic << "**b**" << 2 << 3 << "***b***" << 3 << 4 << "**b**";
    QTest::addRow("italic on a bold selection wraps it")
        << Button::Italic << "**b**" << 0 << 5 << "***b***" << 1 << 6 << "**b**";
    // Headings cycle through none, #, ## and ### and back to none; the caret moves with the
    // inserted text (4 + 2 = 6).
    QTest::addRow("heading on a line without one, cursor keeps its place")
        << Button::Heading << "ab\ncd" << 4 << 4 << "ab\n# cd" << -1 << 6 << "ab\n## cd";
    QTest::addRow("heading one level deeper") << Button::Heading << "## cd" << 0 << 0 << "### cd" << -1 << 4 << "cd";
    QTest::addRow("heading after the third level goes away")
        << Button::Heading << "### cd" << 6 << 6 << "cd" << -1 << 2 << "# cd";
    QTest::addRow("heading on an empty text") << Button::Heading << "" << 0 << 0 << "# " << -1 << 2 << "## ";
    // Every non-blank selected line takes the level that follows the first line's level, so "b"
    // becomes "## b" because "# a" becomes "## a".
    QTest::addRow("heading on several lines follows the first, skips blank ones")
        << Button::Heading << "# a\n\nb" << 0 << 6 << "## a\n\n## b" << 0 << 10 << "### a\n\n### b";
    QTest::addRow("quote on every selected line")
        << Button::Quote << three << 1 << 9 << "> one\n> two\n> three" << 0 << 19 << three;
    QTest::addRow("quote on a line holding the cursor")
        << Button::Quote << three << 5 << 5 << "one\n> two\nthree" << -1 << 7 << three;
    QTest::addRow("quote added to the lines lacking it")
        << Button::Quote << "> a\nb" << 0 << 5 << "> a\n> b" << 0 << 7 << "a\nb";
    // The selection 0..4 ends at the start of "two", so only "one" is quoted.
    QTest::addRow("a selection ending at a line's start leaves that line")
        << Button::Quote << three << 0 << 4 << "> one\ntwo\nthree" << 0 << 5 << three;
    QTest::addRow("bullets, blank lines between left alone")
        << Button::BulletList << "a\n\n  b" << 0 << 6 << "- a\n\n  - b" << 0 << 10 << "a\n\n  b";
    // "1. a" turns into a bullet, and the existing "* b" is left as it is. Pressing again removes
    // both markers.
    QTest::addRow("bullets in place of numbers, other bullets kept")
        << Button::BulletList << "1. a\n* b" << 0 << 8 << "- a\n* b" << 0 << 7 << "a\nb";
    QTest::addRow("bullet on an empty line") << Button::BulletList << "" << 0 << 0 << "- " << -1 << 2 << "";
    QTest::addRow("numbers counted down the lines")
        << Button::NumberedList << three << 0 << 13 << "1. one\n2. two\n3. three" << 0 << 22 << three;
    // Numbering starts again at 1 whatever number was there before ("7."), and the leading spaces
    // of "c" are kept.
    QTest::addRow("numbers renumber a mixed list, indent kept")
        << Button::NumberedList << "7. a\n- b\n  c" << 0 << 12 << "1. a\n2. b\n  3. c" << 0 << 16 << "a\nb\n  c";
    // The number replaces only the bullet, so the task box stays. Pressing again removes the
    // number and leaves "[ ] a".
    QTest::addRow("numbers on a task item keep its box")
        << Button::NumberedList << "- [ ] a" << 7 << 7 << "1. [ ] a" << -1 << 8 << "[ ] a";
    // The selection 1..3 touches lines a and b, so only they are fenced and c stays outside.
    QTest::addRow("code block around the selected lines")
        << Button::CodeBlock << "a\nb\nc" << 1 << 3 << "```\na\nb\n```\nc" << 0 << 11 << "a\nb\nc";
    QTest::addRow("code block fences taken away")
        << Button::CodeBlock << "```\nx\n```" << 0 << 9 << "x" << 0 << 1 << "```\nx\n```";
}

void TestEditorText::toolbarButton_togglesMarkup()
{
    QFETCH(Button, button);
    QFETCH(QString, text);
    QFETCH(int, base);
    QFETCH(int, extent);
    QFETCH(QString, expected);
    QFETCH(int, anchor);
    QFETCH(int, cursor);
    QFETCH(QString, again);

    const MarkdownTextUtil::Edit edit = MarkdownTextUtil::forButton(button, text, base, extent);
    const QString after = MarkdownTextUtil::apply(text, edit);
    QCOMPARE(after, expected);
    QCOMPARE(edit.anchor, anchor);
    QCOMPARE(edit.cursor, cursor);

    const MarkdownTextUtil::Edit second =
        MarkdownTextUtil::forButton(button, after, anchor < 0 ? cursor : anchor, cursor);
    QCOMPARE(MarkdownTextUtil::apply(after, second), again);
}

// Without a selection the code block button inserts an empty block on lines of its own.
void TestEditorText::codeBlock_withoutSelection_insertsAnEmptyBlock_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("at");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("cursor");

    // Cursor 4 is on the empty line inside the fences, just past the opening "```\n".
    QTest::addRow("empty text") << "" << 0 << "```\n\n```" << 4;
    QTest::addRow("empty line between two") << "a\n\nb" << 2 << "a\n```\n\n```\nb" << 6;
    // A caret in the middle of "abc" puts the block below that line, with the cursor inside it at
    // 4 + 4 = 8.
    QTest::addRow("mid-line: below the line") << "abc\nd" << 1 << "abc\n```\n\n```\nd" << 8;
}

void TestEditorText::codeBlock_withoutSelection_insertsAnEmptyBlock()
{
    QFETCH(QString, text);
    QFETCH(int, at);
    const MarkdownTextUtil::Edit edit = MarkdownTextUtil::forButton(Button::CodeBlock, text, at, at);
    QTEST(MarkdownTextUtil::apply(text, edit), "expected");
    QTEST(edit.cursor, "cursor");
    QCOMPARE(edit.anchor, -1);
}

void TestEditorText::tableTemplate_isFourRowsOfThreeAlignedCells()
{
    const QString table = MarkdownTextUtil::tableTemplate();
    // The template has no break at either end; the button code adds the surrounding blank lines.
    QVERIFY(!table.startsWith(QLatin1Char('\n')));
    QVERIFY(table.endsWith(QLatin1Char('|')));
    const QStringList rows = table.split(QLatin1Char('\n'));
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows[0], QStringLiteral("| 左对齐 | 右对齐 | 居中对齐 |"));
    // The colons set left, right and centre alignment for the three columns, in Markdown table
    // syntax.
    QCOMPARE(rows[1], QStringLiteral("| :-----| ----: | :----: |"));
    QCOMPARE(rows[2], QStringLiteral("| 单元格 | 单元格 | 单元格 |"));
    QCOMPARE(rows[3], rows[2]);

    // Inserted after a selected word, the word comes after the template and the cursor after it.
    const QString text = QStringLiteral("ab");
    // The template is the start text and the end is empty, so the selected "ab" follows the
    // template, and the cursor lands after it at tn + 2.
    const auto edit = MarkdownTextUtil::addWrapWithStartEnd(text, 0, 2, table, QString());
    QCOMPARE(MarkdownTextUtil::apply(text, edit), table + QStringLiteral("ab"));
    QCOMPARE(edit.cursor, int(table.size() + 2));
}

void TestEditorText::picture_isAppendedAtTheEndWhateverTheCursor()
{
    const QString text = QStringLiteral("line one\nline two");
    // The picture ignores any caret and goes at the end after a break and a blank. from and to are
    // both the text length, so nothing is replaced.
    const auto edit = MarkdownTextUtil::appendPicture(text, QStringLiteral("assets:///image/cat.png"));
    QCOMPARE(MarkdownTextUtil::apply(text, edit), text + QStringLiteral("\n ![](assets:///image/cat.png)"));
    QCOMPARE(edit.from, int(text.size()));
    QCOMPARE(edit.to, int(text.size()));
}

void TestEditorText::isPickerPicture_data()
{
    QTest::addColumn<std::optional<QStringList>>("picked");
    QTest::addColumn<bool>("picture");

    // Only a single non-empty path counts; a cancelled pick, an empty pick and two files are all
    // rejected.
    QTest::addRow("cancelled") << std::optional<QStringList>() << false;
    QTest::addRow("nothing picked") << picked({}) << false;
    QTest::addRow("two files") << picked({"/a.png", "/b.png"}) << false;
    QTest::addRow("empty path") << picked({QString()}) << false;
    QTest::addRow("png") << picked({"/p/cat.png"}) << true;
    // The check ignores case, for both PNG and JPG.
    QTest::addRow("upper-case PNG") << picked({"/p/CAT.PNG"}) << true;
    QTest::addRow("upper-case JPG") << picked({"C:\\p\\dog.JPG"}) << true;
    QTest::addRow("jpeg") << picked({"/p/dog.jpeg"}) << true;
    // "notajpg" is accepted and "notajpeg" is not, so a name ending in "jpg" passes even without a
    // dot, while "jpeg" needs its dot.
    QTest::addRow("jpg without a dot") << picked({"/p/notajpg"}) << true;
    QTest::addRow("jpeg without its dot") << picked({"/p/notajpeg"}) << false;
    QTest::addRow("gif") << picked({"/p/a.gif"}) << false;
    QTest::addRow("webp") << picked({"/p/a.WEBP"}) << false;
}

void TestEditorText::isPickerPicture()
{
    QFETCH(std::optional<QStringList>, picked);
    QFETCH(bool, picture);
    QCOMPARE(PictureUtil::isPickerPicture(picked), picture);
}

void TestEditorText::storePicture_copiesAndReferences()
{
    TestDataDir data;
    // The name contains a space and parentheses, to show how the stored name is formed.
    const QString source = data.filePath(QStringLiteral("holiday photo (1).png"));
    writeFile(source, "first");

    const QString ref = PictureUtil::storePicture(source);
    QCOMPARE(ref, QStringLiteral("assets:///image/holiday_photo__1_.png"));
    QCOMPARE(readFile(AppPath::resolveAssetPath(ref)), QByteArray("first"));
    // The source file stays in place: the picture is copied, not moved.
    QVERIFY(QFile::exists(source));
}

void TestEditorText::storePicture_sameNameOtherBytes_keepsBoth()
{
    TestDataDir data;
    QDir().mkpath(data.filePath(QStringLiteral("a")));
    QDir().mkpath(data.filePath(QStringLiteral("b")));
    QDir().mkpath(data.filePath(QStringLiteral("c")));
    writeFile(data.filePath(QStringLiteral("a/cat.png")), "cat A");
    writeFile(data.filePath(QStringLiteral("b/cat.png")), "cat B");
    writeFile(data.filePath(QStringLiteral("c/cat.png")), "cat C");

    // Three files share a name but hold different bytes. The second and third are stored with -1
    // and -2 before the extension.
    const QString first = PictureUtil::storePicture(data.filePath(QStringLiteral("a/cat.png")));
    const QString second = PictureUtil::storePicture(data.filePath(QStringLiteral("b/cat.png")));
    const QString third = PictureUtil::storePicture(data.filePath(QStringLiteral("c/cat.png")));
    QCOMPARE(first, QStringLiteral("assets:///image/cat.png"));
    QCOMPARE(second, QStringLiteral("assets:///image/cat-1.png"));
    QCOMPARE(third, QStringLiteral("assets:///image/cat-2.png"));
    QCOMPARE(readFile(AppPath::resolveAssetPath(first)), QByteArray("cat A"));
    QCOMPARE(readFile(AppPath::resolveAssetPath(second)), QByteArray("cat B"));
    QCOMPARE(readFile(AppPath::resolveAssetPath(third)), QByteArray("cat C"));

    // The second file again finds its own copy.
    QCOMPARE(PictureUtil::storePicture(data.filePath(QStringLiteral("b/cat.png"))), second);
}

void TestEditorText::storePicture_sameFileTwice_reusesCopy()
{
    TestDataDir data;
    const QString source = data.filePath(QStringLiteral("dog.jpg"));
    writeFile(source, "dog");
    const QString ref = PictureUtil::storePicture(source);
    // The same file stored twice gives the same reference.
    QCOMPARE(PictureUtil::storePicture(source), ref);
    // The copy itself, stored again, stays where it is.
    QCOMPARE(PictureUtil::storePicture(AppPath::resolveAssetPath(ref)), ref);
    // Only one copy exists in the image folder after the three calls.
    QCOMPARE(QDir(AppPath::getImageDir()).entryList(QDir::Files), QStringList{QStringLiteral("dog.jpg")});
}

void TestEditorText::storePicture_missingOrEmptyPath_fails_data()
{
    QTest::addColumn<QString>("path");
    // Empty, missing and folder paths each throw FileError and leave the image folder empty.
    QTest::addRow("empty") << QString();
    QTest::addRow("missing") << QStringLiteral("/no/such/file.png");
    QTest::addRow("a folder") << QStringLiteral("/");
}

void TestEditorText::storePicture_missingOrEmptyPath_fails()
{
    QFETCH(QString, path);
    TestDataDir data;
    QVERIFY_THROWS_EXCEPTION(FileError, PictureUtil::storePicture(path));
    QVERIFY(QDir(AppPath::getImageDir()).isEmpty());
}

void TestEditorText::previewText_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("assetsDir");
    QTest::addColumn<QString>("expected");

    QTest::addRow("unix folder") << "a ![](assets:///image/x.png) b ![](assets:///image/y.jpg)"
                                 << "/home/u/Documents/assets/"
                                 << "a ![](file:///home/u/Documents/assets/image/x.png) b "
                                    "![](file:///home/u/Documents/assets/image/y.jpg)";
    QTest::addRow("windows folder") << "![](assets:///image/x.png)"
                                    << "C:\\Users\\u\\Documents\\assets\\"
                                    << "![](file:///C:/Users/u/Documents/assets/image/x.png)";
    // A blank in the folder path is percent-encoded as %20.
    QTest::addRow("blank in folder") << "![](assets:///image/x.png)"
                                     << "/home/a b/assets/"
                                     << "![](file:///home/a%20b/assets/image/x.png)";
    QTest::addRow("no reference") << "plain *text*"
                                  << "/x/"
                                  << "plain *text*";
}

void TestEditorText::previewText()
{
    QFETCH(QString, content);
    QFETCH(QString, assetsDir);
    QFETCH(QString, expected);
    QCOMPARE(PictureUtil::previewText(content, assetsDir), expected);
}

void TestEditorText::emoji_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QString>("expected");

    QTest::addRow("known code") << "I am :smile: today" << QStringLiteral("I am 😄 today");
    QTest::addRow("plus and digits") << ":+1: :100:" << QStringLiteral("👍 💯");
    // Shortcodes match with case intact, so ":Smile:" is not replaced.
    QTest::addRow("upper case stays") << "I am :Smile: today"
                                      << "I am :Smile: today";
    QTest::addRow("unknown stays") << ":no_such_emoji_name:"
                                   << ":no_such_emoji_name:";
    // ":30:" is unknown, so its closing colon can open the next code, and ":smile:" is replaced.
    QTest::addRow("unknown closing colon opens the next") << "at 10:30:smile:" << QStringLiteral("at 10:30😄");
    QTest::addRow("code span stays") << "`:smile:` and :smile:" << QStringLiteral("`:smile:` and 😄");
    // A span opened by two backticks closes only at the next pair, so the single backtick inside
    // does not end it.
    QTest::addRow("double backtick span") << "``a ` :smile:`` :tada:" << QStringLiteral("``a ` :smile:`` 🎉");
    QTest::addRow("unclosed backtick is text") << "` :smile:" << QStringLiteral("` 😄");
    QTest::addRow("fenced block stays") << "```\n:smile:\n```\n:smile:" << QStringLiteral("```\n:smile:\n```\n😄");
    // The fence is closed by a tilde fence at least as long as the opening one (four against
    // three), and its info string does not stop it from opening.
    QTest::addRow("tilde fence with language")
        << "~~~md\n:tada:\n~~~~\n:tada:" << QStringLiteral("~~~md\n:tada:\n~~~~\n🎉");
    QTest::addRow("unclosed fence runs to the end") << "```\n:smile:"
                                                    << "```\n:smile:";
    // Colons with nothing matching between them are left as text.
    QTest::addRow("lone colons") << "a: b :: c :"
                                 << "a: b :: c :";
}

void TestEditorText::emoji()
{
    QFETCH(QString, markdown);
    QFETCH(QString, expected);
    QCOMPARE(EmojiUtil::replaceShortcodes(markdown), expected);
    // The shortcode table has more than 1000 entries.
    QVERIFY(EmojiUtil::tableSize() > 1000);
}

void TestEditorText::previewPrepass_givesEmptyPictureTextABlank()
{
    // prepareForPreview gives an empty alt text a single blank, leaves alt text that is already
    // there and code spans alone, and replaces shortcodes. replaceShortcodes on its own leaves the
    // empty alt as it is.
    QCOMPARE(EmojiUtil::prepareForPreview(QStringLiteral("a ![](x.png) ![cat](y.png) `![](z)` :tada:")),
             QStringLiteral("a ![ ](x.png) ![cat](y.png) `![](z)` 🎉"));
    QCOMPARE(EmojiUtil::replaceShortcodes(QStringLiteral("![](x.png)")), QStringLiteral("![](x.png)"));
}

void TestEditorText::moveToDate_keepsLocalTimeOfDay_data()
{
    QTest::addColumn<QDateTime>("before");
    QTest::addColumn<QDate>("day");

    // The rows are local times in the zone the test runs under; the 250 ms must survive the move
    // as well.
    QTest::addRow("late evening") << QDateTime(QDate(2024, 3, 5), QTime(23, 30, 15, 250)) << QDate(2023, 5, 1);
    QTest::addRow("just after midnight") << QDateTime(QDate(2024, 3, 5), QTime(0, 5)) << QDate(2023, 5, 1);
    // In Los Angeles, January and July fall on opposite sides of a daylight-saving change, so the
    // UTC offset differs between the two dates.
    QTest::addRow("across a daylight-saving change")
        << QDateTime(QDate(2024, 1, 10), QTime(12, 0)) << QDate(2024, 7, 10);
}

void TestEditorText::moveToDate_keepsLocalTimeOfDay()
{
    QFETCH(QDateTime, before);
    QFETCH(QDate, day);

    // The result is checked on local date and time of day, not on the millisecond difference, so a
    // change of UTC offset between the dates still passes.
    const int64_t moved = EditorDateUtil::moveToDate(before.toMSecsSinceEpoch(), day);
    const QDateTime after = QDateTime::fromMSecsSinceEpoch(moved);
    QCOMPARE(after.date(), day);
    QCOMPARE(after.time(), before.time());
}

QTEST_GUILESS_MAIN(TestEditorText)
#include "tst_editortext.moc"
