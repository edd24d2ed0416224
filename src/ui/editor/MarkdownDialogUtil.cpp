/*
 * Builds the note attribute dialogs (weather, mood, address and date/time) and the icon grid that
 * the weather and mood dialogs share. Each dialog starts from `newDialog` and keeps its answer in
 * a shared optional. Button or cell handlers fill that optional before they accept the dialog.
 * `reportOnFinish`, or the calendar's own finished handler, then passes the answer, or nothing, to
 * the caller's callback once the dialog finishes. The address dialog adds recent places when their
 * future resolves. The calendar dialog combines a picked day with a separate time editor.
 */
#include "editor/MarkdownDialogUtil.h"

#include "base/DiaryLog.h"
#include "controls/DialogButtonRow.h"
#include "model/AssetImages.h"
#include "notetext/EditorDateUtil.h"
#include "theme/Theme.h"

#include <QCalendarWidget>
#include <QCompleter>
#include <QDebug>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QTextCharFormat>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {
// A one-pixel line in the theme's divider colour, used to separate the heading from the grid.
QFrame *rule(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(Theme::qss(QStringLiteral("background: @divider; border: none;")));
    return line;
}

// Window-modal dialogs block only their parent window. Combined with `open()` in each builder, the
// caller gets control back at once, and the answer arrives later through its callback.
QDialog *newDialog(QWidget *parent, const QString &name, const QString &title)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(name);
    dialog->setWindowTitle(title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setStyleSheet(
        Theme::qss(QStringLiteral("QDialog { background: @card; }"
                                  "QPushButton { border: none; padding: 6px 12px; color: @accent; }"
                                  "QPushButton:hover { background: @accentTint; border-radius: 6px; }")));
    return dialog;
}

// The 18 px bold heading placed at the top of the address and calendar dialogs.
QLabel *titleLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPixelSize(18);
    f.setWeight(QFont::Bold);
    label->setFont(f);
    return label;
}

// Calls `done` once with the answer set before the dialog finished (none when dismissed).
template <typename T>
void reportOnFinish(QDialog *dialog, std::shared_ptr<std::optional<T>> answer,
                    std::function<void(std::optional<T>)> done)
{
    // `answer` is a `shared_ptr` captured by value, so it outlives the builder function. The
    // connection's context is the dialog, so the lambda is dropped together with the dialog. Any
    // non-accepted result (cancel, Escape, closing the window) reports nothing even if an answer
    // was already set. An accepted dialog whose answer was never set also reports an empty
    // optional.
    QObject::connect(dialog, &QDialog::finished, dialog, [answer, done = std::move(done)](int result) {
        if (done)
            done(result == QDialog::Accepted ? *answer : std::nullopt);
    });
}

// Draws the calendar's selected day filled in the accent colour once a day is chosen; before
// that the selection shows nothing of its own.
void setChosenLook(QCalendarWidget *calendar, bool chosen)
{
    // The calendar's whole stylesheet is replaced on each call. The unchosen look uses a fixed
    // string with the palette's text colour, so it needs no theme lookup.
    calendar->setStyleSheet(chosen
                                ? Theme::qss(QStringLiteral("QAbstractItemView { selection-background-color: @accent;"
                                                            " selection-color: @onAccent; }"))
                                : QStringLiteral("QAbstractItemView { selection-background-color: transparent;"
                                                 " selection-color: palette(text); }"));
}

