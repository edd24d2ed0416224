// The category page: the grid of cards, the dialogs and the card menu, covers, and a category's notes.
#include "AppInstanceFixture.h"
#include "DiaryFiles.h"
#include "LocalHttpServer.h"
#include "PngBytes.h"
#include "WorkerHold.h"

#include "base/Clock.h"
#include "category/CategoryCardWidget.h"
#include "category/CategoryRouterWidget.h"
#include "category/CategoryWidget.h"
#include "category/SpinnerWidget.h"
#include "controls/IconButton.h"
#include "editor/SelectPictureDialog.h"
#include "image/AppImage.h"
#include "image/AppImageWidget.h"
#include "model/Note.h"
#include "notes/NoteCategoryTitle.h"
#include "notes/NoteListWidget.h"
#include "notes/TimelineWidget.h"
#include "paths/AppPath.h"
#include "store/AppDB.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace DiaryFiles;

namespace {

// Reads straight from the DAO and blocks on the result, so checks see what is stored rather than
// what the grid shows.
QList<Category> storedCategories(AppDB &db)
{
    return db.categoryDao().getByTimeDesc().result();
}

// Matches the visible label exactly. It returns the first push button in the dialog with that
// text, or nullptr.
QPushButton *button(QWidget *dialog, const QString &text)
{
    for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// Keeps menu order, so comparing the list checks the order of the entries as well as their names.
QStringList menuTexts(QMenu *menu)
{
    QStringList texts;
    for (QAction *a : menu->actions())
        texts << a->text();
    return texts;
}

} // namespace

class CategoryPageTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<AppInstanceFixture> m_store;
    // Owning the router lets cleanup and openPage destroy the whole page, which is how the tests
    // leave and re-enter it.
    std::unique_ptr<CategoryRouterWidget> m_router;

    // A shown page 2 whose grid has loaded.
    CategoryWidget *openPage()
    {
        // Each call replaces the previous router, so a second call acts as leaving the page and
        // coming back: the grid loads again from the store.
        m_router = std::make_unique<CategoryRouterWidget>(m_store->ui());
        m_router->resize(1280, 800);
        m_router->show();
        if (!QTest::qWaitForWindowExposed(m_router.get()))
            return nullptr;
        CategoryWidget *grid = m_router->gridWidget();
        // A null grid or a load that never finishes both give nullptr, which the callers check
        // with QVERIFY.
        if (!grid || !QTest::qWaitFor([grid] { return grid->isLoaded(); }))
            return nullptr;
        // Events posted while loading run here, before the caller looks at the cards.
        QCoreApplication::processEvents();
        return grid;
    }

    // Opens the card menu of `card` with a right click.
    static QMenu *openMenu(CategoryCardWidget *card)
    {
        // The menu is read from the active popup, so this returns nullptr when the right click
        // opens nothing.
        QTest::mousePress(card, Qt::RightButton, {}, card->rect().center());
        QTest::mouseRelease(card, Qt::RightButton, {}, card->rect().center());
        return qobject_cast<QMenu *>(QApplication::activePopupWidget());
    }

    // Chooses `entry` in the menu of `card`; returns false when the menu or the entry is missing.
    static bool chooseInMenu(CategoryCardWidget *card, const QString &entry)
    {
        QMenu *menu = openMenu(card);
        if (!menu)
            return false;
        for (QAction *a : menu->actions()) {
            if (a->text() == entry) {
                // The action is triggered directly, then the menu is closed, so no popup stays
                // open for the next step. When the entry is missing the menu is closed as well.
                a->trigger();
                menu->close();
                return true;
            }
        }
        menu->close();
        return false;
    }

    // Types the two texts into a category dialog, presses `action` and waits for the dialog to close.
    static bool submit(QDialog *dialog, const QString &name, const QString &desc, const QString &action)
    {
        // The two fields are found by their object names, which every category dialog shares.
        dialog->findChild<QLineEdit *>("nameField")->setText(name);
        dialog->findChild<QLineEdit *>("descField")->setText(desc);
        QPointer<QDialog> open(dialog);
        button(dialog, action)->click();
        // True only once the dialog is destroyed, not merely hidden, so a dialog that stays open
        // after a failure makes this return false.
        return QTest::qWaitFor([&] { return open.isNull(); });
    }

