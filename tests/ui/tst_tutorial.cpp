// The tutorial centre: every tutorial renders with all its pictures, relative picture paths
// become resource addresses, the search box finds words in the tutorials' text, and F1 and the
// panels' help icon open the page.
#include "AppInstanceFixture.h"
#include "TestContext.h"
#include "controls/IconButton.h"
#include "editor/MarkdownPreviewWidget.h"
#include "image/AppImage.h"
#include "math/MathRenderer.h"
#include "shell/HomeLeftPanel.h"
#include "shell/HomeNavButton.h"
#include "shell/HomePage.h"
#include "shell/MainWindow.h"
#include "state/SettingProvider.h"
#include "state/UserProvider.h"
#include "store/AppDB.h"
#include "tutorial/TutorialCatalog.h"
#include "tutorial/TutorialWidget.h"
#include <QNetworkAccessManager>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

#include <memory>

namespace {

// The addresses of every picture in the preview's document.
QList<QUrl> picturesIn(const MarkdownPreviewWidget *preview)
{
    QList<QUrl> urls;
    // Walks every text block and, within it, every fragment; a fragment is a picture when its
    // character format is an image format, and the format's name is the picture's address as it
    // stands after the Markdown was rendered.
    for (QTextBlock block = preview->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat())
                urls << QUrl(format.toImageFormat().name());
        }
    }
    return urls;
}

// The pictures that did not load once the preview has settled.
QStringList brokenPictures(AppImage &images, const MarkdownPreviewWidget *preview)
{
    QStringList broken;
    for (const QUrl &url : picturesIn(preview)) {
        // A picture counts as broken when the preview holds nothing for its address or the shared
        // AppImage reports that address as failed; either one alone is enough.
        if (!preview->hasPicture(url) || images.hasFailed(url.toString()))
            broken << url.toString();
    }
    return broken;
}

// Maps catalog indexes to titles in the given order, so comparing the result also checks the order
// in which tutorials are listed.
QStringList titlesOf(const QList<int> &indexes)
{
    QStringList titles;
    for (int i : indexes)
        titles << TutorialCatalog::all().at(i).title;
    return titles;
}

} // namespace

class TestTutorial : public QObject
{
    Q_OBJECT

private:
    // The pictures of the previews; both outlive every page of a test.
    QNetworkAccessManager m_network;
    // Built from m_network, so m_network must stay declared before it and is therefore constructed
    // first.
    AppImage m_images{m_network};
    MathRenderer m_math;

private Q_SLOTS:
    void everyTutorialShowsItsPictures_data();
    void everyTutorialShowsItsPictures();
    void missingPictureIsCaught();
    void relativePicturePaths_data();
    void relativePicturePaths();
    void searchFindsWords_data();
    void searchFindsWords();
    void searchWithoutMatchKeepsTheTutorialShown();
    void f1AndHelpIconOpenThePage_data();
    void f1AndHelpIconOpenThePage();
};

void TestTutorial::everyTutorialShowsItsPictures_data()
{
    // One row per catalog entry, named after its file; the QVERIFY makes an empty catalog fail
    // instead of passing with no rows.
    QTest::addColumn<int>("index");
    const QList<TutorialCatalog::Tutorial> &all = TutorialCatalog::all();
    QVERIFY(!all.isEmpty());
    for (int i = 0; i < all.size(); ++i)
        QTest::addRow("%s", qPrintable(all[i].file)) << i;
}

void TestTutorial::everyTutorialShowsItsPictures()
{
    QFETCH(int, index);
    const TutorialCatalog::Tutorial &tutorial = TutorialCatalog::all().at(index);
    // Each tutorial must open with a level-one heading; the title check at the end then proves it
    // was rendered.
    QVERIFY(tutorial.markdown.startsWith(QLatin1String("# ")));
    QVERIFY(!tutorial.title.isEmpty());

    TutorialWidget page(m_images, m_math);
    page.resize(900, 640);
    page.show();
    page.showTutorial(index);
    QCOMPARE(page.currentTutorial(), index);
    MarkdownPreviewWidget *preview = page.preview();
    // Waits up to ten seconds until no picture is still loading; before that, a picture that is
    // only late would look broken.
    QVERIFY(QTest::qWaitFor([&] { return preview->pendingPictures() == 0; }, 10000));
    const QList<QUrl> pictures = picturesIn(preview);
    QVERIFY2(!pictures.isEmpty(), "each tutorial is illustrated");
    for (const QUrl &url : pictures)
        QCOMPARE(url.scheme(), QStringLiteral("qrc"));
    QCOMPARE(brokenPictures(m_images, preview), QStringList());
    // The text is rendered, not shown as Markdown source.
    QVERIFY(!preview->toPlainText().contains(QLatin1String("](pictures/")));
    QVERIFY(preview->toPlainText().contains(tutorial.title));
}

