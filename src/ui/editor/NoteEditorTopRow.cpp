/*
 * Builds the row above a note's title: the preview/edit switch, weather and mood buttons, a "more"
 * menu holding the time change, and the note's date. showNote sets the icons and date, and keeps
 * the note's time for the calendar dialog. Each open method shows a dialog through
 * MarkdownDialogUtil. Its callback, built by answerTo, turns the dialog's optional answer into the
 * matching signal. setEditable disables the buttons, and each open method also refuses while not
 * editable.
 */
#include "editor/NoteEditorTopRow.h"

#include "base/DateUtil.h"
#include "editor/MarkdownDialogUtil.h"
#include "model/AssetImages.h"
#include "theme/IconUtil.h"
#include "theme/Theme.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QToolButton>

namespace {
QToolButton *iconButton(QWidget *parent, const QString &name, int iconSide)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIconSize(QSize(iconSide, iconSide));
    // The button is ten units larger than its icon, for example 32 by 32 around a 22-unit icon,
    // which leaves room for the rounded hover background.
    b->setFixedSize(iconSide + 10, iconSide + 10);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(Theme::qss(QStringLiteral("QToolButton { border: none; border-radius: 6px; }"
                                               "QToolButton:hover { background: @accentTint; }"
                                               "QToolButton::menu-indicator { image: none; }")));
    return b;
}

// Emits `signal` of `row` with a dialog's answer, when one came and the row is still there.
template <typename T, typename Signal> auto answerTo(NoteEditorTopRow *row, Signal signal)
{
    // The dialog can answer after the row is destroyed. The QPointer then reads null and nothing
    // is emitted. An empty optional means the dialog was dismissed, so no signal goes out.
    return [self = QPointer<NoteEditorTopRow>(row), signal](std::optional<T> answer) {
        if (self && answer)
            Q_EMIT(self->*signal)(*answer);
    };
}
} // namespace

NoteEditorTopRow::NoteEditorTopRow(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("editorTopRow"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_modeButton = iconButton(this, QStringLiteral("modeButton"), 22);
    m_modeButton->setToolTip(QStringLiteral("预览 / 编辑 (Ctrl+E)"));
    connect(m_modeButton, &QToolButton::clicked, this, &NoteEditorTopRow::modeClicked);
    layout->addWidget(m_modeButton);
    layout->addSpacing(33);

    m_weatherButton = iconButton(this, QStringLiteral("weatherButton"), 20);
    m_weatherButton->setToolTip(QStringLiteral("天气"));
    connect(m_weatherButton, &QToolButton::clicked, this, &NoteEditorTopRow::openWeatherDialog);
    layout->addWidget(m_weatherButton);
    layout->addSpacing(33);

    m_moodButton = iconButton(this, QStringLiteral("moodButton"), 20);
    m_moodButton->setToolTip(QStringLiteral("心情"));
    connect(m_moodButton, &QToolButton::clicked, this, &NoteEditorTopRow::openEmojiDialog);
    layout->addWidget(m_moodButton);
    layout->addSpacing(33);

    m_moreButton = iconButton(this, QStringLiteral("moreButton"), 20);
    m_moreButton->setIcon(IconUtil::icon(QStringLiteral("assets/images/ic_edit_more.svg")));
    m_moreButton->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(m_moreButton);
    menu->setObjectName(QStringLiteral("moreMenu"));
    QAction *time =
        menu->addAction(IconUtil::icon(QStringLiteral("assets/images/ic_edit_time.svg")), QStringLiteral("修改时间"));
    time->setData(QStringLiteral("time"));
    time->setObjectName(QStringLiteral("timeAction"));
    connect(time, &QAction::triggered, this, &NoteEditorTopRow::openCalendarDialog);
    m_moreButton->setMenu(menu);
    layout->addWidget(m_moreButton);
    layout->addSpacing(33);

    m_dateLabel = new QLabel(this);
    m_dateLabel->setObjectName(QStringLiteral("dateLabel"));
    m_dateLabel->setStyleSheet(Theme::qss(QStringLiteral("color: @secondaryText; font-size: 12px;")));
    layout->addWidget(m_dateLabel);
    layout->addStretch(1);
    // Starting in editing mode, the switch shows the preview icon.
    setPreviewShown(false);
}

void NoteEditorTopRow::showNote(const Note &note)
{
    m_weatherButton->setIcon(
        QIcon(MarkdownDialogUtil::resourcePath(AssetImages::weather().getWeather(note.weather, note.weatherLevel))));
    m_moodButton->setIcon(
        QIcon(MarkdownDialogUtil::resourcePath(AssetImages::emoji().getEmojiByMood(note.mood, note.moodLevel))));
    m_dateLabel->setText(DateUtil::getTimeText(note.time));
    // Kept so the calendar dialog can open at the note's own moment.
    m_time = note.time;
}

void NoteEditorTopRow::setPreviewShown(bool preview)
{
    // The icon shows the mode a click leads to: the edit icon while the preview is shown, the
    // preview icon otherwise.
    m_modeButton->setIcon(IconUtil::icon(preview ? QStringLiteral("assets/images/ic_edit.svg")
                                                 : QStringLiteral("assets/images/ic_preview.svg")));
}

void NoteEditorTopRow::setEditable(bool editable)
{
    m_editable = editable;
    m_weatherButton->setEnabled(editable);
    m_moodButton->setEnabled(editable);
    m_moreButton->setEnabled(editable);
}

QDialog *NoteEditorTopRow::openWeatherDialog()
{
    // Disabled buttons cannot be clicked, but these methods can also be called directly. The guard
    // makes them return nullptr in that case too.
    if (!m_editable)
        return nullptr;
    return MarkdownDialogUtil::showWeatherDialog(this, answerTo<WeatherInfo>(this, &NoteEditorTopRow::weatherChosen));
}

QDialog *NoteEditorTopRow::openEmojiDialog()
{
    if (!m_editable)
        return nullptr;
    return MarkdownDialogUtil::showEmojiDialog(this, answerTo<EmojiInfo>(this, &NoteEditorTopRow::moodChosen));
}

QDialog *NoteEditorTopRow::openAddressDialog(const QString &location, QFuture<QStringList> recent)
{
    if (!m_editable)
        return nullptr;
    // The future of recent places is handed on, so the dialog can offer them once they arrive.
    return MarkdownDialogUtil::showAddressDialog(
        this, location, answerTo<QString>(this, &NoteEditorTopRow::placeChosen), std::move(recent));
}

QDialog *NoteEditorTopRow::openCalendarDialog()
{
    if (!m_editable)
        return nullptr;
    // m_time is read as milliseconds since the epoch and turned into a local moment. Before any
    // showNote it is 0, so the calendar would open at the epoch.
    return MarkdownDialogUtil::showCalenderDialog(this, QDateTime::fromMSecsSinceEpoch(m_time),
                                                  answerTo<QDateTime>(this, &NoteEditorTopRow::timeChosen));
}
