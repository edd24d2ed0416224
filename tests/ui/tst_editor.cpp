/*
 * Drives the diary editor page end to end with Qt Test, the way a user would. Each slot gets a
 * fresh AppInstanceFixture from init and one shown page for a stored note from makePage. It then
 * types, clicks or emits signals, and checks both what the page shows and the database row that
 * rowOf reads back. The anonymous-namespace helpers do the low-level work: they wait for dialogs,
 * read the highlighter's formats, type key by key, locate task boxes in the preview and wait for
 * the preview to settle. cleanup destroys the page before its store and clears the preview's link
 * opener, so nothing from one slot reaches the next.
 */
#include "AppInstanceFixture.h"
#include "DiaryFiles.h"
#include "LocalHttpServer.h"
#include "PngBytes.h"
#include "TestContext.h"
#include "TestDataDir.h"
#include "base/BusyTracker.h"
#include "controls/MessageBar.h"
#include "editor/MarkdownDialogUtil.h"
#include "editor/MarkdownEditorWrapWidget.h"
#include "editor/MarkdownHighlighter.h"
#include "editor/MarkdownPreviewWidget.h"
#include "editor/MarkdownToolbarWidget.h"
#include "editor/NoteEditorTopRow.h"
#include "editor/ReadableTextEdit.h"
#include "editor/SelectPictureDialog.h"
#include "math/PreviewMath.h"
#include "model/AssetImages.h"
#include "notetext/PreviewText.h"
#include "paths/AppPath.h"
#include "store/AppDB.h"
#include "theme/Theme.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QCalendarWidget>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimeEdit>
#include <QToolButton>
#include <QWheelEvent>

#include <memory>

using DiaryFiles::writeFile;
using Input = InputToolbarText::Action;
// Registers the enums so that QTest::addColumn, QFETCH and QVariant can carry them in the
// data-driven slots.
Q_DECLARE_METATYPE(Input)
Q_DECLARE_METATYPE(MarkdownTextUtil::Button)

namespace {
// Builds a note with fixed fields that later checks rely on: a local time of 21:40:10 on
// 2024-03-05 (the calendar tests expect that time of day to survive) and the place 杭州 (the place
// row shows it).
Note storedNote(int64_t id, const QString &title, const QString &content)
{
    Note n;
    n.id = id;
    // Stored as milliseconds since the epoch, taken from a local date-time, so
    // QDateTime::fromMSecsSinceEpoch gives back the same local clock time.
    n.time = QDateTime(QDate(2024, 3, 5), QTime(21, 40, 10)).toMSecsSinceEpoch();
    n.title = title;
    n.content = content;
    n.location = QStringLiteral("杭州");
    return n;
}

// Reads one note back from the database by scanning the full time-ordered list for the id. Returns
// nullopt when no row has that id, which is how notEditable proves nothing was written.
std::optional<Note> rowOf(AppDB &db, int64_t id)
{
    // Drains the database worker first so that saves the page has queued are applied; without this
    // the read could run ahead of the page's last write and see an old row.
    db.worker().waitForDone();
    const QList<Note> all = db.noteDao().getByTimeDesc().result();
    for (const Note &n : all)
        if (n.id == id)
            return n;
    return std::nullopt;
}

// Polls for up to two seconds, processing events, for a visible child of `page` with the given
// object name. Returns nullptr on timeout so callers can QVERIFY the result instead of crashing on
// a missing dialog.
template <typename T> T *openDialog(QWidget *page, const QString &name)
{
    T *dialog = nullptr;
    const auto find = [&] {
        dialog = page->findChild<T *>(name);
        return dialog && dialog->isVisible();
    };
    if (!QTest::qWaitFor(find, 2000))
        return nullptr;
    return dialog;
}

// The format the highlighter gave the character at `column` of line `line` of `field`.
QTextCharFormat drawnFormat(const QPlainTextEdit *field, int line, int column)
{
    // Every format range of the block's layout is checked; a later range covering the column
    // overwrites an earlier one, so the last match wins. A column no range covers yields a default
    // format. For example, a range with start 3 and length 2 covers columns 3 and 4 only.
    const QTextBlock block = field->document()->findBlockByNumber(line);
    QTextCharFormat out;
    for (const QTextLayout::FormatRange &range : block.layout()->formats())
        if (column >= range.start && column < range.start + range.length)
            out = range.format;
    return out;
}

// Falls back to the field's own font size when the highlighter left the size unset, so heading
// sizes can be compared directly with body text.
int drawnPixels(const QPlainTextEdit *field, int line, int column)
{
    const QTextCharFormat f = drawnFormat(field, line, column);
    return f.hasProperty(QTextFormat::FontPixelSize) ? f.intProperty(QTextFormat::FontPixelSize)
                                                     : field->font().pixelSize();
}

// Types `text` into `field` key by key; a line break is the Return key.
void typeText(QWidget *field, const QString &text)
{
    // Sending a real Return for '\n' routes line breaks through the editor's Enter handling, which
    // continues lists and splits fences. The key code is the upper-cased character, with the
    // character itself as the event text.
    for (const QChar c : text) {
        if (c == QLatin1Char('\n'))
            QTest::keyClick(field, Qt::Key_Return);
        else
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
    }
}

// A point of the preview's viewport over the box of the task item that holds `text`.
std::optional<QPoint> taskBoxOf(MarkdownPreviewWidget *preview, const QString &text)
{
    // Returns viewport coordinates of a point whose block marker is the first block containing
    // `text`. The document layout works in document coordinates, so the scroll offsets are
    // subtracted at the end. Returns nullopt if no block holds the text or no marker point is hit.
    QAbstractTextDocumentLayout *layout = preview->document()->documentLayout();
    const QPoint scrolled(preview->horizontalScrollBar()->value(), preview->verticalScrollBar()->value());
    for (QTextBlock block = preview->document()->begin(); block.isValid(); block = block.next()) {
        if (!block.text().contains(text))
            continue;
        const QRect line = layout->blockBoundingRect(block).toAlignedRect();
        // Scans the block's bounding rectangle in 2-pixel steps and asks blockWithMarkerAt which
        // block's marker lies there; the coarse step keeps the search short while staying smaller
        // than a check box.
        for (int y = line.top(); y <= line.bottom(); y += 2) {
            // x starts at 0 rather than at the block's left edge, so the sweep also covers the
            // area to the left of the block's text.
            for (int x = 0; x <= line.right(); x += 2) {
                if (layout->blockWithMarkerAt(QPointF(x, y)) == block)
                    return QPoint(x, y) - scrolled;
            }
        }
    }
    return std::nullopt;
}

// Waits until the preview shows the page's text with every picture and formula in.
bool previewSettled(MarkdownEditorWrapWidget *page)
{
    // The wait ends only when all four hold at once: the preview is visible, not rendering, has no
    // picture pending and has no formula pending. It gives up after 30 seconds and returns false,
    // so callers QVERIFY it.
    MarkdownPreviewWidget *preview = page->preview();
    return QTest::qWaitFor(
        [&] {
            return preview->isVisible() && !preview->isRendering() && preview->pendingPictures() == 0 &&
                   preview->math()->pending() == 0;
        },
        30000);
}

// Sweeps the pointer down the shown preview, turns the wheel both ways over it, and leaves the
// pointer resting on the box of the task item holding `task`.
void pointAndScroll(MarkdownPreviewWidget *preview, const QString &task)
{
    // Moves the pointer every 23 pixels down the viewport at one third of its width, so it crosses
    // every line shown, task boxes included.
    QWidget *viewport = preview->viewport();
    for (int y = 2; y < viewport->height(); y += 23)
        QTest::mouseMove(viewport, QPoint(viewport->width() / 3, y));
    const QPoint centre = viewport->rect().center();
    // Two notches up, then two down (120 units each). After each notch the pointer moves by delta
    // / 12, which is 10 pixels, so moves and wheel turns alternate.
    for (const int delta : {-120, -120, 120, 120}) {
        QWheelEvent wheel(centre, viewport->mapToGlobal(centre), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
        QTest::mouseMove(viewport, centre + QPoint(0, delta / 12));
    }
    // Returns to the top so the task item searched for next, near the start of the note, lies
    // inside the viewport.
    preview->verticalScrollBar()->setValue(0);
    const std::optional<QPoint> box = taskBoxOf(preview, task);
    // QVERIFY2 here returns only from this helper, so callers check QTest::currentTestFailed()
    // afterwards.
    QVERIFY2(box, qPrintable(task));
    QTest::mouseMove(viewport, *box);
}
} // namespace

// Slots run between init and cleanup, so each slot gets its own store and page. Slots named with a
// _data suffix supply the rows for the slot of the same name.
class TestEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void typingIntoContent_storesTheRow();
    void typingTitle_storesTheRow_andTellsTheHost();
    void movingTheCursorAlone_afterAWriteElsewhere_showsThatWrite();
    void setNote_sameId_keepsTypedText_takesAttributes();
    void setNote_otherId_startsFreshInWritingMode();
    void notEditable_nothingCanBeTypedOrStored();
    void noteInTrash_isReadOnlyUnderABarThatRestores_data();
    void noteInTrash_isReadOnlyUnderABarThatRestores();
    void shortcuts_wrapSelection_andUndoRestores();
    void lists_continueOnEnter_indentOnTab_undoStepByStep();
    void toolbarButtons_followTheTextRules();
    void switchingToPreview_rendersAndComesBackToTheText();
    void weatherDialog_gridCellsAndStoredCodes();
    void moodDialog_headingGridAndStoredCodes();
    void placeRow_showsTextAndStoresDialogAnswer();
    void calendar_confirmWithoutDay_changesNothing();
    void calendar_movesToDayKeepingTimeOfDay();
    void picture_fromDisk_isCopiedAndAppendedAtTheEnd();
    void picture_webAddress_isAppendedUnchanged();
    void picture_nonPicture_keepsDialogOpen();
    void picture_twoFilesSameName_bothKept();
    void picture_emptyOrMissingPath_appendsNothing_data();
    void picture_emptyOrMissingPath_appendsNothing();
    void preview_showsLocalAndWebPictures_andOpensLinks();
    void preview_pointerAndWheel_afterEverySwitch();
    void preview_taskBoxesTickAndStore();
    void preview_linesOfAParagraphSitClose();
    void failedSave_isAWarningAndShownInTheMessageBar();
    void inputToolbar_buttonStoresTheNote_data();
    void inputToolbar_buttonStoresTheNote();
    void inputToolbar_keysAndPreview();
    void toolbarFaces_followThePaletteInForce();
    void highlighter_drawsTheMarkdownAsItIsWritten();
    void highlighter_followsALookChange();
    void newButtonsAndKeys_areOneUndoStepAndStored_data();
    void newButtonsAndKeys_areOneUndoStepAndStored();
    void toolbar_everyButtonIsNamedWithItsKeys();
    void toolbar_scrollsSidewaysInANarrowEditor();
    void textColumn_isReadableAndCentredOnAWideEditor_data();
    void textColumn_isReadableAndCentredOnAWideEditor();

private:
    // Shows a 700×600 page for `note`. With `insert` false the note is never stored, so any row
    // found later can only have come from the page.
    MarkdownEditorWrapWidget *makePage(const Note &note, bool insert = true);