// The month shown as "2026年12月" between the buttons to the month before and after.
QHBoxLayout *monthHeader(QCalendarWidget *calendar, QWidget *parent)
{
    // This row stands in for the calendar's own navigation bar, which the calendar dialog hides.
    // The buttons page the calendar, and the calendar's page changes update the label.
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    auto *previous = new QToolButton(parent);
    previous->setObjectName(QStringLiteral("previousMonth"));
    previous->setText(QStringLiteral("‹"));
    auto *next = new QToolButton(parent);
    next->setObjectName(QStringLiteral("nextMonth"));
    next->setText(QStringLiteral("›"));
    for (QToolButton *b : {previous, next}) {
        b->setAutoRaise(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setFixedSize(32, 28);
        QFont f = b->font();
        f.setPixelSize(20);
        b->setFont(f);
    }
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("monthLabel"));
    label->setAlignment(Qt::AlignCenter);
    QFont f = label->font();
    f.setPixelSize(16);
    f.setWeight(QFont::DemiBold);
    label->setFont(f);
    row->addWidget(previous);
    row->addWidget(label, 1);
    row->addWidget(next);

    // The buttons follow the calendar's date range. If the minimum is the 15th of a month, that
    // month's 1st is not after it, so "previous" is off while that month is shown. "Next" is off
    // when the 1st of the following month lies past the maximum.
    const auto update = [calendar, label, previous, next](int year, int month) {
        label->setText(QStringLiteral("%1年%2月").arg(year).arg(month));
        const QDate first(year, month, 1);
        previous->setEnabled(first > calendar->minimumDate());
        next->setEnabled(first.addMonths(1) <= calendar->maximumDate());
    };
    // `label` is the context of this connection, so updates stop once the header widgets are
    // destroyed.
    QObject::connect(calendar, &QCalendarWidget::currentPageChanged, label, update);
    QObject::connect(previous, &QToolButton::clicked, calendar, &QCalendarWidget::showPreviousMonth);
    QObject::connect(next, &QToolButton::clicked, calendar, &QCalendarWidget::showNextMonth);
    // `currentPageChanged` does not fire for the page already shown, so the label and buttons are
    // filled once here.
    update(calendar->yearShown(), calendar->monthShown());
    return row;
}

// `offered`, `icons` and `names` are built in the same loop, so grid cell i always maps to
// `offered[i]`. For a table [unnamed, A, B], cell 1 yields B.
template <typename Info>
QDialog *showIconDialog(QWidget *parent, const QString &name, const QString &heading, const QList<Info> &table,
                        std::function<void(std::optional<Info>)> done)
{
    QDialog *dialog = newDialog(parent, name, heading);
    auto answer = std::make_shared<std::optional<Info>>();
    // The rows that stand for "not set" have no name and no face of their own: not offered.
    QList<Info> offered;
    QStringList icons;
    QStringList names;
    for (const Info &info : table) {
        if (info.name.isEmpty())
            continue;
        offered << info;
        icons << info.icon;
        names << info.name;
    }
    auto *layout = new QVBoxLayout(dialog);
    // A tap stores the chosen entry and then accepts the dialog. The finished signal that follows
    // hands that entry to `done`.
    layout->addWidget(MarkdownDialogUtil::buildGridViewContainer(
        heading, icons,
        [dialog, answer, offered](int index) {
            *answer = offered.at(index);
            dialog->accept();
        },
        dialog, names));
    // The dialog is fixed at its computed size, so it cannot be resized around the grid.
    dialog->setFixedSize(dialog->sizeHint());
    reportOnFinish(dialog, answer, std::move(done));
    dialog->open();
    return dialog;
}
} // namespace

QString MarkdownDialogUtil::resourcePath(const QString &assetPath)
{
    // A path that already starts with ":/" is returned unchanged, so calling this twice does not
    // add the prefix twice.
    return assetPath.startsWith(QLatin1String(":/")) ? assetPath : QStringLiteral(":/") + assetPath;
}