    static QPointingDevice *touchDevice()
    {
        // One device is created on first use and shared by every touch event in the run.
        static QPointingDevice *device = QTest::createTouchDevice();
        return device;
    }

    // Searches all descendants by object name and also requires the child to be visible. It
    // returns nullptr when none shows up in time.
    template <typename T> static T *waitForChild(QWidget *parent, const QString &name)
    {
        T *found = nullptr;
        const bool shown = QTest::qWaitFor([&] {
            found = parent->findChild<T *>(name);
            return found && found->isVisible();
        });
        return shown ? found : nullptr;
    }

private Q_SLOTS:
    void init()
    {
        m_store = std::make_unique<AppInstanceFixture>();
        // Clearing the image cache keeps a cover loaded in one test from satisfying another test's
        // check.
        m_store->ui().images.clear();
        // Requests to the local test server must go straight to it, not through any proxy the
        // system sets.
        m_store->ui().images.networkAccessManager()->setProxy(QNetworkProxy::NoProxy);
    }

    void cleanup()
    {
        // Puts the clock back first, in case a test fixed it and failed before undoing it.
        Clock::reset();
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        m_router.reset();
        // Pending events run before the store is reset, so nothing queued by the destroyed page
        // can reach it later.
        QCoreApplication::processEvents();
        m_store.reset();
    }

    void firstVisit_showsSpinnerThenCreatesDefaultCategoryOnce()
    {
        // The store is held until the spinner has been seen: a load quicker than the test must not
        // skip it.
        WorkerHold hold(m_store->db());
        // The router is built by hand, not with openPage, which would wait for a load that the
        // held worker does not allow.
        m_router = std::make_unique<CategoryRouterWidget>(m_store->ui());
        m_router->resize(1280, 800);
        m_router->show();
        CategoryWidget *grid = m_router->gridWidget();
        QVERIFY(grid);
        QVERIFY(!grid->isLoaded());
        // While the held load has not finished, the grid is not loaded and its spinner is visible.
        QVERIFY(grid->findChild<SpinnerWidget *>()->isVisible());
        hold.release();

        QTRY_VERIFY(grid->isLoaded());
        QVERIFY(!grid->findChild<SpinnerWidget *>()->isVisible());
        // With no stored categories, the first visit creates one default category and shows its
        // card.
        QCOMPARE(grid->cards().size(), 1);
        CategoryCardWidget *card = grid->cards().first();
        QCOMPARE(card->category().categoryName, QStringLiteral("默认分类"));
        QCOMPARE(card->category().categoryDesc, QStringLiteral("未设置分类日记"));
        QCOMPARE(card->coverWidget()->path(), QString());
        QTRY_VERIFY(card->coverWidget()->isLoaded()); // the built-in cover
        QCOMPARE(grid->headerText(), QStringLiteral("所有分类 1"));

        const QList<Category> stored = storedCategories(m_store->db());
        QCOMPARE(stored.size(), 1);
        // The created category is stored with isDefault 0 and an empty cover.
        QCOMPARE(stored.first().isDefault, 0);
        QCOMPARE(stored.first().categoryCover, QString());

        // Coming back finds the category and creates no second one.
        QVERIFY(openPage());
        QCOMPARE(storedCategories(m_store->db()).size(), 1);
        QCOMPARE(m_router->gridWidget()->cards().size(), 1);
    }

    void create_showsFirstAndSurvivesRestart()
    {
        m_store->addCategory("旅行", "路上", 30);
        CategoryWidget *grid = openPage();
        QVERIFY(grid);

        // The add button opens the create dialog as a child of the grid, found by its object name.
        grid->findChild<IconButton *>("addCategoryButton")->click();
        auto *dialog = waitForChild<QDialog>(grid, "CategoryCreateDialog");
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("新增"));
        QVERIFY(submit(dialog, "读书", "每周一本", "增加"));

        // The new category is placed first, ahead of the one stored before.
        QCOMPARE(grid->cards().size(), 2);
        QCOMPARE(grid->cards().first()->category().categoryName, QStringLiteral("读书"));
        QCOMPARE(grid->headerText(), QStringLiteral("所有分类 2"));

