#pragma once

#include "model/Emoji.h"
#include "model/Note.h"
#include "model/Weather.h"
#include "notetext/InputToolbarText.h"
#include "notetext/MarkdownTextUtil.h"
#include "state/UiContext.h"

#include <QDate>
#include <QFuture>
#include <QPointer>
#include <QWidget>

#include <memory>

class QKeyEvent;
class QLineEdit;
class QNetworkAccessManager;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class MarkdownHighlighter;
class MarkdownPreviewWidget;
class MarkdownToolbarWidget;
class NoteAutosave;
class NoteEditorTopRow;
class SelectPictureDialog;

// The right-hand side of every note page: one note for writing. It composes the top row (the
// attribute buttons and their dialogs), the title, the edit toolbar, the text and its preview, and
// the place row; every change goes to the note's autosave, which stores it.
class MarkdownEditorWrapWidget final : public QWidget
{
    Q_OBJECT
public:
    enum EditMode { Writing = 1, Preview = 2 };

    MarkdownEditorWrapWidget(const UiContext &ui, const Note &note, QWidget *parent = nullptr);
    ~MarkdownEditorWrapWidget() override;

    int64_t noteId() const;
    const Note &note() const;
    // Given another object for the note shown (same id): attributes are taken, the text the
    // user typed is kept. Given a note with another id: the page starts afresh on it.
    void setNote(const Note &note);
    // False while there is no stored note to write into. A note in the trash is never written:
    // it is shown read-only under a bar offering "恢复".
    void setEditable(bool editable);
    bool isEditable() const { return m_editable; }
    // The bar over a note in the trash (hidden for a live note).
    QWidget *trashBar() const { return m_trashBar; }
    QPushButton *restoreButton() const { return m_restoreButton; }

    int editMode() const { return m_editMode; }
    // Writing <-> preview (Ctrl+E).
    void switchMode();

    // The edit toolbar's text buttons, applied to the content field's selection.
    void applyButton(MarkdownTextUtil::Button button);
    // The input toolbar's buttons on the content field's selection: one undo step when the text
    // changes, the field keeps the focus, and the note is stored like after any other edit.
    void applyInput(InputToolbarText::Action action);
    // The picture dialog's action: a web address is appended as it is; anything else is taken
    // as a file, copied into the picture folder off the UI thread and appended as
    // "assets:///image/NAME". Answers false (nothing appended) when the copy fails.
    QFuture<bool> insertPicture(const QString &addressOrPath);
    SelectPictureDialog *buildSelectPictureDialog();

    // The attribute answers; each stores the note.
    void setWeather(const WeatherInfo &weather);
    void setMood(const EmojiInfo &mood);
    void setLocation(const QString &location);
    // Moves the note to `day` keeping its local time of day; asks for a redraw once stored.
    void changeDate(QDate day);
    // Moves the note to the local moment `when`; asks for a redraw once stored.
    void changeTime(const QDateTime &when);

    NoteEditorTopRow *topRow() const { return m_topRow; }
    NoteAutosave *autosave() const { return m_autosave; }
    QLineEdit *titleField() const { return m_title; }
    QPlainTextEdit *contentField() const { return m_content; }
    // Draws the content's Markdown while it is written.
    MarkdownHighlighter *highlighter() const { return m_highlighter; }
    // Created at the first switch to the preview.
    MarkdownPreviewWidget *preview() const { return m_preview; }
    MarkdownToolbarWidget *toolbar() const { return m_toolbar; }
    QPushButton *locationButton() const { return m_locationRow; }
    QString locationText() const;
    // The words of the search the note was opened from: the preview draws their hits highlighted
    // (never written into the note). Empty: none.
    void setSearchHighlight(const QString &keywords);
    const QString &searchHighlight() const { return m_searchKeywords; }
    // The manager the preview fetches web pictures with.
    void setNetworkAccessManager(QNetworkAccessManager *manager);

Q_SIGNALS:
    // After every change, once the update has been issued.
    void noteChanged(const Note &note);
    // Asks the host to redraw (for example after the note's date changed).
    void onChanged();
    // "恢复" on the bar of a note in the trash: the host takes it out of the trash.
    void restoreRequested(const Note &note);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    UiContext m_ui;
    QWidget *buildLocation();
    QWidget *buildTrashBar();
    // Applies the host's wish and the note's place: a note in the trash stays read-only.
    void applyEditable();
    void fillFromNote();
    // Asks for the weather of a new note's place (see NoteWeatherFill).
    void fillWeather();
    void refreshAttributes();
    void renderPreview();
    // Ticks or unticks the `index`-th task item of the text (a click on its box in the preview).
    void toggleTask(int index);
    void onTitleEdited();
    void onContentEdited();
    void onContentsChange(int position, int removed, int added);
    void onSelectionMoved();
    void applyEdit(const MarkdownTextUtil::Edit &edit, bool moveCursor);
    // Enter, Tab and Shift+Tab on a list line of the content; false leaves the key to the field.
    bool continueList(const QKeyEvent *key);

    struct Selection
    {
        int titleStart = -1, titleEnd = -1, anchor = -1, position = -1;
        bool operator==(const Selection &) const = default;
    };
    Selection currentSelection() const;
    // Every store remembers the selection, so that a move of it alone is stored once.
    void noteSelection() { m_storedSelection = currentSelection(); }

    NoteAutosave *m_autosave;
    // The window a write's failure is shown on once this page has gone.
    std::shared_ptr<QPointer<QWidget>> m_lastWindow = std::make_shared<QPointer<QWidget>>();
    bool m_editable = true;
    bool m_hostEditable = true; // what the host last asked for
    QWidget *m_trashBar = nullptr;
    QPushButton *m_restoreButton = nullptr;
    bool m_filling = false;
    int m_editMode = Writing;
    int m_contentRevision = -1;
    bool m_contentExact = false;
    Selection m_storedSelection;
    QNetworkAccessManager *m_network = nullptr;
    QString m_searchKeywords;

    NoteEditorTopRow *m_topRow = nullptr;
    QLineEdit *m_title = nullptr;
    MarkdownToolbarWidget *m_toolbar = nullptr;
    QStackedWidget *m_body = nullptr;
    QPlainTextEdit *m_content = nullptr;
    MarkdownHighlighter *m_highlighter = nullptr;
    MarkdownPreviewWidget *m_preview = nullptr;
    QPushButton *m_locationRow = nullptr;
};