// Cells are laid out three to a row in index order. Cells with a name are larger and show their
// text under the icon; the others are small icon-only buttons.
QWidget *MarkdownDialogUtil::buildGridViewContainer(const QString &heading, const QStringList &icons,
                                                    std::function<void(int)> onTap, QWidget *parent,
                                                    const QStringList &names)
{
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("gridViewContainer"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *label = new QLabel(heading, box);
    label->setObjectName(QStringLiteral("gridHeading"));
    QFont f = label->font();
    f.setPixelSize(24);
    label->setFont(f);
    column->addWidget(label);
    column->addSpacing(10);
    column->addWidget(rule(box));
    column->addSpacing(16);

    auto *grid = new QGridLayout;
    // The gaps are wider when cells show only icons and tighter when cells carry names.
    const int spacing = names.isEmpty() ? 20 : 8;
    grid->setHorizontalSpacing(spacing);
    grid->setVerticalSpacing(spacing);
    grid->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < icons.size(); ++i) {
        auto *cell = new QToolButton(box);
        cell->setObjectName(QStringLiteral("gridCell%1").arg(i));
        cell->setProperty("cellIndex", i);
        cell->setProperty("iconPath", icons[i]);
        cell->setIcon(QIcon(resourcePath(icons[i])));
        // If `names` is shorter than `icons`, the cells past its end fall back to the small
        // icon-only form.
        if (i < names.size()) {
            cell->setText(names[i]);
            cell->setToolTip(names[i]);
            cell->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            cell->setIconSize(QSize(28, 28));
            cell->setFixedSize(60, 56);
        } else {
            cell->setIconSize(QSize(20, 20));
            cell->setFixedSize(34, 34);
        }
        cell->setAutoRaise(true);
        cell->setCursor(Qt::PointingHandCursor);
        cell->setStyleSheet(Theme::qss(QStringLiteral("QToolButton { border: none; border-radius: 8px; }"
                                                      "QToolButton:hover { background: @accentTint; }")));
        // The index is captured by value for each cell. The box is the context of the connection,
        // so taps stop once the container is destroyed.
        QObject::connect(cell, &QToolButton::clicked, box, [onTap, i] { onTap(i); });
        // Three columns: index 4 goes to row 1, column 1, and index 7 to row 2, column 1.
        grid->addWidget(cell, i / 3, i % 3);
    }
    column->addLayout(grid);
    // The stretch keeps the grid pinned under the heading when the container is taller than its
    // contents.
    column->addStretch(1);
    return box;
}

QDialog *MarkdownDialogUtil::showWeatherDialog(QWidget *parent, std::function<void(std::optional<WeatherInfo>)> done)
{
    return showIconDialog<WeatherInfo>(parent, QStringLiteral("weatherDialog"), QStringLiteral("天气"),
                                       AssetImages::weather().getWeatherList(), std::move(done));
}

QDialog *MarkdownDialogUtil::showEmojiDialog(QWidget *parent, std::function<void(std::optional<EmojiInfo>)> done)
{
    return showIconDialog<EmojiInfo>(parent, QStringLiteral("emojiDialog"), QStringLiteral("心情"),
                                     AssetImages::emoji().getEmojiList(), std::move(done));
}

