/*
 * Hosts the editor page for one note: a trash banner, the attribute row, a title field, a Markdown
 * toolbar, a text field that can be swapped for a rendered preview, and a place row. Edits,
 * attribute changes and cursor moves are routed into a `NoteAutosave`, which holds the note being
 * shown and stores it. The page reads the note back from it, and refills its fields when the
 * autosave takes a row written elsewhere. Content edits reach the autosave as spliced ranges from
 * `contentsChange` while the field and the note's text are known to match; otherwise the field's
 * whole text is sent. An event filter lets the page's shortcuts and list continuation act before
 * the text fields handle those keys.
 */
#include "editor/MarkdownEditorWrapWidget.h"

#include "app/AppContext.h"
#include "base/DiaryLog.h"
#include "base/Errors.h"
#include "controls/SaveFailureUtil.h"
#include "editing/NoteAutosave.h"
#include "editor/MarkdownHighlighter.h"
#include "editor/MarkdownPreviewWidget.h"
#include "editor/MarkdownToolbarWidget.h"
#include "editor/NoteEditorTopRow.h"
#include "editor/NoteWeatherFill.h"
#include "editor/ReadableTextEdit.h"
#include "editor/SelectPictureDialog.h"
#include "notetext/ListContinuation.h"
#include "notetext/PictureUtil.h"
#include "notetext/PreviewText.h"
#include "paths/AppPath.h"
#include "store/AppDB.h"
#include "store/NoteDao.h"
#include "theme/IconUtil.h"
#include "theme/Theme.h"

#include <QClipboard>
#include <QDebug>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {
using Button = MarkdownTextUtil::Button;

// How many recent places the place dialog offers.
constexpr int recentPlaceCount = 8;

// A one-pixel theme divider, placed under the toolbar and above the place row.
QFrame *rule(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(Theme::qss(QStringLiteral("background: @divider; border: none;")));
    return line;
}

// Only Ctrl, Shift and Alt are compared, so other modifiers such as Meta do not matter. This list
// must match the `QShortcut`s made in the constructor; a key missing here is taken by the text
// field's own binding, such as `QLineEdit`'s Ctrl+K.
bool isEditorShortcut(const QKeyEvent *key)
{
    const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    const int k = key->key();
    if (mods == Qt::ControlModifier)
        return k == Qt::Key_B || k == Qt::Key_I || k == Qt::Key_H || k == Qt::Key_K || k == Qt::Key_E ||
               k == Qt::Key_BracketLeft || k == Qt::Key_BracketRight;
    return mods == (Qt::ControlModifier | Qt::ShiftModifier) &&
           (k == Qt::Key_X || k == Qt::Key_V || k == Qt::Key_Q || k == Qt::Key_C || k == Qt::Key_7 || k == Qt::Key_8);
}
} // namespace