    // Recreated for every slot in init; provides the database, the UI context, a scratch directory
    // and the means to drop the note table.
    std::unique_ptr<AppInstanceFixture> m_store;
    // Holds the one page of the current slot. Assigning a new page in makePage destroys the
    // previous one.
    std::unique_ptr<MarkdownEditorWrapWidget> m_page;
};

void TestEditor::init()
{
    m_store = std::make_unique<AppInstanceFixture>();
}

void TestEditor::cleanup()
{
    // The page goes first because it writes into the store's database; destroying the store first
    // would leave the page pointing at a closed database.
    m_page.reset();
    m_store.reset();
    // preview_showsLocalAndWebPictures installs an opener that captures one of its local lists by
    // reference; clearing it keeps later slots from calling into that dead reference.
    MarkdownPreviewWidget::setLinkOpener(nullptr);
}

MarkdownEditorWrapWidget *TestEditor::makePage(const Note &note, bool insert)
{
    // Waiting here means the page always starts from a stored row, so later checks see only the
    // page's own changes.
    if (insert)
        m_store->db().noteDao().insert(note).waitForFinished();
    m_page = std::make_unique<MarkdownEditorWrapWidget>(m_store->ui(), note);
    m_page->resize(700, 600);
    m_page->show();
    m_page->activateWindow();
    // Only a warning: a page that is never exposed still gets tested, and any focus-dependent
    // checks will report the failure themselves.
    if (!QTest::qWaitForWindowExposed(m_page.get()))
        qWarning("page not exposed");
    return m_page.get();
}

void TestEditor::typingIntoContent_storesTheRow()
{
    auto *page = makePage(storedNote(1001, QStringLiteral("标题"), QStringLiteral("hello")));
    // Collects every noteChanged emission; each one carries the note as a QVariant in its first
    // argument.
    QSignalSpy changed(page, &MarkdownEditorWrapWidget::noteChanged);
    QPlainTextEdit *content = page->contentField();
    content->setFocus();
    content->moveCursor(QTextCursor::End);
    QTest::keyClicks(content, QStringLiteral(" world!"));

    QCOMPARE(page->note().content, QStringLiteral("hello world!"));
    // Seven keystrokes are sent, but only a lower bound is checked, so the exact number of
    // emissions per keystroke is not fixed here.
    QVERIFY(changed.count() >= 4);
    QCOMPARE(changed.last().first().value<Note>().content, QStringLiteral("hello world!"));
    const auto row = rowOf(m_store->db(), 1001);
    QVERIFY(row);
    QCOMPARE(row->content, QStringLiteral("hello world!"));
    QCOMPARE(row->title, QStringLiteral("标题"));
    QCOMPARE(row->location, QStringLiteral("杭州"));
    // The whole row equals the page's note, so every field, including time and place, survives the
    // save.
    QCOMPARE(*row, page->note());

    // Deleting is a change like any other.
    QTest::keyClick(content, Qt::Key_Backspace);
    QCOMPARE(rowOf(m_store->db(), 1001)->content, QStringLiteral("hello world"));
}

void TestEditor::typingTitle_storesTheRow_andTellsTheHost()
{
    // Title and content both start empty, so the row's title comes entirely from the typing below.
    auto *page = makePage(storedNote(1002, QString(), QString()));
    QSignalSpy changed(page, &MarkdownEditorWrapWidget::noteChanged);
    QTest::keyClicks(page->titleField(), QStringLiteral("Day one"));
    QCOMPARE(rowOf(m_store->db(), 1002)->title, QStringLiteral("Day one"));
    QCOMPARE(changed.last().first().value<Note>().title, QStringLiteral("Day one"));

    // Emptied again, the note stays stored with an empty title.
    page->titleField()->clear();
    // Clearing the field is an edit too, and it stores the empty title rather than skipping the
    // save.
    QCOMPARE(rowOf(m_store->db(), 1002)->title, QString());
}

void TestEditor::movingTheCursorAlone_afterAWriteElsewhere_showsThatWrite()
{
    auto *page = makePage(storedNote(1003, QStringLiteral("t"), QStringLiteral("abc def")));
    // Someone else's write, while nothing was typed on the page: the page's next store keeps it and
    // the page shows it, rather than putting its own unchanged note back.
    Note other = page->note();
    // Only content differs from the page's copy; the write goes straight to the DAO, so the page
    // is not told about it.
    other.content = QStringLiteral("changed elsewhere");
    m_store->db().noteDao().update(other).waitForFinished();

    page->contentField()->setFocus();
    // The Right arrow moves the cursor and changes no text. QTRY is used because the page picks up
    // the outside write while handling the event, not necessarily before keyClick returns.
    QTest::keyClick(page->contentField(), Qt::Key_Right);
    QTRY_COMPARE(page->contentField()->toPlainText(), QStringLiteral("changed elsewhere"));
    QCOMPARE(rowOf(m_store->db(), 1003)->content, QStringLiteral("changed elsewhere"));
    QCOMPARE(page->note(), other);
}

void TestEditor::setNote_sameId_keepsTypedText_takesAttributes()
{
    const Note listCopy = storedNote(1004, QStringLiteral("old title"), QStringLiteral("old text"));
    auto *page = makePage(listCopy);
    QTest::keyClicks(page->titleField(), QStringLiteral(" new"));
    page->contentField()->moveCursor(QTextCursor::End);
    QTest::keyClicks(page->contentField(), QStringLiteral(" new"));

    // Stands for an older copy of the note whose title and text predate the typing; only the mood
    // fields differ.
    Note stale = listCopy;
    stale.mood = QStringLiteral("MOOD_SAD");
    stale.moodLevel = QStringLiteral("MID");
    // Same id as the open note, so the page keeps what was typed and adopts the other fields, as
    // the following checks show.
    page->setNote(stale);

    QCOMPARE(page->titleField()->text(), QStringLiteral("old title new"));
    QCOMPARE(page->contentField()->toPlainText(), QStringLiteral("old text new"));
    QCOMPARE(page->note().title, QStringLiteral("old title new"));
    QCOMPARE(page->note().mood, QStringLiteral("MOOD_SAD"));
    const auto row = rowOf(m_store->db(), 1004);
    QCOMPARE(row->title, QStringLiteral("old title new"));
    QCOMPARE(row->content, QStringLiteral("old text new"));

    // The next change writes the page's text with the attributes taken.
    QTest::keyClicks(page->contentField(), QStringLiteral("!"));
    QCOMPARE(rowOf(m_store->db(), 1004)->content, QStringLiteral("old text new!"));
    QCOMPARE(rowOf(m_store->db(), 1004)->mood, QStringLiteral("MOOD_SAD"));
}

void TestEditor::setNote_otherId_startsFreshInWritingMode()
{
    auto *page = makePage(storedNote(1005, QStringLiteral("first"), QStringLiteral("first text")));
    // No cursor was set, so the "x" goes in at position 0, which gives "xfirst text" in the row
    // below.
    QTest::keyClicks(page->contentField(), QStringLiteral("x"));
    // Switched to preview first, so the checks can show that opening a different note returns to
    // writing mode.
    page->switchMode();
    QCOMPARE(page->editMode(), int(MarkdownEditorWrapWidget::Preview));

    const Note second = storedNote(1006, QStringLiteral("second"), QStringLiteral("second text"));
    // Stored before setNote so the page's later saves for 1006 have a row to update.
    m_store->db().noteDao().insert(second).waitForFinished();
    page->setNote(second);

    QCOMPARE(page->noteId(), int64_t(1006));
    QCOMPARE(page->editMode(), int(MarkdownEditorWrapWidget::Writing));
    QVERIFY(page->contentField()->isVisible());
    QCOMPARE(page->titleField()->text(), QStringLiteral("second"));
    QCOMPARE(page->contentField()->toPlainText(), QStringLiteral("second text"));
    // The undo history is cleared on a switch of notes; otherwise undo in the second note could
    // bring back text from the first.
    QVERIFY(!page->contentField()->document()->isUndoAvailable());
    QCOMPARE(rowOf(m_store->db(), 1005)->content, QStringLiteral("xfirst text"));

    QTest::keyClicks(page->contentField(), QStringLiteral("y"));
    QCOMPARE(rowOf(m_store->db(), 1006)->content, QStringLiteral("ysecond text"));
    // Typing in the second note leaves the first note's row as it was.
    QCOMPARE(rowOf(m_store->db(), 1005)->content, QStringLiteral("xfirst text"));
}

void TestEditor::notEditable_nothingCanBeTypedOrStored()
{
    const Note blank = storedNote(1007, QString(), QString());
    // insert=false, so the final check can tell whether the page stored anything at all.
    auto *page = makePage(blank, false);
    page->setEditable(false);
    QSignalSpy changed(page, &MarkdownEditorWrapWidget::noteChanged);
    QTest::keyClicks(page->contentField(), QStringLiteral("abc"));
    QTest::keyClicks(page->titleField(), QStringLiteral("abc"));
    // The Bold button is applied directly, not clicked, to show that the non-editable guard sits
    // in the page itself and not only on the toolbar.
    page->applyButton(MarkdownTextUtil::Button::Bold);
    QCOMPARE(page->contentField()->toPlainText(), QString());
    QCOMPARE(page->titleField()->text(), QString());
    QCOMPARE(changed.count(), 0);
    // On a page that is not editable, the weather dialog does not open and nullptr is returned.
    QVERIFY(!page->topRow()->openWeatherDialog());
    QVERIFY(!rowOf(m_store->db(), 1007));
}

void TestEditor::noteInTrash_isReadOnlyUnderABarThatRestores_data()
{
    QTest::addColumn<int>("isRemove");
    // isRemove is the note's trash flag: 1 puts the note in the trash, 0 keeps it live.
    QTest::addRow("in the trash: read-only under the bar") << 1;
    QTest::addRow("live: no bar, written as typed") << 0;
}

