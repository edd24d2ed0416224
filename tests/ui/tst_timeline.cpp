#include "LocalHttpServer.h"
#include "TestAppStore.h"

#include "editor/MarkdownEditorWrapWidget.h"
#include "image/AppImage.h"
#include "notes/NoteCardDelegate.h"
#include "notes/NoteListModel.h"
#include "notes/NoteListWidget.h"
#include "notes/TimelineWidget.h"
#include "notes/TrashWidget.h"
#include "paths/AppPath.h"
#include "store/AppDB.h"
#include "util/BusyTracker.h"

#include <QBuffer>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QtTest>

#include <memory>

// The note page: the editor follows the list's highlight, the trash page, and the card pictures.
class TestTimeline : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void opensOnNewestNote_highlightedAndInEditor();
    void selectingAnotherCard_givesAFreshEditorForIt();
    void editorChange_redrawsTheCardWithNewTitle();
    void emptyList_editorNotEditableUntilANoteExists();
    void trash_startsOnItsOwnFirstNote_andKeepsItWhenEmptied();
    void cardPictures_loadFromAssetsFilesAndNetwork();

private:
    TimelineWidget *makeTimeline(const QList<Note> &notes);
    static QByteArray png(const QColor &colour);

    std::unique_ptr<TestAppStore> m_store;
    std::unique_ptr<QWidget> m_window;
};

void TestTimeline::init() { m_store = std::make_unique<TestAppStore>(); }

void TestTimeline::cleanup()
{
    m_window.reset();
    QTRY_COMPARE(BusyTracker::pending(), 0);
    m_store.reset();
}

TimelineWidget *TestTimeline::makeTimeline(const QList<Note> &notes)
{
    auto wrap = std::make_shared<NoteListWrap>();
    wrap->titleInfo.title = QStringLiteral("全部日记");
    wrap->noteList = notes;
    auto *page = new TimelineWidget(wrap);
    m_window.reset(page);
    page->resize(1200, 800);
    page->show();
    return page;
}

