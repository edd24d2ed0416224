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
        QTest::addRow("two lines of one paragraph")
            << QStringLiteral("早上下雨\n下午晴") << QStringLiteral("早上下雨  \n下午晴");
        QTest::addRow("paragraphs stay paragraphs") << QStringLiteral("a\n\nb") << QStringLiteral("a\n\nb");
        QTest::addRow("last line untouched") << QStringLiteral("a\nb\n") << QStringLiteral("a  \nb\n");
        QTest::addRow("already a hard break") << QStringLiteral("a  \nb\\\nc") << QStringLiteral("a  \nb\\\nc");
        QTest::addRow("fenced code left alone")
            << QStringLiteral("x\n```\nint a;\nint b;\n```\ny") << QStringLiteral("x\n```\nint a;\nint b;\n```\ny");
        QTest::addRow("table rows left alone")
            << QStringLiteral("| a | b |\n|---|---|\n| 1 | 2 |") << QStringLiteral("| a | b |\n|---|---|\n| 1 | 2 |");
        QTest::addRow("heading left alone") << QStringLiteral("# 标题\n正文") << QStringLiteral("# 标题\n正文");
        QTest::addRow("list items") << QStringLiteral("- a\n- b") << QStringLiteral("- a  \n- b");
        QTest::addRow("line before a fence") << QStringLiteral("a\n```\nc\n```") << QStringLiteral("a\n```\nc\n```");
    }

    void keepLineBreaks()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, expected);
        QCOMPARE(PreviewText::keepLineBreaks(markdown), expected);
    }
};

QTEST_GUILESS_MAIN(TestPreviewText)
#include "tst_previewtext.moc"