// The autosave is created first because `note()` and `noteId()` read from it. `fillFromNote` runs
// last, after every connection is in place.
MarkdownEditorWrapWidget::MarkdownEditorWrapWidget(const UiContext &ui, const Note &note, QWidget *parent)
    : QWidget(parent), m_ui(ui), m_autosave(new NoteAutosave(ui.app.notes(), note, this))
{
    setObjectName(QStringLiteral("markdownEditorWrap"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(Theme::qss(QStringLiteral("#markdownEditorWrap { background: @card; }")));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 0);
    column->setSpacing(0);
    column->addWidget(buildTrashBar());
    m_topRow = new NoteEditorTopRow(this);
    column->addWidget(m_topRow);
    column->addSpacing(16);

    m_title = new QLineEdit(this);
    m_title->setObjectName(QStringLiteral("titleField"));
    m_title->setPlaceholderText(QStringLiteral("日记标题"));
    m_title->setFrame(false);
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(18);
    titleFont.setWeight(QFont::Bold);
    m_title->setFont(titleFont);
    m_title->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    column->addWidget(m_title);

    m_toolbar = new MarkdownToolbarWidget(this);
    column->addWidget(m_toolbar);
    column->addWidget(rule(this));

    // The stack holds the text field and, after the first switch to preview, the preview widget.
    m_body = new QStackedWidget(this);
    auto *content = new ReadableTextEdit(m_body);
    m_content = content;
    m_content->setObjectName(QStringLiteral("contentField"));
    m_content->setPlaceholderText(QStringLiteral("日记内容"));
    m_content->setFrameShape(QFrame::NoFrame);
    // Tab must reach the text field so that `continueList` can indent list lines instead of moving
    // focus.
    m_content->setTabChangesFocus(false);
    m_content->setStyleSheet(Theme::qss(QStringLiteral("QPlainTextEdit { background: @card; color: @text;"
                                                       " selection-background-color: @accentTintStrong;"
                                                       " selection-color: @text; }")));
    QFont contentFont = m_content->font();
    contentFont.setPixelSize(15);
    m_content->setFont(contentFont);
    m_content->document()->setDocumentMargin(6);
    m_highlighter = new MarkdownHighlighter(m_content->document());
    // The title stands over the text's column.
    connect(content, &ReadableTextEdit::sideMarginChanged, m_title,
            [this](int side) { m_title->setTextMargins(side, 0, side, 0); });
    m_body->addWidget(m_content);
    column->addWidget(m_body, 1);

    column->addWidget(rule(this));
    column->addWidget(buildLocation());

    // Both fields are filtered for `ShortcutOverride`; only the content field also gets list
    // continuation on key presses.
    m_title->installEventFilter(this);
    m_content->installEventFilter(this);
    // Enter in the title goes on to the text.
    connect(m_title, &QLineEdit::returnPressed, m_content, [this] {
        // In preview the text field is hidden, so Enter in the title does not move focus there.
        if (m_editMode != Preview)
            m_content->setFocus(Qt::OtherFocusReason);
    });

    connect(m_title, &QLineEdit::textChanged, this, &MarkdownEditorWrapWidget::onTitleEdited);
    connect(m_title, &QLineEdit::cursorPositionChanged, this, &MarkdownEditorWrapWidget::onSelectionMoved);
    connect(m_title, &QLineEdit::selectionChanged, this, &MarkdownEditorWrapWidget::onSelectionMoved);
    // A document emits `contentsChange` before the field's `textChanged`. The splice therefore
    // happens first, and `onContentEdited` then only tells the autosave, or sends the whole text
    // when the splice was refused.
    connect(m_content->document(), &QTextDocument::contentsChange, this, &MarkdownEditorWrapWidget::onContentsChange);
    connect(m_content, &QPlainTextEdit::textChanged, this, &MarkdownEditorWrapWidget::onContentEdited);
    connect(m_content, &QPlainTextEdit::cursorPositionChanged, this, &MarkdownEditorWrapWidget::onSelectionMoved);
    connect(m_content, &QPlainTextEdit::selectionChanged, this, &MarkdownEditorWrapWidget::onSelectionMoved);
    // The Picture button opens the picture dialog; every other button becomes a text edit.
    connect(m_toolbar, &MarkdownToolbarWidget::buttonClicked, this, [this](Button which) {
        if (which == Button::Picture)
            buildSelectPictureDialog();
        else
            applyButton(which);
    });

    connect(m_toolbar, &MarkdownToolbarWidget::inputClicked, this, &MarkdownEditorWrapWidget::applyInput);

    connect(m_topRow, &NoteEditorTopRow::modeClicked, this, &MarkdownEditorWrapWidget::switchMode);
    connect(m_topRow, &NoteEditorTopRow::weatherChosen, this, [this](const WeatherInfo &weather) {
        // The weather service is told the user picked this note's weather before the choice is
        // applied.
        m_ui.weather.userChoseWeather(noteId());
        setWeather(weather);
    });
    connect(m_topRow, &NoteEditorTopRow::moodChosen, this, &MarkdownEditorWrapWidget::setMood);
    connect(m_topRow, &NoteEditorTopRow::placeChosen, this, &MarkdownEditorWrapWidget::setLocation);
    connect(m_topRow, &NoteEditorTopRow::timeChosen, this, &MarkdownEditorWrapWidget::changeTime);

    // A failure is shown on the page's window, also when the page has gone meanwhile.
    m_autosave->setFailureReport([page = QPointer<QWidget>(this), last = m_lastWindow](const std::exception &e) {
        // `last` is filled by the destructor, so after the page is gone the failure still goes to
        // the window it was in.
        SaveFailureUtil::report(page ? page->window() : last->data(), "update", e);
    });
    connect(m_autosave, &NoteAutosave::changed, this, &MarkdownEditorWrapWidget::noteChanged);
    connect(m_autosave, &NoteAutosave::timeStored, this, &MarkdownEditorWrapWidget::onChanged);
    // Written elsewhere: the autosave settles the open note; a row it takes is shown afresh.
    connect(&m_ui.app.db().changes(), &DiaryChanges::changedElsewhere, m_autosave, &NoteAutosave::settleUnderneath);
    // `fillFromNote` sets `m_filling`, so the refill is not sent back to the autosave as an edit.
    connect(m_autosave, &NoteAutosave::storedTaken, this, [this](const Note &note) {
        fillFromNote();
        Q_EMIT noteChanged(note);
    });

    // `WidgetWithChildrenShortcut` makes each shortcut fire only while focus is somewhere inside
    // this page.
    const auto shortcut = [this](QKeySequence keys, auto slot) {
        auto *s = new QShortcut(keys, this);
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, slot);
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_B), [this] { applyButton(Button::Bold); });
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_X), [this] { applyButton(Button::StrikeThrough); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_K), [this] { applyButton(Button::Link); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_I), [this] { applyButton(Button::Italic); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_H), [this] { applyButton(Button::Heading); });
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Q), [this] { applyButton(Button::Quote); });
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_8), [this] { applyButton(Button::BulletList); });
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_7), [this] { applyButton(Button::NumberedList); });
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), [this] { applyButton(Button::CodeBlock); });
    // Ctrl+E toggles between writing and preview, and works in both modes.
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_E), [this] { switchMode(); });
    using Input = InputToolbarText::Action;
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V), [this] { applyInput(Input::Paste); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_BracketRight), [this] { applyInput(Input::Indent); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_BracketLeft), [this] { applyInput(Input::Outdent); });

    fillFromNote();
}