void TestTutorial::missingPictureIsCaught()
{
    // The check above would notice a picture that is not shipped.
    MarkdownPreviewWidget preview(m_images, m_math);
    preview.resize(600, 400);
    preview.show();
    // The Markdown goes through previewMarkdown first, so pictures/no-such-picture.svg becomes
    // qrc:/assets/tutorials/pictures/no-such-picture.svg; start.svg loads, so exactly that one
    // address is expected to be broken.
    preview.setPreviewMarkdown(TutorialCatalog::previewMarkdown(
        QStringLiteral("# t\n\n![a](pictures/start.svg)\n\n![b](pictures/no-such-picture.svg)\n")));
    QVERIFY(QTest::qWaitFor([&] { return preview.pendingPictures() == 0; }, 10000));
    QCOMPARE(brokenPictures(m_images, &preview),
             QStringList{QStringLiteral("qrc:/assets/tutorials/pictures/no-such-picture.svg")});
}

void TestTutorial::relativePicturePaths_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QString>("expected");
    // The rows show the rule: only a picture path without a scheme gets qrc:/assets/tutorials/ put
    // in front; each picture on a line is rewritten, https and file addresses are kept, and a
    // plain link without "!" is left alone.
    QTest::newRow("relative") << "![图](pictures/a.svg)"
                              << "![图](qrc:/assets/tutorials/pictures/a.svg)";
    QTest::newRow("two on a line") << "![](pictures/a.svg) ![](pictures/b.svg)"
                                   << "![](qrc:/assets/tutorials/pictures/a.svg) "
                                      "![](qrc:/assets/tutorials/pictures/b.svg)";
    QTest::newRow("web address stays") << "![](https://example.com/a.png)"
                                       << "![](https://example.com/a.png)";
    QTest::newRow("file address stays") << "![](file:///tmp/a.png)"
                                        << "![](file:///tmp/a.png)";
    QTest::newRow("a link is not a picture") << "[看这里](pictures/a.svg)"
                                             << "[看这里](pictures/a.svg)";
}

void TestTutorial::relativePicturePaths()
{
    QFETCH(QString, markdown);
    QFETCH(QString, expected);
    QCOMPARE(TutorialCatalog::previewMarkdown(markdown), expected);
}

void TestTutorial::searchFindsWords_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QString>("marked"); // what the preview selects, ignoring case
    // Each row gives the query, the titles expected in listing order, and the text the preview
    // should select; for a query of several words the selection is the first word.
    QTest::newRow("the WebDAV example account")
        << "dav.example.com" << QStringList{QStringLiteral("备份：本地文件夹与 WebDAV")} << "dav.example.com";
    QTest::newRow("any case") << "pagedown" << QStringList{QStringLiteral("搜索与日历")} << "PageDown";
    QTest::newRow("Chinese word") << "每日目标" << QStringList{QStringLiteral("统计与每日目标")} << "每日目标";
    QTest::newRow("every word must be there")
        << "note.db 恢复" << QStringList{QStringLiteral("数据在哪里，怎样换电脑")} << "note.db";
    QTest::newRow("in several tutorials")
        << "Ctrl+G" << QStringList{QStringLiteral("搜索与日历"), QStringLiteral("键盘快捷键")} << "Ctrl+G";
}