// `recent` may resolve after the dialog opens. The place list appears and the completer is set
// only when it yields a non-empty list.
QDialog *MarkdownDialogUtil::showAddressDialog(QWidget *parent, const QString &location,
                                               std::function<void(std::optional<QString>)> done,
                                               QFuture<QStringList> recent)
{
    QDialog *dialog = newDialog(parent, QStringLiteral("addressDialog"), QStringLiteral("修改地址"));
    auto answer = std::make_shared<std::optional<QString>>();
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(titleLabel(QStringLiteral("修改地址"), dialog));
    auto *field = new QLineEdit(location, dialog);
    field->setObjectName(QStringLiteral("addressField"));
    field->setPlaceholderText(QStringLiteral("地址"));
    field->setMinimumWidth(260);
    field->setMaximumHeight(130);
    layout->addWidget(field);
    auto *recentBox = new QWidget(dialog);
    recentBox->setObjectName(QStringLiteral("recentPlaces"));
    recentBox->hide();
    layout->addWidget(recentBox);
    // Nothing is attached unless the future is valid; the recent-places box then stays hidden.
    if (recent.isValid()) {
        // `recentBox` is the context of the continuation, so the continuation runs on its thread
        // and does not run if the dialog is gone first.
        recent
            .then(recentBox,
                  [recentBox, field](const QStringList &places) {
                      // An empty list leaves both the completer and the box unset, so no empty
                      // heading appears.
                      if (places.isEmpty())
                          return;
                      // The completer is owned by the field and matches anywhere in a place,
                      // ignoring case, so typing "park" offers "Central Park".
                      auto *completer = new QCompleter(places, field);
                      completer->setCaseSensitivity(Qt::CaseInsensitive);
                      completer->setFilterMode(Qt::MatchContains);
                      field->setCompleter(completer);
                      auto *column = new QVBoxLayout(recentBox);
                      column->setContentsMargins(0, 4, 0, 0);
                      auto *heading = new QLabel(QStringLiteral("最近的地点"), recentBox);
                      heading->setStyleSheet(Theme::qss(QStringLiteral("color: @secondaryText;")));
                      column->addWidget(heading);
                      auto *row = new QHBoxLayout;
                      row->setSpacing(6);
                      // Only the first four places become buttons, while the completer gets them
                      // all. With six places there are four buttons and six completions.
                      for (const QString &place : places.first(std::min<qsizetype>(places.size(), 4))) {
                          auto *chip = new QPushButton(place, recentBox);
                          chip->setObjectName(QStringLiteral("recentPlace"));
                          chip->setFlat(true);
                          chip->setCursor(Qt::PointingHandCursor);
                          chip->setToolTip(place);
                          chip->setMaximumWidth(140);
                          // A chip only fills in the field; the user still has to press the update
                          // button to answer.
                          QObject::connect(chip, &QPushButton::clicked, field, [field, place] {
                              field->setText(place);
                              field->setFocus();
                          });
                          row->addWidget(chip);
                      }
                      row->addStretch(1);
                      column->addLayout(row);
                      recentBox->show();
                  })
            .onFailed([] {});
    }
    auto *buttons = new DialogButtonRow;
    layout->addLayout(buttons);
    QPushButton *cancel = buttons->addButton(QStringLiteral("取消"), QStringLiteral("cancelButton"));
    QPushButton *update = buttons->addButton(QStringLiteral("更新"), QStringLiteral("updateButton"), true);
    // As the default button, "update" is pressed when Enter is hit in the address field.
    update->setDefault(true);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The field's text is the answer even if it is empty or unchanged; the caller decides what to
    // do with it.
    QObject::connect(update, &QPushButton::clicked, dialog, [dialog, field, answer] {
        *answer = field->text();
        dialog->accept();
    });
    reportOnFinish(dialog, answer, std::move(done));
    dialog->open();
    return dialog;
}