// The window is recorded into the holder shared with the failure report, so a save failure after
// this point can still be shown.
MarkdownEditorWrapWidget::~MarkdownEditorWrapWidget()
{
    *m_lastWindow = window();
    qInfo().noquote() << "dispose";
}

// The bar is shown or hidden by `applyEditable`; it appears only while the note is in the trash.
// "Restore" passes the current note to whoever handles `restoreRequested`.
QWidget *MarkdownEditorWrapWidget::buildTrashBar()
{
    m_trashBar = new QWidget(this);
    m_trashBar->setObjectName(QStringLiteral("trashBar"));
    m_trashBar->setAttribute(Qt::WA_StyledBackground);
    m_trashBar->setStyleSheet(Theme::qss(QStringLiteral("#trashBar { background: @accentTint; border-radius: 6px; }"
                                                        "QLabel { color: @text; font-size: 13px; }")));
    auto *layout = new QHBoxLayout(m_trashBar);
    layout->setContentsMargins(14, 6, 8, 6);
    auto *text = new QLabel(QStringLiteral("这篇日记在回收站中"), m_trashBar);
    text->setObjectName(QStringLiteral("trashBarText"));
    layout->addWidget(text);
    layout->addSpacing(12);
    m_restoreButton = new QPushButton(QStringLiteral("恢复"), m_trashBar);
    m_restoreButton->setObjectName(QStringLiteral("restoreButton"));
    m_restoreButton->setCursor(Qt::PointingHandCursor);
    m_restoreButton->setStyleSheet(Theme::qss(QStringLiteral("QPushButton { color: @onAccent; background: @accent;"
                                                             " border: none; border-radius: 4px; padding: 4px 14px; }"
                                                             "QPushButton:hover { background: @accentHover; }")));
    connect(m_restoreButton, &QPushButton::clicked, this, [this] { Q_EMIT restoreRequested(note()); });
    // The button stays beside the text: the window's corner ribbon covers the bar's far right.
    layout->addWidget(m_restoreButton);
    layout->addStretch(1);
    return m_trashBar;
}

