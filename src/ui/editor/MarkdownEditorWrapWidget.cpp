#include "editor/MarkdownEditorWrapWidget.h"

#include "app/AppContext.h"
#include "base/DateUtil.h"
#include "base/DiaryLog.h"
#include "base/Errors.h"
#include "controls/SaveFailureUtil.h"
#include "editor/MarkdownDialogUtil.h"
#include "editor/MarkdownPreviewWidget.h"
#include "editor/MarkdownToolbarWidget.h"
#include "editor/NoteWeatherFill.h"
#include "editor/SelectPictureDialog.h"
#include "model/AssetImages.h"
#include "notetext/EditorDateUtil.h"
#include "notetext/PictureUtil.h"
#include "paths/AppPath.h"
#include "store/CategoryDao.h"
#include "store/NoteDao.h"
#include "theme/IconUtil.h"
#include "theme/Theme.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDebug>
#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
using Button = MarkdownTextUtil::Button;

// Console lines carry at most the start of a long text.
QString clip(const QString &text)
{
    constexpr int kMax = 120;
    if (text.size() <= kMax)
        return text;
    return text.left(kMax) + QStringLiteral("… (%1 characters)").arg(text.size());
}

QFrame *rule(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(Theme::qss(QStringLiteral("background: @divider; border: none;")));
    return line;
}

QToolButton *iconButton(QWidget *parent, const QString &name, int iconSide)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIconSize(QSize(iconSide, iconSide));
    b->setFixedSize(iconSide + 10, iconSide + 10);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(Theme::qss(QStringLiteral("QToolButton { border: none; border-radius: 6px; }"
                                               "QToolButton:hover { background: @accentTint; }"
                                               "QToolButton::menu-indicator { image: none; }")));
    return b;
}

bool isEditorShortcut(const QKeyEvent *key)
{
    const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    if (mods == Qt::ControlModifier)
        return key->key() == Qt::Key_B || key->key() == Qt::Key_K || key->key() == Qt::Key_E ||
               key->key() == Qt::Key_BracketLeft || key->key() == Qt::Key_BracketRight;
    return mods == (Qt::ControlModifier | Qt::ShiftModifier) && (key->key() == Qt::Key_X || key->key() == Qt::Key_V);
}
} // namespace

MarkdownEditorWrapWidget::MarkdownEditorWrapWidget(const UiContext &ui, const Note &note, QWidget *parent)
    : QWidget(parent), m_ui(ui), m_note(note)
{
    setObjectName(QStringLiteral("markdownEditorWrap"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(Theme::qss(QStringLiteral("#markdownEditorWrap { background: @card; }")));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 0);
    column->setSpacing(0);
    column->addWidget(buildTrashBar());
    column->addWidget(buildTopRow());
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

    m_body = new QStackedWidget(this);
    m_content = new QPlainTextEdit(m_body);
    m_content->setObjectName(QStringLiteral("contentField"));
    m_content->setPlaceholderText(QStringLiteral("日记内容"));
    m_content->setFrameShape(QFrame::NoFrame);
    m_content->setTabChangesFocus(false);
    m_content->setStyleSheet(Theme::qss(QStringLiteral("QPlainTextEdit { background: @card; color: @text;"
                                                       " selection-background-color: @accentTintStrong;"
                                                       " selection-color: @text; }")));
    QFont contentFont = m_content->font();
    contentFont.setPixelSize(15);
    m_content->setFont(contentFont);
    m_content->document()->setDocumentMargin(6);
    m_body->addWidget(m_content);
    column->addWidget(m_body, 1);

    column->addWidget(rule(this));
    column->addWidget(buildLocation());

    m_title->installEventFilter(this);
    m_content->installEventFilter(this);

    connect(m_title, &QLineEdit::textChanged, this, &MarkdownEditorWrapWidget::onTitleEdited);
    connect(m_title, &QLineEdit::cursorPositionChanged, this, &MarkdownEditorWrapWidget::onSelectionMoved);
    connect(m_title, &QLineEdit::selectionChanged, this, &MarkdownEditorWrapWidget::onSelectionMoved);
    connect(m_content->document(), &QTextDocument::contentsChange, this, &MarkdownEditorWrapWidget::onContentsChange);
    connect(m_content, &QPlainTextEdit::textChanged, this, &MarkdownEditorWrapWidget::onContentEdited);
    connect(m_content, &QPlainTextEdit::cursorPositionChanged, this, &MarkdownEditorWrapWidget::onSelectionMoved);
    connect(m_content, &QPlainTextEdit::selectionChanged, this, &MarkdownEditorWrapWidget::onSelectionMoved);
    connect(m_toolbar, &MarkdownToolbarWidget::buttonClicked, this, [this](Button which) {
        if (which == Button::Picture)
            buildSelectPictureDialog();
        else
            applyButton(which);
    });

    connect(m_toolbar, &MarkdownToolbarWidget::inputClicked, this, &MarkdownEditorWrapWidget::applyInput);

    const auto shortcut = [this](QKeySequence keys, auto slot) {
        auto *s = new QShortcut(keys, this);
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, slot);
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_B), [this] { applyButton(Button::Bold); });
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_X), [this] { applyButton(Button::StrikeThrough); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_K), [this] { applyButton(Button::Link); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_E), [this] { switchMode(); });
    using Input = InputToolbarText::Action;
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V), [this] { applyInput(Input::Paste); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_BracketRight), [this] { applyInput(Input::Indent); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_BracketLeft), [this] { applyInput(Input::Outdent); });

    fillFromNote();
}