// The picked day and the time editor are combined only when the dialog finishes. `done` gets
// nothing unless the dialog was accepted and the result differs from `current`.
QDialog *MarkdownDialogUtil::showCalenderDialog(QWidget *parent, const QDateTime &current,
                                                std::function<void(std::optional<QDateTime>)> done)
{
    QDialog *dialog = newDialog(parent, QStringLiteral("calendarDialog"), QStringLiteral("修改日期"));
    // Only the date is kept here, and it stays empty until a day is chosen. The time is read from
    // the time editor at finish.
    auto answer = std::make_shared<std::optional<QDate>>();
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(titleLabel(QStringLiteral("修改日期"), dialog));

    auto *scroll = new QScrollArea(dialog);
    // A fixed 350×350 area keeps the dialog from resizing as months with five or six week rows are
    // paged.
    scroll->setFixedSize(350, 350);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *calendar = new QCalendarWidget(box);
    calendar->setObjectName(QStringLiteral("calendar"));
    calendar->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    calendar->setFirstDayOfWeek(Qt::Monday);
    calendar->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    calendar->setMinimumDate(EditorDateUtil::firstDay());
    calendar->setMaximumDate(EditorDateUtil::lastDay());
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setGridVisible(false);
    // The built-in navigation bar is hidden; `monthHeader` adds the replacement row above the
    // calendar.
    calendar->setNavigationBarVisible(false);
    QTextCharFormat today;
    today.setForeground(Theme::palette().accent);
    today.setFontWeight(QFont::Bold);
    // Today is marked in bold accent only for the date current when the dialog opened.
    calendar->setDateTextFormat(QDate::currentDate(), today);
    // The control always holds a selected date (today at first); until the user picks a day it
    // is drawn like any other day, so that only a chosen day looks chosen.
    setChosenLook(calendar, false);
    column->addLayout(monthHeader(calendar, box));
    column->addWidget(calendar, 1);
    scroll->setWidget(box);
    layout->addWidget(scroll);

    auto *timeRow = new QHBoxLayout;
    auto *timeLabel = new QLabel(QStringLiteral("时间"), dialog);
    auto *timeEdit = new QTimeEdit(dialog);
    timeEdit->setObjectName(QStringLiteral("timeEdit"));
    timeEdit->setDisplayFormat(QStringLiteral("HH:mm"));
    // Seconds are dropped so that the comparison at finish matches what the editor shows. For a
    // current time of 09:30:45, the editor shows 09:30; if it is left alone, the finish handler
    // keeps 09:30:45.
    const QTime shownTime(current.time().hour(), current.time().minute());
    timeEdit->setTime(shownTime);
    timeLabel->setBuddy(timeEdit);
    timeRow->addWidget(timeLabel);
    timeRow->addWidget(timeEdit, 1);
    layout->addLayout(timeRow);

    // Setting the selected date emits `selectionChanged`, which calls `choose` again. The same-day
    // check ends that second call. `setCurrentPage` moves to the day's month when a day from a
    // neighbouring month is clicked.
    const auto choose = [calendar, answer](QDate day) {
        if (*answer && **answer == day)
            return;
        *answer = day;
        setChosenLook(calendar, true);
        if (calendar->selectedDate() != day)
            calendar->setSelectedDate(day);
        calendar->setCurrentPage(day.year(), day.month());
    };
    const auto tap = [calendar, choose](QDate day) {
        qCInfo(lcDiary).noquote()
            << "selectDay = " + day.toString(Qt::ISODate) + " focuseDay = " +
                   QDate(calendar->yearShown(), calendar->monthShown(), 1).toString(QStringLiteral("yyyy-MM"));
        choose(day);
    };
    // `clicked` and `activated` can both fire for one day; the second call returns early in
    // `choose`.
    QObject::connect(calendar, &QCalendarWidget::clicked, dialog, tap);
    QObject::connect(calendar, &QCalendarWidget::activated, dialog, tap);
    // A day reached with the keys is the one shown as chosen, so it is the one "确定" returns.
    QObject::connect(calendar, &QCalendarWidget::selectionChanged, dialog,
                     [calendar, choose] { choose(calendar->selectedDate()); });

    auto *buttons = new DialogButtonRow;
    layout->addLayout(buttons);
    QPushButton *cancel = buttons->addButton(QStringLiteral("取消"), QStringLiteral("cancelButton"));
    QPushButton *ok = buttons->addButton(QStringLiteral("确定"), QStringLiteral("okButton"), true);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    // The seconds of the note's time stay unless the time of day was changed.
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [answer, current, shownTime, timeEdit, done = std::move(done)](int result) {
                         if (!done)
                             return;
                         // An unchanged editor keeps `current`'s full time including seconds; any
                         // edit takes the editor's time with zero seconds.
                         const QTime time = timeEdit->time() == shownTime ? current.time() : timeEdit->time();
                         // If no day was chosen, the note's own date is used, so changing only the
                         // time still works.
                         const QDateTime chosen(answer->value_or(current.date()), time);
                         // Accepting with the same day and time reports nothing, just as
                         // cancelling does.
                         const bool changed = result == QDialog::Accepted && chosen != current;
                         done(changed ? std::optional<QDateTime>(chosen) : std::nullopt);
                     });
    dialog->open();
    return dialog;
}