// `NoFocus` keeps the text field's focus and cursor when the row is clicked. A click opens the
// address dialog through the top row, offering up to `recentPlaceCount` recent places.
QWidget *MarkdownEditorWrapWidget::buildLocation()
{
    m_locationRow = new QPushButton(this);
    m_locationRow->setObjectName(QStringLiteral("locationRow"));
    m_locationRow->setFixedHeight(50);
    m_locationRow->setFlat(true);
    m_locationRow->setCursor(Qt::PointingHandCursor);
    m_locationRow->setFocusPolicy(Qt::NoFocus);
    m_locationRow->setIcon(IconUtil::icon(QStringLiteral("assets/images/ic_location.svg")));
    m_locationRow->setIconSize(QSize(15, 15));
    m_locationRow->setStyleSheet(Theme::qss(QStringLiteral("QPushButton { text-align: left; border: none;"
                                                           " color: @secondaryText; font-size: 12px; padding-left: 0; }"
                                                           "QPushButton:hover { color: @accent; }")));
    connect(m_locationRow, &QPushButton::clicked, this,
            [this] { m_topRow->openAddressDialog(note().location, m_ui.app.notes().recentPlaces(recentPlaceCount)); });
    return m_locationRow;
}

int64_t MarkdownEditorWrapWidget::noteId() const
{
    return m_autosave->noteId();
}

const Note &MarkdownEditorWrapWidget::note() const
{
    return m_autosave->note();
}

// The keywords are kept so that a preview created later by `switchMode` gets them too.
void MarkdownEditorWrapWidget::setSearchHighlight(const QString &keywords)
{
    m_searchKeywords = keywords;
    if (m_preview)
        m_preview->setSearchHighlight(keywords);
}

QString MarkdownEditorWrapWidget::locationText() const
{
    return note().location.isEmpty() ? QStringLiteral("未设置地址") : note().location;
}

// Setting the fields emits their change signals; `m_filling` makes the handlers ignore them. The
// revision and selection taken afterwards are the baselines that later edits and cursor moves are
// compared against.
void MarkdownEditorWrapWidget::fillFromNote()
{
    m_filling = true;
    m_title->setText(note().title);
    m_content->setPlainText(note().content);
    m_filling = false;
    // The field may spell some characters differently from the stored text (line breaks):
    // the first edit takes the field's whole text.
    m_contentExact = false;
    m_contentRevision = m_content->document()->revision();
    m_storedSelection = currentSelection();
    refreshAttributes();
    fillWeather();
}

void MarkdownEditorWrapWidget::refreshAttributes()
{
    m_topRow->setPreviewShown(m_editMode == Preview);
    m_topRow->showNote(note());
    m_locationRow->setText(QStringLiteral("  ") + locationText());
    applyEditable();
}