        // Restart: close the database and open it again.
        m_router.reset();
        m_store->db().close();
        m_store->db().open(AppPath::getDatabaseDir()).waitForFinished();
        grid = openPage();
        QVERIFY(grid);
        QCOMPARE(grid->cards().size(), 2);
        QCOMPARE(grid->cards().first()->category().categoryName, QStringLiteral("读书"));
        QCOMPARE(grid->cards().first()->category().categoryDesc, QStringLiteral("每周一本"));
        QCOMPARE(grid->cards().last()->category().categoryName, QStringLiteral("旅行"));
    }

    void createFailing_keepsDialogOpenWithItsTexts_andGridUnchanged()
    {
        const Category existing = m_store->addCategory("已有", "", 5);
        CategoryWidget *grid = openPage();
        QVERIFY(grid);

        // A category made at the same instant as an existing one takes its id: the insert fails.
        Clock::setFixed(existing.id);
        grid->showCreateDialog();
        auto *dialog = waitForChild<QDialog>(grid, "CategoryCreateDialog");
        QVERIFY(dialog);
        QPointer<QDialog> open(dialog);
        dialog->findChild<QLineEdit *>("nameField")->setText("撞车");
        dialog->findChild<QLineEdit *>("descField")->setText("同一毫秒");
        button(dialog, "增加")->click();
        // Wait until the insert has answered and its answer has reached the dialog.
        QTRY_COMPARE(m_store->db().worker().pending(), 0);
        QCoreApplication::processEvents();
        // The add button is enabled again, which shows that the failed attempt has ended and the
        // dialog has been given back to the user.
        QVERIFY(button(dialog, "增加")->isEnabled());
        // The clock is released before the retry, so the second insert gets a new id and succeeds.
        Clock::reset();
        QVERIFY(!open.isNull());
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->findChild<QLineEdit *>("nameField")->text(), QStringLiteral("撞车"));
        QCOMPARE(grid->cards().size(), 1);
        QCOMPARE(storedCategories(m_store->db()).size(), 1);

        // Trying again at another instant succeeds.
        QVERIFY(submit(dialog, "撞车", "同一毫秒", "增加"));
        QCOMPARE(grid->cards().size(), 2);
        QCOMPARE(grid->cards().first()->category().categoryName, QStringLiteral("撞车"));
    }

    void dialogs_editShowsThatCategory_createStartsEmpty_nothingLeaks()
    {
        m_store->addCategory("工作", "周报", 20);
        m_store->addCategory("生活", "日常", 10);
        CategoryWidget *grid = openPage();
        QVERIFY(grid);

        // Type into a create dialog, then cancel it.
        grid->showCreateDialog();
        auto *create = waitForChild<QDialog>(grid, "CategoryCreateDialog");
        QVERIFY(create);
        // Cancel closes the dialog without saving, as the unchanged names below show.
        QVERIFY(submit(create, "A", "typed", "取消"));

        // Each card's edit dialog shows that card's own texts.
        for (int i : {1, 0}) {
            QVERIFY(chooseInMenu(grid->cards().at(i), "编辑"));
            auto *edit = waitForChild<QDialog>(grid, "CategoryUpdateDialog");
            QVERIFY(edit);
            QCOMPARE(edit->windowTitle(), QStringLiteral("编辑"));
            QCOMPARE(edit->findChild<QLineEdit *>("nameField")->text(), grid->categories().at(i).categoryName);
            QCOMPARE(edit->findChild<QLineEdit *>("descField")->text(), grid->categories().at(i).categoryDesc);
            QVERIFY(submit(edit, "B", "typed too", "取消"));
        }
        // Both edits were cancelled, so the first card keeps its stored name.
        QCOMPARE(grid->categories().at(0).categoryName, QStringLiteral("生活"));

        // A new create dialog starts empty.
        grid->showCreateDialog();
        create = waitForChild<QDialog>(grid, "CategoryCreateDialog");
        QVERIFY(create);
        // Text typed into the cancelled dialog must not come back in the next one.
        QCOMPARE(create->findChild<QLineEdit *>("nameField")->text(), QString());
        QCOMPARE(create->findChild<QLineEdit *>("descField")->text(), QString());
        create->close();
    }

    void edit_changesCardAtOnceAndPersists()
    {
        const Category kept = m_store->addCategory("保留", "不变", 20);
        const Category target = m_store->addCategory("旧名", "旧描述", 10);
        CategoryWidget *grid = openPage();
        QVERIFY(grid);
        CategoryCardWidget *card = grid->cards().first();
        // The target was added with the smaller last argument and comes first in the grid.
        QCOMPARE(card->category().id, target.id);

        QVERIFY(chooseInMenu(card, "编辑"));
        auto *edit = waitForChild<QDialog>(grid, "CategoryUpdateDialog");
        QVERIFY(edit);
        QVERIFY(submit(edit, "新名", "新描述", "更新"));

        // The card shows the new texts as soon as the dialog closes, without reloading the grid.
        QCOMPARE(card->shownName(), QStringLiteral("新名"));
        QCOMPARE(card->shownDesc(), QStringLiteral("新描述"));
        const QList<Category> stored = storedCategories(m_store->db());
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored.first().categoryName, QStringLiteral("新名"));
        QCOMPARE(stored.first().categoryDesc, QStringLiteral("新描述"));
        // Editing keeps the category's time, so its place in the order does not change.
        QCOMPARE(stored.first().time, target.time);
        // The other category compares equal field by field to how it was added.
        QCOMPARE(stored.last(), kept);

        // Leaving the page and entering again shows the new name.
        grid = openPage();
        QVERIFY(grid);
        QCOMPARE(grid->cards().first()->category().categoryName, QStringLiteral("新名"));
    }

    void delete_removesCardAndKeepsNotesInTimeline()
    {
        const Category other = m_store->addCategory("其他", "", 20);
        const Category doomed = m_store->addCategory("要删", "", 10);
        // The note is moved into the doomed category through a plain update, and the update is
        // awaited.
        Note note = m_store->addNote("属于要删", 5);
        note.categoryId = doomed.id;
        m_store->db().noteDao().update(note).waitForFinished();

        CategoryWidget *grid = openPage();
        QVERIFY(grid);
        QCOMPARE(grid->cards().first()->category().id, doomed.id);
        QVERIFY(chooseInMenu(grid->cards().first(), "删除"));
        // Deletion is asynchronous, so the test waits until the grid drops the card.
        QTRY_COMPARE(grid->cards().size(), 1);
        QCOMPARE(grid->cards().first()->category().id, other.id);
        QCOMPARE(grid->headerText(), QStringLiteral("所有分类 1"));

        const QList<Category> stored = storedCategories(m_store->db());
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().id, other.id);
        const QList<Note> timeline = m_store->db().noteDao().getByTimeDesc().result();
        QCOMPARE(timeline.size(), 1);
        // The note survives and still holds the deleted category's id, so the timeline keeps
        // listing it.
        QCOMPARE(timeline.first().categoryId, doomed.id);
    }

    void deleteLast_leavesEmptyGrid_nextVisitCreatesDefault()
    {
        CategoryWidget *grid = openPage();
        QVERIFY(grid);
        // The only card is the default category created by this first visit.
        QVERIFY(chooseInMenu(grid->cards().first(), "删除"));
        QTRY_COMPARE(grid->cards().size(), 0);
        QCOMPARE(grid->headerText(), QStringLiteral("所有分类 0"));
        // An empty grid shows its header with 0 and no spinner.
        QVERIFY(!grid->findChild<SpinnerWidget *>()->isVisible());
        QCOMPARE(storedCategories(m_store->db()).size(), 0);

        // Coming back to a store with no categories creates the default category again.
        grid = openPage();
        QVERIFY(grid);
        QCOMPARE(grid->cards().size(), 1);
        QCOMPARE(grid->cards().first()->category().categoryName, QStringLiteral("默认分类"));
    }

    void localCover_isCopiedIntoPictureFolder_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addRow("path typed into the address field") << "path";
        QTest::addRow("file address typed into the address field") << "fileUrl";
        QTest::addRow("picked with the local picture button") << "picker";
    }

    void localCover_isCopiedIntoPictureFolder()
    {
        QFETCH(QString, how);
        QTemporaryDir outside;
        const QByteArray bytes = pngBytes(Qt::red, {40, 52});
        // The space in the name and the upper-case extension check that such names still work as a
        // cover source.
        const QString source = outside.filePath("sea view.PNG");
        writeFile(source, bytes);
        QVERIFY(!source.isEmpty());
        const Category category = m_store->addCategory("海", "", 5);

        CategoryWidget *grid = openPage();
        QVERIFY(grid);
        CategoryCardWidget *card = grid->cards().first();
        QVERIFY(chooseInMenu(card, "修改封面"));
        auto *dialog = waitForChild<QDialog>(grid, "selectPictureDialog");
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLineEdit *>("urlField")->placeholderText(), QStringLiteral("链接URL"));
        QPointer<QDialog> open(dialog);
        if (how == "picker") {
            // The next file dialog answer is preset, so clicking the local picture button opens no
            // real dialog.
            SelectPictureDialog::setNextFileNames(QStringList{source});
            button(dialog, "本地图片")->click();
        } else {
            const QString typed = how == "fileUrl" ? QUrl::fromLocalFile(source).toString() : source;
            dialog->findChild<QLineEdit *>("urlField")->setText(typed);
            button(dialog, "更新")->click();
        }
        QTRY_VERIFY(open.isNull());

        const QString cover = card->category().categoryCover;
        // The cover path points into the picture folder, and the copy holds the source's bytes, so
        // the cover no longer depends on the original file.
        QVERIFY2(cover.startsWith(AppPath::getImageDir()), qPrintable(cover));
        QCOMPARE(readFile(cover), bytes);
        QCOMPARE(card->coverWidget()->path(), cover);
        // The card changes first and the stored row follows, so the store is polled.
        QTRY_COMPARE(storedCategories(m_store->db()).first().categoryCover, cover);
        QCOMPARE(storedCategories(m_store->db()).first().id, category.id);
        // The copied cover must load through the image cache at the card's cover size.
        QTRY_VERIFY(!m_store->ui().images.image(cover, {77, 103}).isNull());
    }

    void coverOfSameFileName_neverReplacesAnEarlierPicture()
    {
        QTemporaryDir outside;
        const QByteArray first = pngBytes(Qt::blue, {40, 52});
        const QByteArray second = pngBytes(Qt::green, {40, 52});
        const QString a = outside.filePath("a/cover.png");
        const QString b = outside.filePath("b/cover.png");
        writeFile(a, first);
        writeFile(b, second);
        m_store->addCategory("一", "", 20);
        m_store->addCategory("二", "", 10);
        CategoryWidget *grid = openPage();
        QVERIFY(grid);
        // Categories come newest first: "二" sits at index 0 and "一" at index 1.
        const int64_t one = grid->categories().at(1).id;
        const int64_t two = grid->categories().at(0).id;

        // changeCover returns a future. Each change is waited on before the next, so the two
        // copies cannot race for the same name.
        QFuture<bool> done = grid->changeCover(one, a);
        QTRY_VERIFY(done.isFinished());
        QVERIFY(done.result());
        done = grid->changeCover(two, b);
        QTRY_VERIFY(done.isFinished());
        QVERIFY(done.result());

        const QString coverOne = grid->categories().at(1).categoryCover;
        const QString coverTwo = grid->categories().at(0).categoryCover;
        // Two sources named cover.png must get different copies, or the second would overwrite the
        // first.
        QVERIFY(coverOne != coverTwo);
        QCOMPARE(readFile(coverOne), first);
        QCOMPARE(readFile(coverTwo), second);

        // The same picture chosen again reuses its copy.
        done = grid->changeCover(two, a);
        QTRY_VERIFY(done.isFinished());
        QCOMPARE(grid->categories().at(0).categoryCover, coverOne);
        QCOMPARE(QDir(AppPath::getImageDir()).entryList(QDir::Files).size(), 2);
    }

    void badCover_keepsDialogOpenAndCoverUnchanged_data()
    {
        // An empty picked value means the text is typed and Update is pressed. "-" makes the file
        // dialog return nothing, as if cancelled, and any other value is a file name in the
        // temporary folder that the picker returns.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("picked");
        QTest::addRow("missing file typed") << "/no/such/picture.png"
                                            << "";
        QTest::addRow("empty text") << ""
                                    << "";
        QTest::addRow("file that is not a picture picked") << ""
                                                           << "notes.txt";
        QTest::addRow("file dialog cancelled") << ""
                                               << "-";
    }

    void badCover_keepsDialogOpenAndCoverUnchanged()
    {
        QFETCH(QString, typed);
        QFETCH(QString, picked);
        QTemporaryDir outside;
        // A text file gives the picker a file that exists but is not a picture.
        writeFile(outside.filePath("notes.txt"), "not a picture");
        const Category category = m_store->addCategory("不变", "", 5);
        CategoryWidget *grid = openPage();
        QVERIFY(grid);
        QVERIFY(chooseInMenu(grid->cards().first(), "修改封面"));
        auto *dialog = waitForChild<QDialog>(grid, "selectPictureDialog");
        QVERIFY(dialog);
        QPointer<QDialog> open(dialog);
        if (picked.isEmpty()) {
            dialog->findChild<QLineEdit *>("urlField")->setText(typed);
            button(dialog, "更新")->click();
        } else {
            if (picked == "-")
                SelectPictureDialog::setNextFileNames(std::nullopt);
            else
                SelectPictureDialog::setNextFileNames(QStringList{outside.filePath(picked)});
            button(dialog, "本地图片")->click();
        }
        // Let any copy finish; the buttons come back once the attempt is over.
        QTRY_VERIFY(button(dialog, "更新")->isEnabled());
        // The short extra wait gives a late close or write time to happen before the checks.
        QTest::qWait(50);
        QVERIFY(!open.isNull());
        QVERIFY(dialog->isVisible());
        // Neither the card, the stored row nor the picture folder has changed.
        QCOMPARE(grid->categories().first().categoryCover, QString());
        QCOMPARE(storedCategories(m_store->db()).first(), category);
        QCOMPARE(QDir(AppPath::getImageDir()).entryList(QDir::Files).size(), 0);
        dialog->close();
    }

    void webCover_isStoredAsIsAndShownThroughImageLoader()
    {
        LocalHttpServer server;
        QVERIFY(server.isListening());
        // The server answers this path with a 77×103 dark cyan PNG.
        server.serve("/covers/mountain.png", pngBytes(Qt::darkCyan, {77, 103}), "image/png");
        const QString address = server.url("/covers/mountain.png");
        m_store->addCategory("山", "", 5);
        CategoryWidget *grid = openPage();
        QVERIFY(grid);
        CategoryCardWidget *card = grid->cards().first();

        QVERIFY(chooseInMenu(card, "修改封面"));
        auto *dialog = waitForChild<QDialog>(grid, "selectPictureDialog");
        QVERIFY(dialog);
        QPointer<QDialog> open(dialog);
        dialog->findChild<QLineEdit *>("urlField")->setText(address);
        button(dialog, "更新")->click();
        QTRY_VERIFY(open.isNull());

        // A web address is kept as typed rather than copied, so the picture folder stays empty.
        QCOMPARE(card->category().categoryCover, address);
        QTRY_COMPARE(storedCategories(m_store->db()).first().categoryCover, address);
        QCOMPARE(QDir(AppPath::getImageDir()).entryList(QDir::Files).size(), 0);
        QCOMPARE(card->coverWidget()->path(), address);
        // The picture comes from the server through the image loader.
        QTRY_VERIFY(!m_store->ui().images.image(address, {77, 103}).isNull());
        QVERIFY(!m_store->ui().images.hasFailed(address));
        QVERIFY(server.requestCount() >= 1);
        const QImage shown = m_store->ui().images.image(address, {77, 103});
        // The middle pixel of the served picture is dark cyan, so the cached image holds the
        // server's bytes.
        QCOMPARE(QColor(shown.pixel(38, 51)), QColor(Qt::darkCyan));
    }

    void pointerPress_opensOnlyWhatBelongsToIt_data()
    {
        // menu and notes say whether the press must open the card menu or the category's notes.
        QTest::addColumn<QString>("press");
        QTest::addColumn<bool>("menu");
        QTest::addColumn<bool>("notes");
        QTest::addRow("right mouse button") << "right" << true << false;
        QTest::addRow("left mouse click") << "left" << false << true;
        QTest::addRow("touch press") << "touch" << false << false;
    }

    void pointerPress_opensOnlyWhatBelongsToIt()
    {
        QFETCH(QString, press);
        QFETCH(bool, menu);
        QFETCH(bool, notes);
        m_store->addCategory("点", "", 5);
        CategoryWidget *grid = openPage();
        QVERIFY(grid);
        CategoryCardWidget *card = grid->cards().first();
        const QPoint at = card->rect().center();

        if (press == "right") {
            // A press alone, without a release, opens the menu.
            QTest::mousePress(card, Qt::RightButton, {}, at);
        } else if (press == "left") {
            QTest::mouseClick(card, Qt::LeftButton, {}, at);
        } else {
            // Only the press is sent here; the release comes later, so what a bare press does can
            // be seen first.
            QTest::touchEvent(card, touchDevice()).press(0, at, card);
        }
        // A fixed wait gives a menu or a page switch time to appear before its absence is checked.
        QTest::qWait(100);

        auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QCOMPARE(popup != nullptr, menu);
        if (popup) {
            QCOMPARE(menuTexts(popup), (QStringList{"编辑", "修改封面", "删除"}));
            popup->close();
        }
        if (notes)
            QTRY_VERIFY(m_router->notePage());
        // The router shows either the notes page or the grid, never both.
        QCOMPARE(m_router->notePage() != nullptr, notes);
        QCOMPARE(m_router->gridWidget() != nullptr, !notes);
        if (press == "touch") {
            // The press did reach the card: lifting the finger makes it a tap, which opens the notes.
            QTest::touchEvent(card, touchDevice()).release(0, at, card);
            QTRY_VERIFY(m_router->notePage());
            QVERIFY(!QApplication::activePopupWidget());
        }
    }

    void categoryNotes_showOnlyThatCategory_addCarriesItsId_backReturnsToGrid()
    {
        const Category other = m_store->addCategory("别的", "", 20);
        const Category chosen = m_store->addCategory("游记", "", 10);
        Note inChosen = m_store->addNote("在游记里", 30);
        inChosen.categoryId = chosen.id;
        m_store->db().noteDao().update(inChosen).waitForFinished();
        Note inOther = m_store->addNote("在别处", 20);
        inOther.categoryId = other.id;
        m_store->db().noteDao().update(inOther).waitForFinished();
        // This note has no category and must not appear in any category's list.
        m_store->addNote("没有分类", 10);

        CategoryWidget *grid = openPage();
        QVERIFY(grid);
        QCOMPARE(grid->cards().first()->category().id, chosen.id);
        // A left click opens the card's notes, and the router records which category was chosen.
        QTest::mouseClick(grid->cards().first(), Qt::LeftButton);
        QTRY_VERIFY(m_router->notePage());
        QCOMPARE(m_router->chosenCategory().id, chosen.id);

        const NoteListWrap &wrap = m_router->noteListWrap();
        QCOMPARE(wrap.titleInfo.title, QStringLiteral("游记"));
        QCOMPARE(wrap.titleInfo.type, 400);
        QCOMPARE(wrap.titleInfo.categoryId, std::optional<int64_t>(chosen.id));
        // Only the note of the chosen category is in the list, not the one of the other category
        // or the one without a category.
        QCOMPARE(wrap.noteList.size(), 1);
        QCOMPARE(wrap.noteList.first().id, inChosen.id);

        // The category bar's add button makes a note of this category.
        auto *title = m_router->notePage()->findChild<NoteCategoryTitle *>();
        QVERIFY(title);
        title->addButton()->click();
        // Adding a note is asynchronous, so the test waits until the category holds two notes.
        QTRY_COMPARE(m_store->db().noteDao().getByCategory(chosen.id).result().size(), 2);
        const QList<Note> ofChosen = m_store->db().noteDao().getByCategory(chosen.id).result();
        for (const Note &n : ofChosen)
            QCOMPARE(n.categoryId, chosen.id);
        // The other category still has its one note.
        QCOMPARE(m_store->db().noteDao().getByCategory(other.id).result().size(), 1);

        // The back control in the category bar returns to a freshly loaded grid.
        QToolButton *back = nullptr;
        // The back button is found by its tooltip; if several matched, the last one found would be
        // kept.
        for (QToolButton *b : title->findChildren<QToolButton *>()) {
            if (b->toolTip() == QStringLiteral("返回分类"))
                back = b;
        }
        QVERIFY(back);
        QVERIFY(back->isVisible());
        back->click();
        QTRY_VERIFY(m_router->gridWidget());
        QVERIFY(!m_router->notePage());
        // Returning builds a new grid that loads from the store again before its cards are
        // counted.
        QTRY_VERIFY(m_router->gridWidget()->isLoaded());
        QCOMPARE(m_router->gridWidget()->cards().size(), 2);
    }
};

QTEST_MAIN(CategoryPageTest)
#include "tst_category.moc"