MarkdownEditorWrapWidget::~MarkdownEditorWrapWidget()
{
    qInfo().noquote() << "dispose";
}

QWidget *MarkdownEditorWrapWidget::buildTopRow()
{
    auto *row = new QWidget(this);
    row->setObjectName(QStringLiteral("editorTopRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_modeButton = iconButton(row, QStringLiteral("modeButton"), 22);
    m_modeButton->setToolTip(QStringLiteral("预览 / 编辑 (Ctrl+E)"));
    connect(m_modeButton, &QToolButton::clicked, this, &MarkdownEditorWrapWidget::switchMode);
    layout->addWidget(m_modeButton);
    layout->addSpacing(33);

    m_weatherButton = iconButton(row, QStringLiteral("weatherButton"), 20);
    m_weatherButton->setToolTip(QStringLiteral("天气"));
    connect(m_weatherButton, &QToolButton::clicked, this, &MarkdownEditorWrapWidget::openWeatherDialog);
    layout->addWidget(m_weatherButton);
    layout->addSpacing(33);

    m_moodButton = iconButton(row, QStringLiteral("moodButton"), 20);
    m_moodButton->setToolTip(QStringLiteral("心情"));
    connect(m_moodButton, &QToolButton::clicked, this, &MarkdownEditorWrapWidget::openEmojiDialog);
    layout->addWidget(m_moodButton);
    layout->addSpacing(33);

    m_moreButton = iconButton(row, QStringLiteral("moreButton"), 20);
    m_moreButton->setIcon(IconUtil::icon(QStringLiteral("assets/images/ic_edit_more.svg")));
    m_moreButton->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(m_moreButton);
    menu->setObjectName(QStringLiteral("moreMenu"));
    QAction *time =
        menu->addAction(IconUtil::icon(QStringLiteral("assets/images/ic_edit_time.svg")), QStringLiteral("修改时间"));
    time->setData(QStringLiteral("time"));
    time->setObjectName(QStringLiteral("timeAction"));
    connect(time, &QAction::triggered, this, &MarkdownEditorWrapWidget::openCalendarDialog);
    m_moreButton->setMenu(menu);
    layout->addWidget(m_moreButton);
    layout->addSpacing(33);

    m_dateLabel = new QLabel(row);
    m_dateLabel->setObjectName(QStringLiteral("dateLabel"));
    m_dateLabel->setStyleSheet(Theme::qss(QStringLiteral("color: @secondaryText; font-size: 12px;")));
    layout->addWidget(m_dateLabel);
    layout->addStretch(1);
    return row;
}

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
    connect(m_restoreButton, &QPushButton::clicked, this, [this] { Q_EMIT restoreRequested(m_note); });
    // The button stays beside the text: the window's corner ribbon covers the bar's far right.
    layout->addWidget(m_restoreButton);
    layout->addStretch(1);
    return m_trashBar;
}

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
    connect(m_locationRow, &QPushButton::clicked, this, &MarkdownEditorWrapWidget::openAddressDialog);
    return m_locationRow;
}

QString MarkdownEditorWrapWidget::locationText() const
{
    return m_note.location.isEmpty() ? QStringLiteral("未设置地址") : m_note.location;
}

void MarkdownEditorWrapWidget::fillFromNote()
{
    m_filling = true;
    m_title->setText(m_note.title);
    m_content->setPlainText(m_note.content);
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
    const bool preview = m_editMode == Preview;
    m_modeButton->setIcon(IconUtil::icon(preview ? QStringLiteral("assets/images/ic_edit.svg")
                                                 : QStringLiteral("assets/images/ic_preview.svg")));
    m_weatherButton->setIcon(QIcon(
        MarkdownDialogUtil::resourcePath(AssetImages::weather().getWeather(m_note.weather, m_note.weatherLevel))));
    m_moodButton->setIcon(
        QIcon(MarkdownDialogUtil::resourcePath(AssetImages::emoji().getEmojiByMood(m_note.mood, m_note.moodLevel))));
    m_dateLabel->setText(DateUtil::getTimeText(m_note.time));
    m_locationRow->setText(QStringLiteral("  ") + locationText());
    applyEditable();
}