// A different id starts over: the autosave is reset, the page returns to writing, and both fields
// are refilled. The same id keeps the user's unsent text and only refreshes the attributes.
void MarkdownEditorWrapWidget::setNote(const Note &note)
{
    if (note.id != noteId()) {
        m_autosave->reset(note);
        m_editMode = Writing;
        m_body->setCurrentWidget(m_content);
        fillFromNote();
        return;
    }
    // Same note, another object: its attributes are taken, the text on the page is kept.
    m_autosave->takeOutsideChange(note);
    refreshAttributes();
}

void MarkdownEditorWrapWidget::setEditable(bool editable)
{
    m_hostEditable = editable;
    applyEditable();
}

// A note in the trash is read-only whatever the host allows. The toolbar additionally needs
// writing mode.
void MarkdownEditorWrapWidget::applyEditable()
{
    const bool inTrash = note().isRemove != 0;
    m_trashBar->setVisible(inTrash);
    const bool editable = m_hostEditable && !inTrash;
    m_editable = editable;
    m_autosave->setWritable(editable);
    m_title->setReadOnly(!editable);
    m_content->setReadOnly(!editable);
    m_topRow->setEditable(editable);
    m_locationRow->setEnabled(editable);
    m_toolbar->setEnabled(editable && m_editMode == Writing);
}

void MarkdownEditorWrapWidget::setNetworkAccessManager(QNetworkAccessManager *manager)
{
    m_network = manager;
    if (m_preview)
        m_preview->setNetworkAccessManager(manager);
}

// The title's part is its selection, or a collapsed range at the cursor: for "abc" with the caret
// after "b" that is 2 and 2. The content's part is the cursor's anchor and position.
MarkdownEditorWrapWidget::Selection MarkdownEditorWrapWidget::currentSelection() const
{
    Selection s;
    if (m_title->hasSelectedText()) {
        s.titleStart = m_title->selectionStart();
        s.titleEnd = m_title->selectionEnd();
    } else {
        s.titleStart = s.titleEnd = m_title->cursorPosition();
    }
    const QTextCursor c = m_content->textCursor();
    s.anchor = c.anchor();
    s.position = c.position();
    return s;
}

// Like every setter here, the selection is noted before the autosave call.
void MarkdownEditorWrapWidget::onTitleEdited()
{
    if (m_filling)
        return;
    noteSelection();
    m_autosave->setTitle(m_title->text());
}

void MarkdownEditorWrapWidget::onContentEdited()
{
    if (m_filling)
        return;
    QTextDocument *doc = m_content->document();
    if (doc->revision() == m_contentRevision)
        return; // a layout or format change, not an edit
    m_contentRevision = doc->revision();
    noteSelection();
    // When exact, the splice in `onContentsChange` has already updated the note, so the autosave
    // is only told. Otherwise the whole text is sent once, and splicing resumes from the next
    // edit.
    if (m_contentExact) {
        m_autosave->contentEdited();
    } else {
        m_contentExact = true;
        m_autosave->setContent(m_content->toPlainText());
    }
    // Edits made in preview, such as ticking a task, re-render the preview.
    if (m_editMode == Preview)
        renderPreview();
}

// Keeps the note's content in step with the field by splicing in only the changed range, so a
// keystroke in a long note does not copy the whole text out of the document. Falls back to
// the whole text when the lengths do not add up.
void MarkdownEditorWrapWidget::onContentsChange(int position, int removed, int added)
{
    if (m_filling)
        return;
    QTextDocument *doc = m_content->document();
    // `characterCount` includes the document's final paragraph separator, so "ab" gives 3 and
    // `docLength` is 2.
    const qsizetype docLength = doc->characterCount() - 1;
    // Once the text is out of step, no splice is tried; `onContentEdited` sends the whole text
    // instead.
    if (!m_contentExact)
        return;
    // Qt may report a change that reaches past the end (the first edit of a block's format): the
    // field's whole text is taken then.
    if (position < 0 || position + added > docLength) {
        m_contentExact = false;
        return;
    }
    // `selectedText` returns line breaks as U+2029/U+2028 and keeps non-breaking spaces. They are
    // converted to match `toPlainText`: pressing Enter inserts U+2029, which is spliced in as
    // "\n".
    QTextCursor range(doc);
    range.setPosition(position);
    range.setPosition(position + added, QTextCursor::KeepAnchor);
    QString inserted = range.selectedText();
    for (QChar &c : inserted) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = QLatin1Char('\n');
        else if (c == QChar::Nbsp)
            c = QLatin1Char(' ');
    }
    // If the autosave cannot apply the splice, `m_contentExact` is cleared so that
    // `onContentEdited` sends the whole text for this same edit.
    if (!m_autosave->spliceContent(position, removed, inserted, docLength))
        m_contentExact = false;
}