void TestEditor::noteInTrash_isReadOnlyUnderABarThatRestores()
{
    QFETCH(int, isRemove);
    const bool inTrash = isRemove != 0;
    Note note = storedNote(1010, QStringLiteral("旧事"), QStringLiteral("正文"));
    note.isRemove = isRemove;
    auto *page = makePage(note);
    // The host's wish does not make a note in the trash writable.
    page->setEditable(true);
    QCOMPARE(page->trashBar()->isVisible(), inTrash);
    // The label and button texts are checked in both rows, so they exist even while the bar is
    // hidden.
    QCOMPARE(page->trashBar()->findChild<QLabel *>()->text(), QStringLiteral("这篇日记在回收站中"));
    QCOMPARE(page->restoreButton()->text(), QStringLiteral("恢复"));
    QCOMPARE(page->isEditable(), !inTrash);
    QCOMPARE(page->toolbar()->isEnabled(), !inTrash);
    QCOMPARE(page->locationButton()->isEnabled(), !inTrash);
    // A live note opens the weather dialog; a note in the trash gets nullptr.
    QCOMPARE(page->topRow()->openWeatherDialog() == nullptr, inTrash);
    // Closes the dialog the live row just opened, so the typing below reaches the page.
    if (QWidget *dialog = QApplication::activeModalWidget())
        dialog->close();

    QSignalSpy changed(page, &MarkdownEditorWrapWidget::noteChanged);
    page->contentField()->setFocus();
    page->contentField()->moveCursor(QTextCursor::End);
    QTest::keyClicks(page->contentField(), QStringLiteral(" more"));
    QTest::keyClicks(page->titleField(), QStringLiteral("!"));
    page->applyButton(MarkdownTextUtil::Button::Bold);
    // The worker is drained by hand here because the row is read with getById rather than through
    // rowOf.
    m_store->db().worker().waitForDone();
    const std::optional<Note> row = m_store->db().noteDao().getById(1010).result();
    QVERIFY(row);
    // In the live row Bold has also changed the text, so the expected content is whatever the page
    // holds rather than a fixed string.
    QCOMPARE(row->content, inTrash ? QStringLiteral("正文") : page->note().content);
    QCOMPARE(row->title, inTrash ? QStringLiteral("旧事") : QStringLiteral("旧事!"));
    QCOMPARE(row->isRemove, isRemove);
    QCOMPARE(changed.isEmpty(), inTrash);

    if (!inTrash)
        return;
    // "恢复" asks the host, which stores the change and hands the note back.
    QSignalSpy restore(page, &MarkdownEditorWrapWidget::restoreRequested);
    // The page only asks; nothing in the row changes until the host hands back a note that is out
    // of the trash.
    QTest::mouseClick(page->restoreButton(), Qt::LeftButton);
    QCOMPARE(restore.size(), 1);
    QCOMPARE(restore.first().first().value<Note>().id, note.id);
    // Plays the host's part: the same note with isRemove cleared, given back through setNote.
    Note back = page->note();
    back.isRemove = 0;
    page->setNote(back);
    QVERIFY(!page->trashBar()->isVisible());
    QVERIFY(page->isEditable());
    QTest::keyClicks(page->contentField(), QStringLiteral("."));
    // Once restored, typing is stored again; the cursor never moved, so "." lands after the last
    // typed text.
    QCOMPARE(rowOf(m_store->db(), 1010)->content, QStringLiteral("正文."));
}