QByteArray TestTimeline::png(const QColor &colour)
{
    QImage image(64, 40, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void TestTimeline::opensOnNewestNote_highlightedAndInEditor()
{
    const QList<Note> notes{TestAppStore::addNote(QStringLiteral("最新"), 1), TestAppStore::addNote(QStringLiteral("旧"), 9)};
    TimelineWidget *page = makeTimeline(notes);
    QCOMPARE(page->noteList()->selectedIndex(), 0);
    QVERIFY(page->editor());
    QCOMPARE(page->editor()->noteId(), notes.first().id);
    QVERIFY(page->isEditorEditable());
}

void TestTimeline::selectingAnotherCard_givesAFreshEditorForIt()
{
    const QList<Note> notes{TestAppStore::addNote(QStringLiteral("a"), 1), TestAppStore::addNote(QStringLiteral("b"), 2)};
    TimelineWidget *page = makeTimeline(notes);
    QPointer<MarkdownEditorWrapWidget> first = page->editor();
    QListView *view = page->noteList()->view();
    const QRect item = view->visualRect(page->noteList()->model()->index(1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, NoteCardDelegate::cardRect(item, 1).center());
    QVERIFY(page->editor() != first.data());
    QCOMPARE(page->editor()->noteId(), notes.at(1).id);
    QVERIFY(page->isEditorEditable());
    QTRY_VERIFY(!first); // the old editor is gone

    // Tapping the same card again keeps the editor (same note).
    MarkdownEditorWrapWidget *second = page->editor();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, NoteCardDelegate::cardRect(item, 1).center());
    QCOMPARE(page->editor(), second);
}

void TestTimeline::editorChange_redrawsTheCardWithNewTitle()
{
    const QList<Note> notes{TestAppStore::addNote(QStringLiteral("旧标题"), 1), TestAppStore::addNote(QStringLiteral("x"), 2)};
    TimelineWidget *page = makeTimeline(notes);
    Note changed = page->editor()->note();
    changed.title = QStringLiteral("新标题");
    changed.content = QStringLiteral("新的内容");
    QSignalSpy rows(page->noteList()->model(), &QAbstractItemModel::dataChanged);
    Q_EMIT page->editor()->noteChanged(changed);
    QCOMPARE(page->noteList()->model()->noteAt(0).title, QStringLiteral("新标题"));
    QCOMPARE(page->noteList()->wrap()->noteList.at(0).content, QStringLiteral("新的内容"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(page->noteList()->model()->noteAt(1).title, QStringLiteral("x"));
}

void TestTimeline::emptyList_editorNotEditableUntilANoteExists()
{
    TimelineWidget *page = makeTimeline({});
    QVERIFY(page->editor());
    QVERIFY(!page->isEditorEditable());
    QVERIFY(page->noteList()->emptyLabel()->isVisible());
    const int64_t blank = page->editor()->noteId();
    QCOMPARE(TestAppStore::allNotes().size(), 0);

    page->noteList()->actionCallback(SearchInfo{}, 101);
    QVERIFY(page->isEditorEditable());
    QVERIFY(page->editor()->noteId() != blank);
    QCOMPARE(page->editor()->noteId(), page->noteList()->model()->noteAt(0).id);
    QTRY_COMPARE(TestAppStore::allNotes().size(), 1);

    // Trashing the only note leaves the editor on it, no longer writable.
    const int64_t id = page->editor()->noteId();
    page->noteList()->deleteNoteAt(0);
    QTRY_COMPARE(page->noteList()->model()->rowCount(), 0);
    QCOMPARE(page->editor()->noteId(), id);
    QVERIFY(!page->isEditorEditable());
}

void TestTimeline::trash_startsOnItsOwnFirstNote_andKeepsItWhenEmptied()
{
    const Note live = TestAppStore::addNote(QStringLiteral("还在"), 0);
    const Note t1 = TestAppStore::addNote(QStringLiteral("废纸一"), 5, {}, 1);
    const Note t2 = TestAppStore::addNote(QStringLiteral("废纸二"), 6, {}, 1);
    auto *trash = new TrashWidget;
    m_window.reset(trash);
    trash->resize(1200, 800);
    trash->show();
    QTRY_VERIFY(trash->isLoaded());
    TimelineWidget *page = trash->timeline();
    NoteListWidget *list = page->noteList();
    QCOMPARE(list->model()->rowCount(), 2);
    QCOMPARE(list->selectedIndex(), 0);
    // The editor shows the highlighted trashed note, never the live one.
    QCOMPARE(page->editor()->noteId(), list->model()->noteAt(0).id);
    QVERIFY(page->editor()->noteId() != live.id);
    QVERIFY(page->isEditorEditable());

    list->selectNote(1);
    QCOMPARE(page->editor()->noteId(), list->model()->noteAt(1).id);

    // Purging the remaining cards leaves the editor on what it showed.
    list->deleteNoteAt(0);
    QTRY_COMPARE(list->model()->rowCount(), 1);
    const int64_t last = list->model()->noteAt(0).id;
    QCOMPARE(page->editor()->noteId(), last);
    list->deleteNoteAt(0);
    QTRY_COMPARE(list->model()->rowCount(), 0);
    QCOMPARE(page->editor()->noteId(), last);
    QVERIFY(!page->isEditorEditable());
    const QList<Note> all = TestAppStore::allNotes();
    QCOMPARE(all.size(), 1);
    QCOMPARE(all.first().id, live.id);
    Q_UNUSED(t1)
    Q_UNUSED(t2)
}

void TestTimeline::cardPictures_loadFromAssetsFilesAndNetwork()
{
    AppImage::instance().clear();
    QFile assetFile(AppPath::getImageDir() + QStringLiteral("red.png"));
    QVERIFY(assetFile.open(QIODevice::WriteOnly));
    assetFile.write(png(Qt::red));
    assetFile.close();
    const QString plainPath = m_store->dir().filePath(QStringLiteral("green.png"));
    QFile plain(plainPath);
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.write(png(Qt::green));
    plain.close();
    LocalHttpServer server;
    server.serve(QStringLiteral("/blue.png"), png(Qt::blue), "image/png");

    const QList<Note> notes{
        TestAppStore::addNote(QStringLiteral("assets"), 1, QStringLiteral("图\n![](assets:///image/red.png)")),
        TestAppStore::addNote(QStringLiteral("file"), 2, QStringLiteral("![g](%1)").arg(plainPath)),
        TestAppStore::addNote(QStringLiteral("http"), 3, QStringLiteral("![b](%1)").arg(server.url("/blue.png"))),
        TestAppStore::addNote(QStringLiteral("missing"), 4, QStringLiteral("![m](%1)").arg(server.url("/none.png"))),
        TestAppStore::addNote(QStringLiteral("none"), 5, QStringLiteral("no picture")),
    };
    TimelineWidget *page = makeTimeline(notes);
    NoteListWidget *list = page->noteList();
    QListView *view = list->view();
    view->scrollToBottom();
    QTRY_COMPARE(BusyTracker::pending(), 0);
    view->scrollToTop();
    QTRY_COMPARE(BusyTracker::pending(), 0);

    // Cards with a picture are taller by the banner.
    const QStyleOptionViewItem option;
    const int withPicture = list->delegate()->sizeHint(option, list->model()->index(1)).height();
    const int without = list->delegate()->sizeHint(option, list->model()->index(4)).height();
    QCOMPARE(withPicture - without, NoteCardDelegate::pictureHeight(NoteCardDelegate::cardMaxWidth));

    const QString missing = server.url("/none.png");
    view->scrollTo(list->model()->index(3), QAbstractItemView::PositionAtTop);
    QTRY_VERIFY(AppImage::instance().hasFailed(missing));
    QVERIFY(server.requestCount() >= 2);

    // The banner of each card shows its own picture.
    const QList<std::pair<int, QColor>> expected{{0, Qt::red}, {1, Qt::green}, {2, Qt::blue}};
    for (const auto &[row, colour] : expected) {
        view->scrollTo(list->model()->index(row), QAbstractItemView::PositionAtTop);
        QTRY_COMPARE(BusyTracker::pending(), 0);
        const QRect card = NoteCardDelegate::cardRect(view->visualRect(list->model()->index(row)), row);
        const QPoint probe(card.center().x(), card.top() + NoteCardDelegate::pictureHeight(card.width()) / 2);
        QTRY_COMPARE(view->viewport()->grab().toImage().pixelColor(probe), QColor(colour));
    }
}

QTEST_MAIN(TestTimeline)
#include "tst_timeline.moc"