void TestTutorial::searchFindsWords()
{
    QFETCH(QString, query);
    QFETCH(QStringList, titles);
    QFETCH(QString, marked);
    TutorialWidget page(m_images, m_math);
    page.resize(900, 640);
    page.show();
    // Before anything is typed, the list holds the whole catalog.
    QCOMPARE(page.listedTutorials().size(), TutorialCatalog::all().size());
    page.searchField()->insert(query); // as typed (keyClicks takes Latin-1 only)
    QCOMPARE(titlesOf(page.listedTutorials()), titles);
    // The empty-result label stays hidden as long as something matches.
    QVERIFY(page.emptyLabel()->isHidden());
    // The first match is shown, with the word marked.
    QCOMPARE(page.list()->currentRow(), 0);
    QCOMPARE(TutorialCatalog::all().at(page.currentTutorial()).title, titles.first());
    // Both sides are lowercased, so the query "pagedown" matches "PageDown" in the text.
    QCOMPARE(page.preview()->textCursor().selectedText().toLower(), marked.toLower());
    // Clearing the box lists every tutorial again and keeps the one shown.
    const int shown = page.currentTutorial();
    page.searchField()->clear();
    QCOMPARE(page.listedTutorials().size(), TutorialCatalog::all().size());
    QCOMPARE(page.currentTutorial(), shown);
    QCOMPARE(page.list()->currentItem()->text(), titles.first());
}

void TestTutorial::searchWithoutMatchKeepsTheTutorialShown()
{
    TutorialWidget page(m_images, m_math);
    page.show();
    // Index 2 is shown first, so the catalog needs at least three entries; a query with no match
    // empties the list and shows the empty label but leaves tutorial 2 on display.
    page.showTutorial(2);
    page.searchField()->insert(QStringLiteral("没有这个词qqq"));
    QVERIFY(page.listedTutorials().isEmpty());
    QVERIFY(page.emptyLabel()->isVisible());
    QCOMPARE(page.currentTutorial(), 2);
}

void TestTutorial::f1AndHelpIconOpenThePage_data()
{
    // Passed to setHomePanelExpand; the check further down expects 0 to give a narrow panel and
    // any other value a wide one.
    QTest::addColumn<int>("style"); // 0 narrow panel, 1 wide
    QTest::addColumn<bool>("byKey");
    QTest::newRow("F1, narrow panel") << 0 << true;
    QTest::newRow("help icon, narrow panel") << 0 << false;
    QTest::newRow("F1, wide panel") << 1 << true;
    QTest::newRow("help icon, wide panel") << 1 << false;
}

void TestTutorial::f1AndHelpIconOpenThePage()
{
    QFETCH(int, style);
    QFETCH(bool, byKey);
    // The fixture, settings and user are created outside the window's scope, so they outlive the
    // window and its deferred deletions.
    AppInstanceFixture store;
    SettingProvider settings(store.hive());
    UserProvider user(store.hive());
    {
        MainWindow window(store.ui(), &settings, &user);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        HomePage *home = window.homePage();
        settings.setHomePanelExpand(style);
        QCOMPARE(home->panel()->isWide(), style != 0);
        // Lets the database worker drain before the page is switched; the same wait before the
        // scope ends keeps the window from being destroyed while work is still queued.
        QTRY_COMPARE(store.db().worker().pending(), 0);
        home->getItemFunctions(PageId::Categories);

        if (byKey) {
            // A key click reaches the window only once it is active, so this waits for activation
            // before sending F1.
            window.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&window));
            QTest::keyClick(&window, Qt::Key_F1);
        } else {
            IconButton *help = home->panel()->helpButton();
            QVERIFY(help);
            QTRY_VERIFY(help->isVisible()); // a new panel shows on the next turn of the event loop
            QTest::mouseClick(help, Qt::LeftButton);
        }
        // Either way, the home page must now show the tutorial page, and it must be visible.
        QCOMPARE(home->currentPageNumber(), PageId::Tutorial);
        QVERIFY(qobject_cast<TutorialWidget *>(home->currentPage()));
        QVERIFY(home->currentPage()->isVisible());
        if (byKey) // typing right after F1 searches
            QTRY_VERIFY(static_cast<TutorialWidget *>(home->currentPage())->searchField()->hasFocus());
        // The tutorials have no entry in the panel: none is highlighted.
        QCOMPARE(home->panel()->selectedEntry(), PageId::Tutorial);
        for (HomeNavButton *button : home->panel()->entryButtons())
            QVERIFY(!button->isSelected());
        QTRY_COMPARE(store.db().worker().pending(), 0);
    }
    // Runs the deleteLater calls queued while the window was torn down, while the settings, user
    // and fixture are still alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Creates the application and runs each private slot, once per data row where there is one; the
// moc include is needed because the Q_OBJECT class is defined in this file.
QTEST_MAIN(TestTutorial)
#include "tst_tutorial.moc"