// A move of the cursor or of a selection alone also stores the note. When it comes with an
// edit, the edit's own store covers it.
void MarkdownEditorWrapWidget::onSelectionMoved()
{
    if (m_filling)
        return;
    // A changed title or a new content revision means an edit is pending, and its own store also
    // records the selection.
    if (m_title->text() != note().title || m_content->document()->revision() != m_contentRevision)
        return;
    if (currentSelection() == m_storedSelection)
        return;
    noteSelection();
    m_autosave->rewrite();
}

// The range from–to is replaced through a separate cursor, which is one undo step and is reported
// through `contentsChange` like typing. A negative `anchor` collapses the cursor: anchor −1 with
// cursor 5 leaves the caret at 5.
void MarkdownEditorWrapWidget::applyEdit(const MarkdownTextUtil::Edit &edit, bool moveCursor)
{
    if (!m_editable)
        return;
    QTextCursor cursor(m_content->document());
    cursor.setPosition(edit.from);
    cursor.setPosition(edit.to, QTextCursor::KeepAnchor);
    cursor.insertText(edit.inserted);
    if (moveCursor) {
        QTextCursor at = m_content->textCursor();
        if (edit.anchor >= 0)
            at.setPosition(edit.anchor);
        at.setPosition(edit.cursor, edit.anchor >= 0 ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
        m_content->setTextCursor(at);
        m_content->ensureCursorVisible();
    }
}

// Picture is checked first so that it also works from the shortcut path. All other buttons need
// write access and writing mode.
void MarkdownEditorWrapWidget::applyButton(Button button)
{
    if (button == Button::Picture) {
        buildSelectPictureDialog();
        return;
    }
    if (!m_editable || m_editMode != Writing)
        return;
    const QTextCursor c = m_content->textCursor();
    // The button's edit is computed from the whole text and the current selection, then applied
    // with the cursor moved to the place the edit names.
    applyEdit(MarkdownTextUtil::forButton(button, m_content->toPlainText(), c.anchor(), c.position()), true);
    m_content->setFocus();
}

void MarkdownEditorWrapWidget::applyInput(InputToolbarText::Action action)
{
    if (!m_editable || m_editMode != Writing)
        return;
    const QTextCursor current = m_content->textCursor();
    // The clipboard is read only for Paste; the other actions get an empty string.
    const QString clipboard =
        action == InputToolbarText::Action::Paste ? QGuiApplication::clipboard()->text() : QString();
    const InputToolbarText::Result result =
        InputToolbarText::apply(action, m_content->toPlainText(), current.anchor(), current.position(), clipboard);
    if (result.changesText) {
        // One insertion over the touched range: a single step for undo.
        QTextCursor edit(m_content->document());
        edit.setPosition(result.from);
        edit.setPosition(result.to, QTextCursor::KeepAnchor);
        edit.insertText(result.inserted);
    }
    // The cursor is set even when the text is unchanged, since some actions only move or widen the
    // selection.
    QTextCursor at = m_content->textCursor();
    at.setPosition(result.anchor);
    at.setPosition(result.position, QTextCursor::KeepAnchor);
    m_content->setTextCursor(at);
    m_content->ensureCursorVisible();
    m_content->setFocus();
}

// Addresses starting with "http" (including https) are inserted at once. Anything else is copied
// into storage asynchronously, then inserted. The result is false when the page was deleted or
// became read-only meanwhile, or when the copy failed.
QFuture<bool> MarkdownEditorWrapWidget::insertPicture(const QString &addressOrPath)
{
    QPointer<MarkdownEditorWrapWidget> self(this);
    const auto append = [self](const QString &address) {
        if (!self || !self->m_editable)
            return false;
        // The picture is appended without moving the user's caret.
        self->applyEdit(MarkdownTextUtil::appendPicture(self->m_content->toPlainText(), address), false);
        return true;
    };
    if (addressOrPath.startsWith(QLatin1String("http")))
        return QtFuture::makeReadyFuture(append(addressOrPath));
    return PictureUtil::storePictureAsync(addressOrPath)
        .then(this, [append](const QString &reference) { return append(reference); })
        .onFailed(this, [](const QException &e) {
            qInfo().noquote() << "copy failed = " + errorMessage(e);
            return false;
        });
}

// Returns null when the note cannot be edited, so no dialog opens.
SelectPictureDialog *MarkdownEditorWrapWidget::buildSelectPictureDialog()
{
    if (!m_editable)
        return nullptr;
    QPointer<MarkdownEditorWrapWidget> self(this);
    return SelectPictureDialog::selectPictureDialog(this, [self](const QString &text) {
        return self ? self->insertPicture(text) : QtFuture::makeReadyFuture(false);
    });
}

void MarkdownEditorWrapWidget::setWeather(const WeatherInfo &weather)
{
    noteSelection();
    m_autosave->setWeather(weather.code, weather.level);
    refreshAttributes();
}

void MarkdownEditorWrapWidget::setMood(const EmojiInfo &mood)
{
    noteSelection();
    m_autosave->setMood(mood.code, mood.level);
    refreshAttributes();
}

void MarkdownEditorWrapWidget::setLocation(const QString &location)
{
    noteSelection();
    m_autosave->setLocation(location);
    refreshAttributes();
    fillWeather();
}

// The lookup's answer is dropped if the page has switched to another note or become read-only by
// the time it arrives.
void MarkdownEditorWrapWidget::fillWeather()
{
    if (!m_editable)
        return;
    const int64_t id = noteId();
    m_ui.weather.lookUp(note(), this, [this, id](const WeatherInfo &weather) {
        if (m_editable && noteId() == id)
            setWeather(weather);
    });
}

void MarkdownEditorWrapWidget::changeDate(QDate day)
{
    // Invalid dates and read-only notes are ignored.
    if (!m_editable || !day.isValid())
        return;
    m_autosave->moveToDay(day);
    refreshAttributes();
}

void MarkdownEditorWrapWidget::changeTime(const QDateTime &when)
{
    if (!m_editable || !when.isValid())
        return;
    // The autosave takes the new moment as milliseconds since the epoch.
    m_autosave->moveTo(when.toMSecsSinceEpoch());
    refreshAttributes();
}

// The preview is created on the first switch and reused after that. It receives the network
// manager and search keywords kept so far, and is rendered before it is shown.
void MarkdownEditorWrapWidget::switchMode()
{
    m_editMode = m_editMode == Writing ? Preview : Writing;
    if (m_editMode == Preview) {
        if (!m_preview) {
            m_preview = new MarkdownPreviewWidget(m_ui.images, m_ui.math, m_body);
            if (m_network)
                m_preview->setNetworkAccessManager(m_network);
            m_body->addWidget(m_preview);
            connect(m_preview, &MarkdownPreviewWidget::taskClicked, this, &MarkdownEditorWrapWidget::toggleTask);
            m_preview->setSearchHighlight(m_searchKeywords);
        }
        renderPreview();
        m_body->setCurrentWidget(m_preview);
        m_preview->setFocus();
    } else {
        m_body->setCurrentWidget(m_content);
        m_content->setFocus();
    }
    m_toolbar->setEnabled(m_editable && m_editMode == Writing);
    refreshAttributes();
}

// The task box's character at `mark` is flipped: a space becomes "x", and anything else becomes a
// space. An index with no task mark does nothing.
void MarkdownEditorWrapWidget::toggleTask(int index)
{
    if (!m_editable)
        return;
    const std::optional<qsizetype> mark = PreviewText::taskMark(m_content->toPlainText(), index);
    if (!mark)
        return;
    // An edit of the text like any other: one undo step, stored, and the preview follows.
    QTextCursor cursor(m_content->document());
    cursor.setPosition(int(*mark));
    cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    cursor.insertText(cursor.selectedText() == QLatin1String(" ") ? QStringLiteral("x") : QStringLiteral(" "));
}

void MarkdownEditorWrapWidget::renderPreview()
{
    // Pictures in the note are resolved against the assets directory for display.
    if (m_preview)
        m_preview->setPreviewMarkdown(PictureUtil::previewText(note().content, AppPath::getAssetsDir()));
}

// Our shortcuts win over the text fields' own bindings of the same keys (Ctrl+K, Ctrl+E).
bool MarkdownEditorWrapWidget::eventFilter(QObject *watched, QEvent *event)
{
    // An ignored `ShortcutOverride` means the field does not claim the key, so the page's
    // `QShortcut` fires. Returning true keeps the field from accepting the override itself.
    if (event->type() == QEvent::ShortcutOverride && isEditorShortcut(static_cast<QKeyEvent *>(event))) {
        event->ignore();
        return true;
    }
    // Returning true consumes the key, so the field does not insert its own newline or tab.
    if (watched == m_content && event->type() == QEvent::KeyPress && continueList(static_cast<QKeyEvent *>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

bool MarkdownEditorWrapWidget::continueList(const QKeyEvent *key)
{
    if (!m_editable || m_editMode != Writing || m_content->isReadOnly())
        return false;
    // The keypad flag is dropped, so Enter on the keypad counts as a plain Enter.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    const QTextCursor current = m_content->textCursor();
    // With a selection the keys keep their normal meaning.
    if (current.hasSelection())
        return false;
    const QString line = current.block().text();
    const int column = current.positionInBlock();
    std::optional<ListContinuation::Edit> edit;
    // Enter continues a list; Tab indents; Shift+Tab (seen as Backtab or as Tab with Shift)
    // outdents. Any other key leaves `edit` empty and is passed on.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier)
        edit = ListContinuation::enter(line, column);
    else if (key->key() == Qt::Key_Tab && mods == Qt::NoModifier)
        edit = ListContinuation::indent(line, column, false);
    else if ((key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Tab) && mods == Qt::ShiftModifier)
        edit = ListContinuation::indent(line, column, true);
    if (!edit)
        return false;
    // An edit that changes nothing still consumes the key, so no stray newline or tab is typed.
    if (ListContinuation::isNoChange(*edit))
        return true;

    // The edit is given in columns of the cursor's line.
    const int start = current.block().position();
    // Undo puts the cursor back where the edit block found it, so it is placed before the block.
    QTextCursor change(m_content->document());
    // For a line starting at document offset 100, a column range of 2–2 becomes positions 102–102.
    change.setPosition(start + edit->from);
    change.setPosition(start + edit->to, QTextCursor::KeepAnchor);
    // The edit block makes the insertion a single undo step.
    change.beginEditBlock();
    change.insertText(edit->inserted);
    change.endEditBlock();
    QTextCursor at = m_content->textCursor();
    // `edit->cursor` is also counted from the line's start, even when the insertion split the
    // line.
    at.setPosition(start + edit->cursor);
    m_content->setTextCursor(at);
    m_content->ensureCursorVisible();
    return true;
}