void TestEditor::shortcuts_wrapSelection_andUndoRestores()
{
    auto *page = makePage(storedNote(1008, QStringLiteral("t"), QStringLiteral("hello world")));
    QPlainTextEdit *content = page->contentField();
    content->setFocus();
    QTRY_VERIFY(content->hasFocus());

    // "world" selected from right to left.
    QTextCursor c = content->textCursor();
    // Anchor at 11 and position at 6 select "world" backwards, which shows that wrapping works
    // with either selection direction.
    c.setPosition(11);
    c.setPosition(6, QTextCursor::KeepAnchor);
    content->setTextCursor(c);
    QTest::keyClick(content, Qt::Key_B, Qt::ControlModifier);
    QCOMPARE(content->toPlainText(), QStringLiteral("hello **world**"));
    // The cursor ends just inside the closing markers: "hello **" is 8 characters, plus "world"
    // (5), gives 13.
    QCOMPARE(content->textCursor().position(), 13);
    QCOMPARE(rowOf(m_store->db(), 1008)->content, QStringLiteral("hello **world**"));

    // Undo also goes through the save path, so the row returns to the unwrapped text.
    QTest::keyClick(content, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(content->toPlainText(), QStringLiteral("hello world"));
    QCOMPARE(rowOf(m_store->db(), 1008)->content, QStringLiteral("hello world"));
    QTest::keyClick(content, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(content->toPlainText(), QStringLiteral("hello **world**"));

    content->moveCursor(QTextCursor::End);
    // With no selection, strikethrough inserts an empty pair of markers, "~~~~", and leaves the
    // cursor between them at 17 (15 + 2). The link shortcut below relies on that position.
    QTest::keyClick(content, Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(content->toPlainText(), QStringLiteral("hello **world**~~~~"));
    // Ctrl+K inserts "\n []()" at position 17, between the two "~~" pairs, which gives the
    // expected text.
    QTest::keyClick(content, Qt::Key_K, Qt::ControlModifier);
    QCOMPARE(content->toPlainText(), QStringLiteral("hello **world**~~\n []()~~"));

    // The title keeps its own undo.
    QLineEdit *title = page->titleField();
    title->setFocus();
    title->end(false);
    QTest::keyClicks(title, QStringLiteral("ab"));
    QCOMPARE(title->text(), QStringLiteral("tab"));
    // The title has its own QLineEdit undo, apart from the content's. Only "fewer than three
    // characters" is checked, so whether one undo removes one letter or both is left open.
    QTest::keyClick(title, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(title->text().size() < 3);
    // Whatever the title undo left is what gets stored.
    QCOMPARE(rowOf(m_store->db(), 1008)->title, title->text());

    // Ctrl+E toggles the mode. It is sent to the content field to enter the preview, then to the
    // preview to leave it, because the visible widget receives the key.
    QTest::keyClick(content, Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(page->editMode(), int(MarkdownEditorWrapWidget::Preview));
    QTest::keyClick(page->preview(), Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(page->editMode(), int(MarkdownEditorWrapWidget::Writing));
}

void TestEditor::lists_continueOnEnter_indentOnTab_undoStepByStep()
{
    auto *page = makePage(storedNote(1400, QStringLiteral("t"), QString()));
    QPlainTextEdit *content = page->contentField();
    content->setFocus();
    QTRY_VERIFY(content->hasFocus());

    QTest::keyClicks(content, QStringLiteral("- a"));
    QTest::keyClick(content, Qt::Key_Return);
    // Enter after a bullet item starts a new item with the same "- " marker.
    QCOMPARE(content->toPlainText(), QStringLiteral("- a\n- "));
    QTest::keyClicks(content, QStringLiteral("b"));
    QTest::keyClick(content, Qt::Key_Return);
    // Enter on the empty item ends the list where it stands.
    QTest::keyClick(content, Qt::Key_Return);
    // Enter on an item that holds only its marker removes the marker and leaves a bare line: 8
    // characters, with the cursor at the end.
    QCOMPARE(content->toPlainText(), QStringLiteral("- a\n- b\n"));
    QCOMPARE(content->textCursor().position(), 8);
    QCOMPARE(rowOf(m_store->db(), 1400)->content, QStringLiteral("- a\n- b\n"));

    // Each continuation is one undo step, stored like any edit.
    QTest::keyClick(content, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(content->toPlainText(), QStringLiteral("- a\n- b\n- "));
    QCOMPARE(content->textCursor().position(), 10);
    QCOMPARE(rowOf(m_store->db(), 1400)->content, QStringLiteral("- a\n- b\n- "));
    QTest::keyClick(content, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(content->toPlainText(), QStringLiteral("- a\n- b"));
    QCOMPARE(content->textCursor().position(), 7);

    // Tab nests the item, Shift+Tab brings it back and then leaves it be.
    QTest::keyClick(content, Qt::Key_Tab);
    // Tab nests the item by two spaces; the cursor stays after "b", at column 5 of "  - b".
    QCOMPARE(content->toPlainText(), QStringLiteral("- a\n  - b"));
    QCOMPARE(content->textCursor().positionInBlock(), 5);
    QTest::keyClick(content, Qt::Key_Return);
    // A nested item continues with the same indent.
    QCOMPARE(content->toPlainText(), QStringLiteral("- a\n  - b\n  - "));
    QTest::keyClick(content, Qt::Key_Backtab, Qt::ShiftModifier);
    // The first Shift+Tab removes the two spaces; the second finds no indent to take and changes
    // nothing.
    QTest::keyClick(content, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(content->toPlainText(), QStringLiteral("- a\n  - b\n- "));
    // One undo brings back only the outdent, at its indent, and the row follows.
    QTest::keyClick(content, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(content->toPlainText(), QStringLiteral("- a\n  - b\n  - "));
    QCOMPARE(rowOf(m_store->db(), 1400)->content, QStringLiteral("- a\n  - b\n  - "));

    // Off a list Enter and Tab do what they always did; so does Shift+Enter on an item.
    content->clear();
    QTest::keyClicks(content, QStringLiteral("x"));
    QTest::keyClick(content, Qt::Key_Tab);
    QTest::keyClick(content, Qt::Key_Return);
    // Off a list, Tab inserts a literal tab and Enter a plain line break.
    QCOMPARE(content->toPlainText(), QStringLiteral("x\t\n"));
    QTest::keyClicks(content, QStringLiteral("1. y"));
    // Shift+Enter inside a numbered item does not continue the list, so no "2." appears.
    QTest::keyClick(content, Qt::Key_Return, Qt::ShiftModifier);
    QVERIFY(!content->toPlainText().contains(QStringLiteral("2.")));
}

void TestEditor::toolbarButtons_followTheTextRules()
{
    auto *page = makePage(storedNote(1009, QStringLiteral("t"), QStringLiteral("ab")));
    QPlainTextEdit *content = page->contentField();
    QTextCursor c = content->textCursor();
    // Cursor between "a" and "b", so the task button splits the line there.
    c.setPosition(1);
    content->setTextCursor(c);
    page->toolbar()->button(MarkdownTextUtil::Button::OpenTask)->click();
    // The new task line takes the text after the cursor; the expected text of the next step shows
    // the cursor ends right after "- [ ] ".
    QCOMPARE(content->toPlainText(), QStringLiteral("a\n- [ ] b"));
    page->toolbar()->button(MarkdownTextUtil::Button::DoneTask)->click();
    // The done-task button splits again at that cursor, leaving an empty open task above the
    // ticked item.
    QCOMPARE(content->toPlainText(), QStringLiteral("a\n- [ ] \n- [x] b"));

    content->moveCursor(QTextCursor::End);
    page->toolbar()->button(MarkdownTextUtil::Button::Table)->click();
    // The table template is separated from the text by a blank line, and the cursor ends after the
    // template.
    QCOMPARE(content->toPlainText(), QStringLiteral("a\n- [ ] \n- [x] b\n\n") + MarkdownTextUtil::tableTemplate());
    QCOMPARE(content->textCursor().position(), content->toPlainText().size());
    QCOMPARE(rowOf(m_store->db(), 1009)->content, content->toPlainText());
}

void TestEditor::switchingToPreview_rendersAndComesBackToTheText()
{
    const QString text = QStringLiteral("# Day\n\n**bold** ~~gone~~ :smile: `:smile:`\n\n- [x] done\n\n"
                                        "| a | b |\n|---|---|\n| 1 | 2 |\n\n![](assets:///image/p.png)\n");
    writeFile(AppPath::getImageDir() + QStringLiteral("p.png"), pngBytes(Qt::red, {40, 30}));
    auto *page = makePage(storedNote(1010, QStringLiteral("t"), text));
    page->switchMode();
    MarkdownPreviewWidget *preview = page->preview();
    QVERIFY(preview && preview->isVisible());
    QVERIFY(!page->contentField()->isVisible());
    const QString shown = preview->toPlainText();
    // The shortcode outside the code span becomes the emoji; the one inside the backticks stays
    // literal.
    QVERIFY2(shown.contains(QStringLiteral("😄 :smile:")), qPrintable(shown));
    QVERIFY(!shown.contains(QStringLiteral("**")));
    QVERIFY(preview->previewMarkdown().contains(QStringLiteral("file:///")));
    QVERIFY(!preview->previewMarkdown().contains(QStringLiteral("assets:///")));
    QCOMPARE(page->note().content, text);
    QCOMPARE(rowOf(m_store->db(), 1010)->content, text);

    page->switchMode();
    QCOMPARE(page->editMode(), int(MarkdownEditorWrapWidget::Writing));
    QVERIFY(page->contentField()->isVisible());
    QCOMPARE(page->contentField()->toPlainText(), text);
}

void TestEditor::weatherDialog_gridCellsAndStoredCodes()
{
    auto *page = makePage(storedNote(1011, QStringLiteral("t"), QStringLiteral("c")));
    QDialog *dialog = page->topRow()->openWeatherDialog();
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("gridHeading"))->text(), QStringLiteral("天气"));
    const QList<WeatherInfo> &table = AssetImages::weather().getWeatherList();
    // The table has 11 entries, but the dialog offers only the first 10.
    QCOMPARE(table.size(), 11);
    // Each weather once, with its name under it; the "not set" row is not offered.
    const auto cells = [](QDialog *dialog) {
        QStringList shown;
        for (int i = 0;; ++i) {
            auto *cell = dialog->findChild<QToolButton *>(QStringLiteral("gridCell%1").arg(i));
            if (!cell)
                break;
            shown << cell->property("iconPath").toString() + QLatin1Char(' ') + cell->text();
        }
        return shown;
    };
    QStringList expected;
    for (const WeatherInfo &w : table.first(10))
        expected << w.icon + QLatin1Char(' ') + w.name;
    const QStringList shown = cells(dialog);
    QCOMPARE(shown, expected);
    // All ten shown entries differ, so no weather is offered twice.
    QCOMPARE(QSet<QString>(shown.begin(), shown.end()).size(), 10);
    QVERIFY(shown.first().endsWith(QStringLiteral(" 晴")));
    QVERIFY(shown.at(3).endsWith(QStringLiteral(" 小雨")));

    // Rain, high: the second cell.
    dialog->findChild<QToolButton *>(QStringLiteral("gridCell1"))->click();
    // The stored codes are not the cell index: cell 1 stores weather 4 at level 2, while cell 9
    // below stores 9 at level 0.
    QCOMPARE(rowOf(m_store->db(), 1011)->weather, 4);
    QCOMPARE(rowOf(m_store->db(), 1011)->weatherLevel, 2);

    // Each call builds a new dialog, since the earlier one was answered.
    dialog = page->topRow()->openWeatherDialog();
    dialog->findChild<QToolButton *>(QStringLiteral("gridCell9"))->click();
    QCOMPARE(rowOf(m_store->db(), 1011)->weather, 9);
    QCOMPARE(rowOf(m_store->db(), 1011)->weatherLevel, 0);

    // Dismissed: nothing changes.
    dialog = page->topRow()->openWeatherDialog();
    dialog->reject();
    // Rejecting keeps the value from the last accepted choice, 9.
    QCOMPARE(page->note().weather, 9);
}

void TestEditor::moodDialog_headingGridAndStoredCodes()
{
    auto *page = makePage(storedNote(1012, QStringLiteral("t"), QStringLiteral("c")));
    QDialog *dialog = page->topRow()->openEmojiDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("gridHeading"))->text(), QStringLiteral("心情"));
    // Twelve faces, each once and named; the unknown mood is not offered.
    QVERIFY(dialog->findChild<QToolButton *>(QStringLiteral("gridCell11")));
    QVERIFY(!dialog->findChild<QToolButton *>(QStringLiteral("gridCell12")));
    QSet<QString> icons;
    QSet<QString> names;
    for (int i = 0; i < 12; ++i) {
        auto *cell = dialog->findChild<QToolButton *>(QStringLiteral("gridCell%1").arg(i));
        icons << cell->property("iconPath").toString();
        names << cell->text();
        QVERIFY(!cell->text().isEmpty());
        // Each face shows its name under its icon.
        QCOMPARE(cell->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    }
    // Both sets having 12 entries means no icon and no name is repeated.
    QCOMPARE(icons.size(), 12);
    QCOMPARE(names.size(), 12);
    QCOMPARE(dialog->findChild<QToolButton *>(QStringLiteral("gridCell1"))->text(), QStringLiteral("开心"));

    // The cell index is again not the stored code: cell 10 stores MOOD_SAD at level MID.
    dialog->findChild<QToolButton *>(QStringLiteral("gridCell10"))->click();
    QCOMPARE(rowOf(m_store->db(), 1012)->mood, QStringLiteral("MOOD_SAD"));
    QCOMPARE(rowOf(m_store->db(), 1012)->moodLevel, QStringLiteral("MID"));
}

void TestEditor::placeRow_showsTextAndStoresDialogAnswer()
{
    auto *page = makePage(storedNote(1013, QStringLiteral("t"), QStringLiteral("c")));
    QVERIFY(page->locationButton()->text().contains(QStringLiteral("杭州")));

    page->locationButton()->click();
    // Clicking the place button shows the dialog, so openDialog polls for it by name.
    auto *dialog = openDialog<QDialog>(page, QStringLiteral("addressDialog"));
    QVERIFY(dialog);
    auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("addressField"));
    QCOMPARE(field->text(), QStringLiteral("杭州"));
    field->setText(QStringLiteral("  西湖区 "));
    dialog->findChild<QPushButton *>(QStringLiteral("updateButton"))->click();
    // The answer is stored exactly as typed, spaces included; trimming is done only for the
    // recent-places list below.
    QCOMPARE(rowOf(m_store->db(), 1013)->location, QStringLiteral("  西湖区 "));

    // Opened directly with the current place, which is the value the field starts from.
    dialog = page->topRow()->openAddressDialog(page->note().location);
    dialog->findChild<QLineEdit *>(QStringLiteral("addressField"))->clear();
    dialog->findChild<QPushButton *>(QStringLiteral("updateButton"))->click();
    QCOMPARE(rowOf(m_store->db(), 1013)->location, QString());
    // An empty place is stored as empty and shown as 未设置地址.
    QCOMPARE(page->locationText(), QStringLiteral("未设置地址"));
    QVERIFY(page->locationButton()->text().contains(QStringLiteral("未设置地址")));

    dialog = page->topRow()->openAddressDialog(page->note().location);
    dialog->findChild<QLineEdit *>(QStringLiteral("addressField"))->setText(QStringLiteral("ignored"));
    // Cancel leaves the place empty even though the field was changed.
    dialog->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
    QCOMPARE(page->note().location, QString());

    // Recent places: live notes' places, the most recently written first, each once, trimmed.
    const auto other = [&](int64_t id, const QString &place, int day, int isRemove = 0) {
        Note n = storedNote(id, QStringLiteral("o"), QStringLiteral("o"));
        n.location = place;
        n.time = QDateTime(QDate(2024, 4, day), QTime(9, 0)).toMSecsSinceEpoch();
        n.isRemove = isRemove;
        m_store->db().noteDao().insert(n).waitForFinished();
    };
    other(2001, QStringLiteral("上海"), 1);
    other(2002, QStringLiteral("西湖区"), 3);
    other(2003, QStringLiteral(" 上海 "), 5);
    other(2004, QStringLiteral("北京"), 9, 1); // in the trash
    // A place of spaces only is left out of the offers once trimmed.
    other(2005, QStringLiteral("   "), 9);
    other(2006, QStringLiteral("苏州"), 2);
    // Newest first, the notes are: day 9 (blank, skipped), day 9 (in the trash, skipped), day 5 "
    // 上海 " (trimmed to 上海), day 3 西湖区, day 2 苏州, and day 1 上海 (a repeat, dropped). That gives the
    // three offers below. Note 1013 is in March and its place is now empty.
    page->locationButton()->click();
    dialog = openDialog<QDialog>(page, QStringLiteral("addressDialog"));
    QVERIFY(dialog);
    QStringList offered;
    // Polled until three chips exist, because they may fill in after the dialog is shown.
    QTRY_VERIFY((offered =
                     [&] {
                         QStringList texts;
                         for (auto *chip : dialog->findChildren<QPushButton *>(QStringLiteral("recentPlace")))
                             texts << chip->text();
                         return texts;
                     }())
                    .size() == 3);
    QCOMPARE(offered, QStringList({QStringLiteral("上海"), QStringLiteral("西湖区"), QStringLiteral("苏州")}));
    field = dialog->findChild<QLineEdit *>(QStringLiteral("addressField"));
    QVERIFY(field->completer());
    // The chip at index 1, 西湖区, fills the field; the update button then stores it.
    dialog->findChildren<QPushButton *>(QStringLiteral("recentPlace")).at(1)->click();
    QCOMPARE(field->text(), QStringLiteral("西湖区"));
    dialog->findChild<QPushButton *>(QStringLiteral("updateButton"))->click();
    QCOMPARE(rowOf(m_store->db(), 1013)->location, QStringLiteral("西湖区"));
}

void TestEditor::calendar_confirmWithoutDay_changesNothing()
{
    const Note note = storedNote(1014, QStringLiteral("t"), QStringLiteral("c"));
    auto *page = makePage(note);
    // The onChanged spy counts the page's updates, so it shows whether the OK press did anything.
    QSignalSpy redraw(page, &MarkdownEditorWrapWidget::onChanged);
    QDialog *dialog = page->topRow()->openCalendarDialog();
    QVERIFY(dialog);
    dialog->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
    // Gives any queued change time to arrive before checking that none did.
    QTest::qWait(50);
    QCOMPARE(page->note().time, note.time);
    QCOMPARE(redraw.count(), 0);
}

void TestEditor::calendar_movesToDayKeepingTimeOfDay()
{
    const Note note = storedNote(1015, QStringLiteral("t"), QStringLiteral("c"));
    auto *page = makePage(note);
    QSignalSpy redraw(page, &MarkdownEditorWrapWidget::onChanged);

    // Opened from the more menu's "修改时间".
    auto *menu = page->findChild<QMenu *>(QStringLiteral("moreMenu"));
    QVERIFY(menu);
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("修改时间"));
    QCOMPARE(menu->actions().first()->data().toString(), QStringLiteral("time"));
    // Triggering the first action of the more menu is the path a user takes; the dialog appears
    // afterwards, hence openDialog.
    menu->actions().first()->trigger();
    auto *dialog = openDialog<QDialog>(page, QStringLiteral("calendarDialog"));
    QVERIFY(dialog);
    auto *calendar = dialog->findChild<QCalendarWidget *>(QStringLiteral("calendar"));
    QCOMPARE(calendar->minimumDate(), QDate(2010, 10, 16));
    QCOMPARE(calendar->maximumDate(), QDate(2030, 3, 14));
    // Clicking the same day twice must keep it chosen rather than toggle it off.
    Q_EMIT calendar->clicked(QDate(2023, 5, 1));
    Q_EMIT calendar->clicked(QDate(2023, 5, 1)); // the same day twice stays chosen
    QCOMPARE(calendar->monthShown(), 5);
    dialog->findChild<QPushButton *>(QStringLiteral("okButton"))->click();

    QTRY_COMPARE(redraw.count(), 1);
    const QDateTime moved = QDateTime::fromMSecsSinceEpoch(rowOf(m_store->db(), 1015)->time);
    QCOMPARE(moved.date(), QDate(2023, 5, 1));
    // Only the date moves: the original 21:40:10, seconds included, is kept.
    QCOMPARE(moved.time(), QTime(21, 40, 10));
    QCOMPARE(page->findChild<QLabel *>(QStringLiteral("dateLabel"))->text(), QStringLiteral("2023/05/01"));

    // The time of day alone, set in the same dialog.
    dialog = qobject_cast<QDialog *>(page->topRow()->openCalendarDialog());
    QVERIFY(dialog);
    auto *timeEdit = dialog->findChild<QTimeEdit *>(QStringLiteral("timeEdit"));
    // The time field shows hours and minutes only, so it reads 21:40.
    QCOMPARE(timeEdit->time(), QTime(21, 40));
    timeEdit->setTime(QTime(7, 5));
    dialog->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
    QTRY_COMPARE(redraw.count(), 2);
    // Setting 07:05 replaces the whole time of day, seconds included, so the stored time becomes
    // 07:05:00 on the date chosen before.
    QCOMPARE(QDateTime::fromMSecsSinceEpoch(rowOf(m_store->db(), 1015)->time),
             QDateTime(QDate(2023, 5, 1), QTime(7, 5)));
}

void TestEditor::picture_fromDisk_isCopiedAndAppendedAtTheEnd()
{
    auto *page = makePage(storedNote(1016, QStringLiteral("t"), QStringLiteral("first\nsecond")));
    // PNG bytes under a .JPG name with an upper-case extension; the copy keeps the name and the
    // case exactly.
    const QString source = m_store->dir().filePath(QStringLiteral("pick/sunset.JPG"));
    writeFile(source, pngBytes(Qt::blue, {40, 30}));
    QTextCursor c = page->contentField()->textCursor();
    // The cursor is placed mid-text to show that the picture is still appended at the end and the
    // cursor stays at 2.
    c.setPosition(2);
    page->contentField()->setTextCursor(c);

    page->toolbar()->button(MarkdownTextUtil::Button::Picture)->click();
    auto *dialog = openDialog<SelectPictureDialog>(page, QStringLiteral("selectPictureDialog"));
    QVERIFY(dialog);
    QCOMPARE(dialog->urlField()->placeholderText(), QStringLiteral("链接URL"));
    // Sets the file list that the next local pick will return, so no file dialog has to be
    // answered.
    SelectPictureDialog::setNextFileNames(QStringList{source});
    // The dialog may delete itself when done, so a QPointer lets the wait accept either a deleted
    // or a hidden dialog.
    QPointer<SelectPictureDialog> guard(dialog);
    dialog->findChild<QPushButton *>(QStringLiteral("localButton"))->click();

    // The reference goes on a new line after the last one, with a leading space.
    const QString expected = QStringLiteral("first\nsecond\n ![](assets:///image/sunset.JPG)");
    QTRY_COMPARE(page->contentField()->toPlainText(), expected);
    QTRY_VERIFY(!guard || !guard->isVisible());
    QCOMPARE(rowOf(m_store->db(), 1016)->content, expected);
    QVERIFY(QFile::exists(AppPath::getImageDir() + QStringLiteral("sunset.JPG")));
    QCOMPARE(page->contentField()->textCursor().position(), 2);
}

void TestEditor::picture_webAddress_isAppendedUnchanged()
{
    auto *page = makePage(storedNote(1017, QStringLiteral("t"), QStringLiteral("x")));
    SelectPictureDialog *dialog = page->buildSelectPictureDialog();
    QPointer<SelectPictureDialog> guard(dialog);
    dialog->urlField()->setText(QStringLiteral("https://example.org/a b.png"));
    dialog->findChild<QPushButton *>(QStringLiteral("updateButton"))->click();
    // A web address goes in as typed, space and all, and nothing is copied into the image
    // directory.
    QTRY_COMPARE(page->contentField()->toPlainText(), QStringLiteral("x\n ![](https://example.org/a b.png)"));
    QTRY_VERIFY(!guard || !guard->isVisible());
    QVERIFY(QDir(AppPath::getImageDir()).isEmpty());
}

void TestEditor::picture_nonPicture_keepsDialogOpen()
{
    auto *page = makePage(storedNote(1018, QStringLiteral("t"), QStringLiteral("x")));
    const QString source = m_store->dir().filePath(QStringLiteral("notes.gif"));
    // Only the six header bytes of a GIF, which is not a full picture, so the pick is refused and
    // the dialog stays open.
    writeFile(source, "GIF89a");
    SelectPictureDialog *dialog = page->buildSelectPictureDialog();
    SelectPictureDialog::setNextFileNames(QStringList{source});
    dialog->findChild<QPushButton *>(QStringLiteral("localButton"))->click();
    QTest::qWait(50);
    QVERIFY(dialog->isVisible());
    QCOMPARE(page->contentField()->toPlainText(), QStringLiteral("x"));

    // A cancelled file dialog does nothing either.
    SelectPictureDialog::setNextFileNames(std::nullopt);
    dialog->findChild<QPushButton *>(QStringLiteral("localButton"))->click();
    QTest::qWait(50);
    QVERIFY(dialog->isVisible());
    QCOMPARE(page->contentField()->toPlainText(), QStringLiteral("x"));
    QVERIFY(QDir(AppPath::getImageDir()).isEmpty());
}

void TestEditor::picture_twoFilesSameName_bothKept()
{
    auto *page = makePage(storedNote(1019, QStringLiteral("t"), QString()));
    const QString a = m_store->dir().filePath(QStringLiteral("a/cat.png"));
    const QString b = m_store->dir().filePath(QStringLiteral("b/cat.png"));
    writeFile(a, pngBytes(Qt::red, {40, 30}));
    writeFile(b, pngBytes(Qt::green, {40, 30}));

    for (const QString &file : {a, b}) {
        SelectPictureDialog *dialog = page->buildSelectPictureDialog();
        QPointer<SelectPictureDialog> guard(dialog);
        SelectPictureDialog::setNextFileNames(QStringList{file});
        // pickLocal is the same action as the local button, called directly.
        dialog->pickLocal();
        QTRY_VERIFY(!guard || !guard->isVisible());
    }
    QCOMPARE(page->contentField()->toPlainText(),
             QStringLiteral("\n ![](assets:///image/cat.png)\n ![](assets:///image/cat-1.png)"));
    const QString dir = AppPath::getImageDir();
    // The pixel colours prove that each file kept its own picture, red for the first and green for
    // the second.
    QCOMPARE(QImage(dir + QStringLiteral("cat.png")).pixelColor(1, 1), QColor(Qt::red));
    QCOMPARE(QImage(dir + QStringLiteral("cat-1.png")).pixelColor(1, 1), QColor(Qt::green));
}

void TestEditor::picture_emptyOrMissingPath_appendsNothing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addRow("empty") << QString();
    QTest::addRow("missing file") << QStringLiteral("/no/such/picture.png");
}

void TestEditor::picture_emptyOrMissingPath_appendsNothing()
{
    QFETCH(QString, typed);
    auto *page = makePage(storedNote(1020, QStringLiteral("t"), QStringLiteral("x")));
    SelectPictureDialog *dialog = page->buildSelectPictureDialog();
    dialog->urlField()->setText(typed);
    auto *update = dialog->findChild<QPushButton *>(QStringLiteral("updateButton"));
    update->click();
    // The button is disabled while the address is checked; once it is enabled again the answer has
    // come back, so the checks after it are not racing.
    QTRY_VERIFY(update->isEnabled()); // the answer has come back
    QVERIFY(dialog->isVisible());
    QCOMPARE(page->contentField()->toPlainText(), QStringLiteral("x"));
    QCOMPARE(rowOf(m_store->db(), 1020)->content, QStringLiteral("x"));
}

void TestEditor::preview_showsLocalAndWebPictures_andOpensLinks()
{
    LocalHttpServer server;
    // Serves a yellow 30×20 PNG, so the size checked below can only come from this server.
    server.serve(QStringLiteral("/web.png"), pngBytes(Qt::yellow, {30, 20}), "image/png");
    writeFile(AppPath::getImageDir() + QStringLiteral("local.png"), pngBytes(Qt::red, {25, 15}));
    const QString webUrl = server.url(QStringLiteral("/web.png"));
    auto *page = makePage(storedNote(
        1021, QStringLiteral("t"),
        QStringLiteral("![](assets:///image/local.png)\n\n![](%1)\n\n[site](https://example.org/)").arg(webUrl)));
    QNetworkAccessManager network;
    // The page fetches web pictures through this manager.
    page->setNetworkAccessManager(&network);
    QList<QUrl> opened;
    // Records opened links instead of passing them to the system; cleanup removes this opener.
    MarkdownPreviewWidget::setLinkOpener([&opened](const QUrl &url) { opened << url; });

    page->switchMode();
    MarkdownPreviewWidget *preview = page->preview();
    QTRY_COMPARE(preview->pendingPictures(), 0);
    // No busy work is left once every picture has arrived.
    QCOMPARE(BusyTracker::pending(), 0);
    // The address as the preview's text spells it.
    const QUrl local(QStringLiteral("file://") + AppPath::getImageDir() + QStringLiteral("local.png"));
    QVERIFY2(preview->hasPicture(local), qPrintable(local.toString() + " " + QString::number(server.requestCount())));
    QCOMPARE(preview->document()->resource(QTextDocument::ImageResource, local).value<QImage>().size(), QSize(25, 15));
    QVERIFY(preview->hasPicture(QUrl(webUrl)));
    const QImage shown = preview->document()->resource(QTextDocument::ImageResource, QUrl(webUrl)).value<QImage>();
    QCOMPARE(shown.size(), QSize(30, 20));
    // The web picture was fetched exactly once.
    QCOMPARE(server.requestCount(), 1);

    // Emits the preview's own signal, as a click on the link would, and expects the opener to
    // receive the URL unchanged.
    Q_EMIT preview->anchorClicked(QUrl(QStringLiteral("https://example.org/")));
    QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/"))});
}

// The preview is shown, left and shown again while the pointer rests on a task box and the wheel
// turns over it: a note with task items, a table, a picture and both kinds of formula, written
// and switched with the keys as a user would. The window must survive every step.
void TestEditor::preview_pointerAndWheel_afterEverySwitch()
{
    auto *page = makePage(storedNote(1022, QString(), QString()));
    writeFile(m_store->dir().filePath(QStringLiteral("pick/garden.png")), pngBytes(Qt::green, {60, 40}));
    QLineEdit *title = page->titleField();
    QPlainTextEdit *content = page->contentField();
    title->setFocus();
    typeText(title, QStringLiteral("Weekend"));
    content->setFocus();
    typeText(content, QStringLiteral("First line\nA **bold** word\n- [ ] todo one\n- [ ] todo two\n\n"));
    page->toolbar()->button(MarkdownTextUtil::Button::Table)->click();

    // Sends Ctrl+E to whichever widget is shown, then, once in the preview, waits for it to settle
    // and works the pointer and wheel over the first task. A failed QVERIFY inside this lambda
    // only returns from the lambda, so each caller checks currentTestFailed().
    const auto toggle = [&] {
        QWidget *focused = page->editMode() == MarkdownEditorWrapWidget::Writing
                               ? static_cast<QWidget *>(content)
                               : static_cast<QWidget *>(page->preview());
        QTest::keyClick(focused, Qt::Key_E, Qt::ControlModifier);
        if (page->editMode() == MarkdownEditorWrapWidget::Preview) {
            QVERIFY(previewSettled(page));
            pointAndScroll(page->preview(), QStringLiteral("todo one"));
        }
    };

    toggle();
    QVERIFY(!QTest::currentTestFailed());
    MarkdownPreviewWidget *preview = page->preview();
    const std::optional<QPoint> box = taskBoxOf(preview, QStringLiteral("todo two"));
    QVERIFY(box);
    // Ticks the second task through the preview before going back to writing.
    QTest::mouseClick(preview->viewport(), Qt::LeftButton, {}, *box);
    QTest::mouseMove(preview->viewport(), *box);
    toggle();

    // Returns a future whose result tells whether the picture went in; the wait covers the copy
    // into the image directory.
    QFuture<bool> inserted = page->insertPicture(m_store->dir().filePath(QStringLiteral("pick/garden.png")));
    QTRY_VERIFY(inserted.isFinished());
    QVERIFY(inserted.result());
    content->moveCursor(QTextCursor::End);
    // One inline and one display formula, so the count of typeset formulas below is 2.
    typeText(content, QStringLiteral("\nEnergy $E=mc^2$ here\n\n$$\\int_0^1 x^2 dx$$\n"));

    // Three toggles starting from writing end in the preview, which the next line confirms.
    for (int i = 0; i < 3; ++i) {
        toggle();
        QVERIFY(!QTest::currentTestFailed());
    }
    QCOMPARE(page->editMode(), int(MarkdownEditorWrapWidget::Preview));
    toggle();
    // Clicks inside the text between switches, so the cursor moves before the preview is rebuilt.
    QTest::mouseClick(content->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    toggle();
    QVERIFY(!QTest::currentTestFailed());
    for (int i = 0; i < 2; ++i)
        pointAndScroll(page->preview(), QStringLiteral("todo two"));

    // Everything written is in the preview: both formulas typeset and the picture arrived.
    QCOMPARE(preview->math()->formulas().size(), 2);
    QCOMPARE(preview->pendingPictures(), 0);
    const QUrl picture = QUrl::fromLocalFile(AppPath::getImageDir() + QStringLiteral("garden.png"));
    QVERIFY2(preview->hasPicture(picture), qPrintable(picture.toString()));
    QCOMPARE(rowOf(m_store->db(), 1022)->title, QStringLiteral("Weekend"));
    QCOMPARE(rowOf(m_store->db(), 1022)->content, content->toPlainText());
}

// A click on a task box in the preview ticks (or unticks) that item in the text: stored, one undo
// step, and the page shows the new state. Items in fenced code are not task items.
void TestEditor::preview_taskBoxesTickAndStore()
{
    // The fenced "- [ ] in code" has no box. The quoted item sits inside a block quote, so its box
    // has to map back to a line that begins with "> ".
    const QString text = QStringLiteral("```\n- [ ] in code\n```\n- [ ] one\n- [x] two\n\n> - [ ] quoted\n");
    auto *page = makePage(storedNote(1024, QStringLiteral("t"), text));
    page->switchMode();
    QVERIFY(previewSettled(page));
    // Finds the box of `item`, clicks it and waits for the preview to settle again; a failed find
    // returns from the lambda only.
    const auto click = [&](const QString &item) {
        MarkdownPreviewWidget *preview = page->preview();
        const std::optional<QPoint> box = taskBoxOf(preview, item);
        QVERIFY2(box, qPrintable(item));
        QTest::mouseClick(preview->viewport(), Qt::LeftButton, {}, *box);
        QVERIFY(previewSettled(page));
    };
    // Reads the check marker of the preview block whose text is exactly `item`; NoMarker means no
    // such block.
    const auto marker = [&](const QString &item) {
        for (QTextBlock b = page->preview()->document()->begin(); b.isValid(); b = b.next()) {
            if (b.text() == item)
                return b.blockFormat().marker();
        }
        return QTextBlockFormat::MarkerType::NoMarker;
    };

    click(QStringLiteral("one"));
    QVERIFY(!QTest::currentTestFailed());
    // Only "one" changes; the fenced line is not matched by this exact replacement.
    QString expected = QString(text).replace(QStringLiteral("- [ ] one"), QStringLiteral("- [x] one"));
    QCOMPARE(rowOf(m_store->db(), 1024)->content, expected);
    QCOMPARE(marker(QStringLiteral("one")), QTextBlockFormat::MarkerType::Checked);

    click(QStringLiteral("two"));
    click(QStringLiteral("quoted"));
    QVERIFY(!QTest::currentTestFailed());
    expected.replace(QStringLiteral("- [x] two"), QStringLiteral("- [ ] two"))
        .replace(QStringLiteral("> - [ ] quoted"), QStringLiteral("> - [x] quoted"));
    QCOMPARE(rowOf(m_store->db(), 1024)->content, expected);
    QCOMPARE(marker(QStringLiteral("two")), QTextBlockFormat::MarkerType::Unchecked);

    // Each click was one step of the text's undo history.
    page->switchMode();
    page->contentField()->undo();
    QCOMPARE(page->contentField()->toPlainText(),
             QString(expected).replace(QStringLiteral("> - [x] quoted"), QStringLiteral("> - [ ] quoted")));

    // A read-only page keeps its boxes as they are.
    page->setEditable(false);
    page->switchMode();
    QVERIFY(previewSettled(page));
    const QString before = page->contentField()->toPlainText();
    click(QStringLiteral("one"));
    QCOMPARE(page->contentField()->toPlainText(), before);
}

// Lines of one paragraph follow each other closely; paragraphs are set apart; the mark that tells
// them apart is gone from the page.
void TestEditor::preview_linesOfAParagraphSitClose()
{
    auto *page = makePage(storedNote(1025, QStringLiteral("t"), QStringLiteral("早上下雨\n下午晴\n\n晚上看书")));
    page->switchMode();
    QVERIFY(previewSettled(page));
    QTextDocument *document = page->preview()->document();
    // The internal mark that joins lines of one paragraph must not reach the shown text.
    QVERIFY(!document->toPlainText().contains(PreviewText::lineGoesOn));
    const QTextBlock first = document->findBlock(0);
    const QTextBlock second = first.next();
    const QTextBlock third = second.next();
    QCOMPARE(first.text(), QStringLiteral("早上下雨"));
    QCOMPARE(second.text(), QStringLiteral("下午晴"));
    QCOMPARE(third.text(), QStringLiteral("晚上看书"));
    // Two lines joined by a single break sit with no margin between them; the blank line before
    // the third puts margins back.
    QCOMPARE(first.blockFormat().bottomMargin(), 0.0);
    QCOMPARE(second.blockFormat().topMargin(), 0.0);
    QVERIFY(second.blockFormat().bottomMargin() > 0);
    QVERIFY(third.blockFormat().topMargin() > 0);
}

void TestEditor::failedSave_isAWarningAndShownInTheMessageBar()
{
    auto *page = makePage(storedNote(1301, QStringLiteral("标题"), QStringLiteral("hello")));
    // With the note table dropped, the next save fails.
    m_store->dropNoteTable();
    // An ignored message that never appears fails the test, so this also proves that the failure
    // was logged as a warning.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^update error = .*no such table")));
    QPlainTextEdit *content = page->contentField();
    content->setFocus();
    content->moveCursor(QTextCursor::End);
    QTest::keyClick(content, Qt::Key_X);
    // The message bar shows the failure prefix and, in the next check, the database's reason.
    QTRY_VERIFY(MessageBar::lastMessage().startsWith(QStringLiteral("保存失败：")));
    QVERIFY(MessageBar::lastMessage().contains(QStringLiteral("no such table")));
    QCOMPARE(page->note().content, QStringLiteral("hellox")); // the text stays on the page
}

// Creates the application and runs every private slot in declaration order.
QTEST_MAIN(TestEditor)
#include "tst_editor.moc"

// Every button of the input row acts on the content field's selection, keeps the focus there, is
// one undo step, and stores the note: a write made elsewhere just before does not take the place of
// the page's changed text.
void TestEditor::inputToolbar_buttonStoresTheNote_data()
{
    // Each row gives the text, a selection (anchor and position), the text expected after the
    // button, and the expected cursor.
    QTest::addColumn<Input>("action");
    QTest::addColumn<QString>("content");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("expectedAnchor");
    QTest::addColumn<int>("expectedPosition");

    // 😀 takes two UTF-16 units at positions 1 and 2, so Left from 3 goes to 1 and never stops
    // inside the pair.
    QTest::newRow("left over a surrogate pair") << Input::Left << "a😀b" << 3 << 3 << "a😀b" << 1 << 1;
    QTest::newRow("right") << Input::Right << "日记" << 0 << 0 << "日记" << 1 << 1;
    // Position 6 is inside "two", which starts at 4, so line start moves the cursor to 4.
    QTest::newRow("line start") << Input::LineStart << "one\ntwo" << 6 << 6 << "one\ntwo" << 4 << 4;
    QTest::newRow("line end") << Input::LineEnd << "one\ntwo" << 1 << 1 << "one\ntwo" << 3 << 3;
    // Selection 1..3 ("bc") is replaced by the clipboard's "粘贴\r\n内容" with the CRLF turned into
    // "\n". That is 5 characters, so the cursor ends at 1 + 5 = 6.
    QTest::newRow("paste plain text over the selection")
        << Input::Paste << "abcd" << 1 << 3 << "a粘贴\n内容d" << 6 << 6;
    // The selection 4..9 touches the "b" and "c" lines. Each gets two spaces; the anchor stays at
    // 4 and the position moves 9 + 4 = 13.
    QTest::newRow("indent the selected lines")
        << Input::Indent << "- a\n- b\n- c" << 4 << 9 << "- a\n  - b\n  - c" << 4 << 13;
    // Removing the three spaces in front of "2. b" moves the cursor from 11 to 8.
    QTest::newRow("outdent") << Input::Outdent << "1. a\n   2. b" << 11 << 11 << "1. a\n2. b" << 8 << 8;
    QTest::newRow("line break") << Input::LineBreak << "今天很好" << 2 << 2 << "今天\n很好" << 3 << 3;
}

void TestEditor::inputToolbar_buttonStoresTheNote()
{
    QFETCH(Input, action);
    QFETCH(QString, content);
    QFETCH(int, anchor);
    QFETCH(int, position);
    QFETCH(QString, expected);

    // Set before the page is built so the paste row has text to paste.
    QGuiApplication::clipboard()->setText(QStringLiteral("粘贴\r\n内容"));
    auto *page = makePage(storedNote(1100, QStringLiteral("t"), content));
    QPlainTextEdit *field = page->contentField();
    field->setFocus();
    QTextCursor c = field->textCursor();
    c.setPosition(anchor);
    c.setPosition(position, QTextCursor::KeepAnchor);
    field->setTextCursor(c);

    // A write made elsewhere is stored beside the page's changed text. The buttons that only move the
    // cursor change nothing, and a write elsewhere would be taken by the page (see
    // movingTheCursorAlone_afterAWriteElsewhere_showsThatWrite).
    if (expected != content) {
        Note other = page->note();
        other.content = QStringLiteral("changed elsewhere");
        m_store->db().noteDao().update(other).waitForFinished();
    }

    QToolButton *button = page->toolbar()->inputButton(action);
    QVERIFY(button);
    QVERIFY(button->isVisible());
    // A real mouse click, so the check on focus below covers the button taking the focus.
    QTest::mouseClick(button, Qt::LeftButton);

    QCOMPARE(field->toPlainText(), expected);
    // QTEST compares against the data column of the same name directly.
    QTEST(field->textCursor().anchor(), "expectedAnchor");
    QTEST(field->textCursor().position(), "expectedPosition");
    QCOMPARE(page->note().content, expected);
    QCOMPARE(rowOf(m_store->db(), 1100)->content, expected);
    QCOMPARE(QApplication::focusWidget(), field);

    if (expected != content) {
        // One undo takes the whole button back.
        field->undo();
        QCOMPARE(field->toPlainText(), content);
        QCOMPARE(rowOf(m_store->db(), 1100)->content, content);
    }
}

// The keys of the input row, and no input button acts while the preview is shown.
void TestEditor::inputToolbar_keysAndPreview()
{
    auto *page = makePage(storedNote(1101, QStringLiteral("t"), QStringLiteral("- a\n- b")));
    QPlainTextEdit *field = page->contentField();
    field->setFocus();
    field->moveCursor(QTextCursor::End);
    // Ctrl+] indents the cursor's item and Ctrl+[ outdents it again, each stored at once.
    QTest::keyClick(field, Qt::Key_BracketRight, Qt::ControlModifier);
    QCOMPARE(rowOf(m_store->db(), 1101)->content, QStringLiteral("- a\n  - b"));
    QTest::keyClick(field, Qt::Key_BracketLeft, Qt::ControlModifier);
    QCOMPARE(rowOf(m_store->db(), 1101)->content, QStringLiteral("- a\n- b"));
    QGuiApplication::clipboard()->setText(QStringLiteral("x\r\ny"));
    // Ctrl+Shift+V pastes plain text at the end, with "\r\n" stored as "\n".
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(rowOf(m_store->db(), 1101)->content, QStringLiteral("- a\n- bx\ny"));

    page->switchMode();
    // In the preview the input button is disabled, and calling applyInput directly changes nothing
    // either.
    QVERIFY(!page->toolbar()->inputButton(Input::LineBreak)->isEnabled());
    page->applyInput(Input::LineBreak);
    QCOMPARE(rowOf(m_store->db(), 1101)->content, QStringLiteral("- a\n- bx\ny"));
}

// The drawn faces of the edit toolbar take their ink from the palette in force, so that they stay
// visible on the night palette's dark ground.
void TestEditor::toolbarFaces_followThePaletteInForce()
{
    // Renders the strikethrough face at 48×48 and collects the colours of its fully opaque pixels,
    // leaving out blended edge pixels.
    const auto inkOf = [](const MarkdownToolbarWidget &toolbar) {
        const QImage face =
            toolbar.button(MarkdownTextUtil::Button::StrikeThrough)->icon().pixmap(QSize(48, 48)).toImage();
        QSet<QRgb> opaque;
        for (int y = 0; y < face.height(); ++y)
            for (int x = 0; x < face.width(); ++x)
                if (qAlpha(face.pixel(x, y)) == 255)
                    opaque.insert(face.pixel(x, y));
        return opaque;
    };
    // The toolbar is built after each palette change, so its faces are drawn under that palette.
    // Ending on light leaves the usual palette in force.
    for (const Palette *palette : {&Palette::night(), &Palette::light()}) {
        Theme::setPalette(*palette);
        MarkdownToolbarWidget toolbar;
        QVERIFY(inkOf(toolbar).contains(palette->text.rgb()));
    }
}

// The text keeps its Markdown characters; the highlighter lays the looks over them, line by line,
// and draws again the lines an edit changes (a fence typed above turns the lines below into code).
void TestEditor::highlighter_drawsTheMarkdownAsItIsWritten()
{
    const QString text =
        QStringLiteral("# 标题\n正文 **粗** [链接](https://x.org)\n## 小标题\n- [x] 完成\n# 不在代码里");
    auto *page = makePage(storedNote(1500, QStringLiteral("t"), text));
    QPlainTextEdit *field = page->contentField();
    QCOMPARE(field->toPlainText(), text);
    const Palette &palette = Theme::palette();
    const int body = field->font().pixelSize();

    // Headings are bold and larger by level; the "#" is muted.
    QCOMPARE(drawnFormat(field, 0, 3).fontWeight(), int(QFont::Bold));
    QVERIFY(drawnPixels(field, 0, 3) > drawnPixels(field, 2, 4));
    QVERIFY(drawnPixels(field, 2, 4) > body);
    QCOMPARE(drawnFormat(field, 0, 0).foreground().color(), palette.hintText);
    // Bold text and its muted markers, the link's text in the link colour, underlined.
    QCOMPARE(drawnFormat(field, 1, 5).fontWeight(), int(QFont::Bold));
    QCOMPARE(drawnFormat(field, 1, 3).foreground().color(), palette.hintText);
    QCOMPARE(drawnFormat(field, 1, 3).fontWeight(), int(QFont::Bold));
    QCOMPARE(drawnPixels(field, 1, 5), body);
    QCOMPARE(drawnFormat(field, 1, 10).foreground().color(), palette.accent);
    QVERIFY(drawnFormat(field, 1, 10).fontUnderline());
    // A ticked task: the box in the accent colour, its text struck through.
    QCOMPARE(drawnFormat(field, 3, 3).foreground().color(), palette.accent);
    QVERIFY(drawnFormat(field, 3, 7).fontStrikeOut());

    // A fence typed at the start of the fourth line makes it and every line below code.
    field->setFocus();
    QTextCursor c = field->textCursor();
    c.setPosition(field->document()->findBlockByNumber(3).position());
    field->setTextCursor(c);
    typeText(field, QStringLiteral("```\n"));
    QCOMPARE(field->document()->findBlockByNumber(5).text(), QStringLiteral("# 不在代码里"));
    // Inside the code block the former heading is drawn in fixed pitch at body size, and the task
    // below the fence loses its strikeout.
    QVERIFY(drawnFormat(field, 5, 3).fontFixedPitch());
    QCOMPARE(drawnPixels(field, 5, 3), body);
    QVERIFY(!drawnFormat(field, 4, 7).fontStrikeOut());
    QCOMPARE(rowOf(m_store->db(), 1500)->content, field->toPlainText());
    // Undone, the heading is a heading again.
    for (int i = 0; i < 8 && field->toPlainText() != text; ++i)
        field->undo();
    QCOMPARE(field->toPlainText(), text);
    QVERIFY(drawnPixels(field, field->document()->blockCount() - 1, 3) > body);
}

// The looks take the palette in force, and change with it on the page already open.
void TestEditor::highlighter_followsALookChange()
{
    // Started from the light palette, so the switch to night below is a real change.
    Theme::setPalette(Palette::light());
    auto *page = makePage(storedNote(1501, QStringLiteral("t"), QStringLiteral("[a](b) `c`")));
    QPlainTextEdit *field = page->contentField();
    // In "[a](b) `c`", column 1 is the link text "a", column 0 is the muted "[", and column 8 is
    // the "c" in the code span.
    QCOMPARE(drawnFormat(field, 0, 1).foreground().color(), Palette::light().accent);
    QCOMPARE(drawnFormat(field, 0, 8).background().color(), Palette::light().placeholder);

    Theme::setPalette(Palette::night());
    // The open page redraws on the palette change without being rebuilt.
    QCOMPARE(drawnFormat(field, 0, 1).foreground().color(), Palette::night().accent);
    QCOMPARE(drawnFormat(field, 0, 0).foreground().color(), Palette::night().hintText);
    QCOMPARE(drawnFormat(field, 0, 8).background().color(), Palette::night().placeholder);
    Theme::setPalette(Palette::light());
    QCOMPARE(drawnFormat(field, 0, 1).foreground().color(), Palette::light().accent);
}

// Each new button and its keys change the selected lines in one step that one undo takes back,
// the field keeps the focus, and the note is stored like after any edit.
void TestEditor::newButtonsAndKeys_areOneUndoStepAndStored_data()
{
    QTest::addColumn<MarkdownTextUtil::Button>("button");
    // Key and modifiers are held as ints and turned back into Qt::Key and Qt::KeyboardModifiers
    // when sent.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("content");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("expected");

    using B = MarkdownTextUtil::Button;
    const int ctrl = int(Qt::ControlModifier);
    const int ctrlShift = int(Qt::ControlModifier | Qt::ShiftModifier);
    // The cursor on "bc" is enough: the heading applies to the cursor's whole line.
    QTest::addRow("heading") << B::Heading << int(Qt::Key_H) << ctrl << "a\nbc" << 3 << 3 << "a\n# bc";
    // A backwards selection again, 11 back to 6, to show that direction does not matter.
    QTest::addRow("italic") << B::Italic << int(Qt::Key_I) << ctrl << "hello world" << 11 << 6 << "hello *world*";
    QTest::addRow("quote") << B::Quote << int(Qt::Key_Q) << ctrlShift << "a\nb" << 0 << 3 << "> a\n> b";
    QTest::addRow("bulleted list") << B::BulletList << int(Qt::Key_8) << ctrlShift << "a\nb" << 3 << 0 << "- a\n- b";
    QTest::addRow("numbered list") << B::NumberedList << int(Qt::Key_7) << ctrlShift << "a\nb\nc" << 0 << 5
                                   << "1. a\n2. b\n3. c";
    // The selection 0..1 covers only the "x" line, so the fence closes before "y".
    QTest::addRow("code block") << B::CodeBlock << int(Qt::Key_C) << ctrlShift << "x\ny" << 0 << 1 << "```\nx\n```\ny";
}

void TestEditor::newButtonsAndKeys_areOneUndoStepAndStored()
{
    QFETCH(MarkdownTextUtil::Button, button);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, content);
    QFETCH(int, anchor);
    QFETCH(int, position);
    QFETCH(QString, expected);

    auto *page = makePage(storedNote(1502, QStringLiteral("t"), content));
    QPlainTextEdit *field = page->contentField();
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    // Re-applied before the key pass, because the undo leaves its own cursor behind.
    const auto select = [&] {
        QTextCursor c = field->textCursor();
        c.setPosition(anchor);
        c.setPosition(position, QTextCursor::KeepAnchor);
        field->setTextCursor(c);
    };

    select();
    QToolButton *face = page->toolbar()->button(button);
    QVERIFY(face && face->isVisible());
    // Button pass: one click, then one undo that must bring back the original text and row.
    QTest::mouseClick(face, Qt::LeftButton);
    QCOMPARE(field->toPlainText(), expected);
    QCOMPARE(QApplication::focusWidget(), field);
    QCOMPARE(rowOf(m_store->db(), 1502)->content, expected);
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(field->toPlainText(), content);
    QCOMPARE(rowOf(m_store->db(), 1502)->content, content);

    select();
    // Key pass with the same selection must give the same text as the button.
    QTest::keyClick(field, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(field->toPlainText(), expected);
    QCOMPARE(rowOf(m_store->db(), 1502)->content, expected);
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(field->toPlainText(), content);
}

void TestEditor::toolbar_everyButtonIsNamedWithItsKeys()
{
    using B = MarkdownTextUtil::Button;
    MarkdownToolbarWidget toolbar;
    const QList<QToolButton *> all = toolbar.buttons();
    // The count assumes CodeBlock is the last Button value, giving one button per value.
    QCOMPARE(all.size(), int(B::CodeBlock) + 1);
    QSet<QString> tips;
    for (QToolButton *b : all) {
        QVERIFY(b);
        QVERIFY2(!b->toolTip().isEmpty(), qPrintable(b->objectName()));
        tips.insert(b->toolTip());
    }
    // Every tooltip is different, so no two buttons describe themselves alike.
    QCOMPARE(tips.size(), all.size());
    // Walks the input actions from the first value through LineBreak; each needs a tooltip too.
    for (int i = 0; i <= int(InputToolbarText::Action::LineBreak); ++i)
        QVERIFY(!toolbar.inputButton(Input(i))->toolTip().isEmpty());

    // Each tooltip gives the name followed by the shortcut the key tests use.
    const std::pair<B, const char *> named[] = {
        {B::Bold, "加粗 (Ctrl+B)"},
        {B::Italic, "斜体 (Ctrl+I)"},
        {B::Heading, "标题 (Ctrl+H)"},
        {B::Quote, "引用 (Ctrl+Shift+Q)"},
        {B::BulletList, "无序列表 (Ctrl+Shift+8)"},
        {B::NumberedList, "有序列表 (Ctrl+Shift+7)"},
        {B::CodeBlock, "代码块 (Ctrl+Shift+C)"},
        {B::Link, "链接 (Ctrl+K)"},
        {B::StrikeThrough, "删除线 (Ctrl+Shift+X)"},
    };
    for (const auto &[which, tip] : named)
        QCOMPARE(toolbar.button(which)->toolTip(), QString::fromUtf8(tip));
}

// In an editor narrower than the edit row the row scrolls sideways instead of widening the page.
void TestEditor::toolbar_scrollsSidewaysInANarrowEditor()
{
    auto *page = makePage(storedNote(1503, QStringLiteral("t"), QStringLiteral("x")));
    auto *scroller = page->toolbar()->findChild<QScrollArea *>(QStringLiteral("editToolbarScroller"));
    QVERIFY(scroller);
    page->resize(440, 600);
    QTRY_COMPARE(page->width(), 440);
    // The minimum size hint is at most 440, so the edit row does not force the page wider.
    QVERIFY(page->minimumSizeHint().width() <= 440);
    QTRY_VERIFY(scroller->horizontalScrollBar()->maximum() > 0);
    QToolButton *last = page->toolbar()->button(MarkdownTextUtil::Button::Table);
    // Scrolls the last button into view; the check below then requires it to be wholly inside the
    // viewport.
    scroller->ensureWidgetVisible(last, 0, 0);
    QVERIFY(
        scroller->viewport()->rect().contains(QRect(last->mapTo(scroller->viewport(), QPoint(0, 0)), last->size())));

    page->resize(1000, 600);
    // At 1000 pixels the whole row fits, so no scrolling range is left.
    QTRY_COMPARE(scroller->horizontalScrollBar()->maximum(), 0);
}

// On a wide editor the text stands in a centred column of a readable width, the scroll bar at
// the field's right edge; a click beside the column puts the cursor on the line beside it.
void TestEditor::textColumn_isReadableAndCentredOnAWideEditor_data()
{
    QTest::addColumn<int>("width");
    QTest::addRow("narrow: the whole width") << 700;
    QTest::addRow("wide: a centred column") << 1600;
}

void TestEditor::textColumn_isReadableAndCentredOnAWideEditor()
{
    QFETCH(int, width);
    QString text;
    // Eighty lines, enough to need the vertical scroll bar that the checks below rely on.
    for (int i = 0; i < 80; ++i)
        text += QStringLiteral("第 %1 行的文字\n").arg(i);
    auto *page = makePage(storedNote(1504, QStringLiteral("t"), text));
    page->resize(width, 600);
    QPlainTextEdit *field = page->contentField();
    // Waits for the layout to follow the resize before measuring.
    QTRY_VERIFY(field->width() > width - 100);
    QWidget *column = field->viewport();
    QScrollBar *bar = field->verticalScrollBar();
    QTRY_VERIFY(bar->isVisible());
    // The bar's rightmost pixel is the field's last column, so the bar sits at the field's edge
    // and not beside the column.
    QCOMPARE(bar->mapTo(field, QPoint(bar->width() - 1, 0)).x(), field->width() - 1);

    const int left = column->geometry().left();
    // The gap between the column's right edge and the scroll bar; `left` is the gap on the other
    // side.
    const int right = field->width() - column->geometry().right() - 1 - bar->width();
    // A field no wider than kMaxColumn uses its whole width, with no margins.
    if (field->width() <= ReadableTextEdit::kMaxColumn) {
        QCOMPARE(left, 0);
        QCOMPARE(right, 0);
        return;
    }
    QVERIFY2(column->width() <= ReadableTextEdit::kMaxColumn, qPrintable(QString::number(column->width())));
    // The column is kMaxColumn wide, less at most the width of the scroll bar.
    QVERIFY(column->width() >= ReadableTextEdit::kMaxColumn - bar->width());
    // Margins within one pixel of each other allow for an odd leftover pixel.
    QVERIFY2(qAbs(left - right) <= 1, qPrintable(QStringLiteral("%1 %2").arg(left).arg(right)));
    // The title stands over the same column.
    QCOMPARE(page->titleField()->textMargins().left(), left);

    // A click in the blank left of the third line puts the cursor at that line's start.
    const QTextBlock third = field->document()->findBlockByNumber(2);
    const QRect line = field->cursorRect(QTextCursor(third));
    // Clicks at half the left margin, at the height of the third line's cursor; the cursor must
    // land at that line's start.
    QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, QPoint(left / 2, column->y() + line.center().y()));
    QCOMPARE(field->textCursor().position(), third.position());
}