void MarkdownEditorWrapWidget::setNote(const Note &note)
{
    if (note.id != m_note.id) {
        m_note = note;
        m_editMode = Writing;
        m_body->setCurrentWidget(m_content);
        fillFromNote();
        return;
    }
    // Same note, another object: its attributes are taken, the text on the page is kept.
    const QString title = m_note.title;
    const QString content = m_note.content;
    m_note = note;
    m_note.title = title;
    m_note.content = content;
    refreshAttributes();
}

void MarkdownEditorWrapWidget::setEditable(bool editable)
{
    m_hostEditable = editable;
    applyEditable();
}

void MarkdownEditorWrapWidget::applyEditable()
{
    const bool inTrash = m_note.isRemove != 0;
    m_trashBar->setVisible(inTrash);
    const bool editable = m_hostEditable && !inTrash;
    m_editable = editable;
    m_title->setReadOnly(!editable);
    m_content->setReadOnly(!editable);
    m_weatherButton->setEnabled(editable);
    m_moodButton->setEnabled(editable);
    m_moreButton->setEnabled(editable);
    m_locationRow->setEnabled(editable);
    m_toolbar->setEnabled(editable && m_editMode == Writing);
}

void MarkdownEditorWrapWidget::setNetworkAccessManager(QNetworkAccessManager *manager)
{
    m_network = manager;
    if (m_preview)
        m_preview->setNetworkAccessManager(manager);
}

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

void MarkdownEditorWrapWidget::store(bool changed)
{
    m_storedSelection = currentSelection();
    if (!m_editable)
        return;
    qCInfo(lcDiary).noquote() << "content = " + clip(m_note.content);
    writeNote();
    if (changed)
        Q_EMIT noteChanged(m_note);
}

QFuture<void> MarkdownEditorWrapWidget::writeNote()
{
    // The failure is reported on the window even when this page has gone meanwhile.
    QPointer<QWidget> window(this->window());
    const auto failed = [window](const std::exception &e) { SaveFailureUtil::report(window, "update", e); };
    try {
        QFuture<void> written = m_ui.app.notes().update(m_note);
        return written.onFailed(QCoreApplication::instance(), [failed](const std::exception &e) {
            failed(e);
            throw;
        });
    } catch (const std::exception &e) {
        failed(e);
        return QtFuture::makeExceptionalFuture<void>(std::current_exception());
    }
}

void MarkdownEditorWrapWidget::onTitleEdited()
{
    if (m_filling)
        return;
    m_note.title = m_title->text();
    store(true);
}

void MarkdownEditorWrapWidget::onContentEdited()
{
    if (m_filling)
        return;
    QTextDocument *doc = m_content->document();
    if (doc->revision() == m_contentRevision)
        return; // a layout or format change, not an edit
    m_contentRevision = doc->revision();
    if (!m_contentExact) {
        m_note.content = m_content->toPlainText();
        m_contentExact = true;
    }
    store(true);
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
    const qsizetype docLength = doc->characterCount() - 1;
    if (!m_contentExact || position < 0 || position + removed > m_note.content.size() ||
        m_note.content.size() - removed + added != docLength) {
        m_contentExact = false;
        return;
    }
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
    m_note.content.replace(position, removed, inserted);
}

// A move of the cursor or of a selection alone also stores the note. When it comes with an
// edit, the edit's own store covers it.
void MarkdownEditorWrapWidget::onSelectionMoved()
{
    if (m_filling)
        return;
    if (m_title->text() != m_note.title || m_content->document()->revision() != m_contentRevision)
        return;
    if (currentSelection() == m_storedSelection)
        return;
    store(false);
}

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
        at.setPosition(edit.cursor);
        m_content->setTextCursor(at);
        m_content->ensureCursorVisible();
    }
}

void MarkdownEditorWrapWidget::applyButton(Button button)
{
    if (button == Button::Picture) {
        buildSelectPictureDialog();
        return;
    }
    if (!m_editable || m_editMode != Writing)
        return;
    const QTextCursor c = m_content->textCursor();
    applyEdit(MarkdownTextUtil::forButton(button, m_content->toPlainText(), c.anchor(), c.position()), true);
    m_content->setFocus();
}

void MarkdownEditorWrapWidget::applyInput(InputToolbarText::Action action)
{
    if (!m_editable || m_editMode != Writing)
        return;
    const QTextCursor current = m_content->textCursor();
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
    QTextCursor at = m_content->textCursor();
    at.setPosition(result.anchor);
    at.setPosition(result.position, QTextCursor::KeepAnchor);
    m_content->setTextCursor(at);
    m_content->ensureCursorVisible();
    m_content->setFocus();
}

QFuture<bool> MarkdownEditorWrapWidget::insertPicture(const QString &addressOrPath)
{
    QPointer<MarkdownEditorWrapWidget> self(this);
    const auto append = [self](const QString &address) {
        if (!self || !self->m_editable)
            return false;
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

SelectPictureDialog *MarkdownEditorWrapWidget::buildSelectPictureDialog()
{
    if (!m_editable)
        return nullptr;
    QPointer<MarkdownEditorWrapWidget> self(this);
    return SelectPictureDialog::selectPictureDialog(this, [self](const QString &text) {
        return self ? self->insertPicture(text) : QtFuture::makeReadyFuture(false);
    });
}

QDialog *MarkdownEditorWrapWidget::openWeatherDialog()
{
    if (!m_editable)
        return nullptr;
    QPointer<MarkdownEditorWrapWidget> self(this);
    return MarkdownDialogUtil::showWeatherDialog(this, [self](std::optional<WeatherInfo> chosen) {
        if (self && chosen) {
            self->m_ui.weather.userChoseWeather(self->noteId());
            self->setWeather(*chosen);
        }
    });
}

QDialog *MarkdownEditorWrapWidget::openEmojiDialog()
{
    if (!m_editable)
        return nullptr;
    QPointer<MarkdownEditorWrapWidget> self(this);
    return MarkdownDialogUtil::showEmojiDialog(this, [self](std::optional<EmojiInfo> chosen) {
        if (self && chosen)
            self->setMood(*chosen);
    });
}

QDialog *MarkdownEditorWrapWidget::openAddressDialog()
{
    if (!m_editable)
        return nullptr;
    QPointer<MarkdownEditorWrapWidget> self(this);
    return MarkdownDialogUtil::showAddressDialog(this, m_note.location, [self](std::optional<QString> text) {
        if (self && text)
            self->setLocation(*text);
    });
}

QDialog *MarkdownEditorWrapWidget::openCalendarDialog()
{
    if (!m_editable)
        return nullptr;
    QPointer<MarkdownEditorWrapWidget> self(this);
    return MarkdownDialogUtil::showCalenderDialog(this, [self](std::optional<QDate> day) {
        if (self && day)
            self->changeDate(*day);
    });
}

void MarkdownEditorWrapWidget::setWeather(const WeatherInfo &weather)
{
    m_note.weather = weather.code;
    m_note.weatherLevel = weather.level;
    refreshAttributes();
    store(true);
}

void MarkdownEditorWrapWidget::setMood(const EmojiInfo &mood)
{
    m_note.mood = mood.code;
    m_note.moodLevel = mood.level;
    refreshAttributes();
    store(true);
}

void MarkdownEditorWrapWidget::setLocation(const QString &location)
{
    m_note.location = location;
    refreshAttributes();
    store(true);
    fillWeather();
}

void MarkdownEditorWrapWidget::fillWeather()
{
    if (!m_editable)
        return;
    const int64_t id = m_note.id;
    m_ui.weather.lookUp(m_note, this, [this, id](const WeatherInfo &weather) {
        if (m_editable && m_note.id == id)
            setWeather(weather);
    });
}

void MarkdownEditorWrapWidget::changeDate(QDate day)
{
    if (!m_editable || !day.isValid())
        return;
    m_note.time = EditorDateUtil::moveToDate(m_note.time, day);
    refreshAttributes();
    qInfo().noquote() << "time = " + QString::number(m_note.time);
    QFuture<void> written = writeNote();
    Q_EMIT noteChanged(m_note);
    QPointer<MarkdownEditorWrapWidget> self(this);
    written
        .then(this,
              [self] {
                  if (self)
                      Q_EMIT self->onChanged();
              })
        .onFailed([] {});
}

void MarkdownEditorWrapWidget::switchMode()
{
    m_editMode = m_editMode == Writing ? Preview : Writing;
    if (m_editMode == Preview) {
        if (!m_preview) {
            m_preview = new MarkdownPreviewWidget(m_body);
            if (m_network)
                m_preview->setNetworkAccessManager(m_network);
            m_body->addWidget(m_preview);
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

void MarkdownEditorWrapWidget::renderPreview()
{
    if (m_preview)
        m_preview->setPreviewMarkdown(PictureUtil::previewText(m_note.content, AppPath::getAssetsDir()));
}

// Our shortcuts win over the text fields' own bindings of the same keys (Ctrl+K, Ctrl+E).
bool MarkdownEditorWrapWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride && isEditorShortcut(static_cast<QKeyEvent *>(event))) {
        event->ignore();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
