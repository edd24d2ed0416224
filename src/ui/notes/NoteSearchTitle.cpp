/*
 * Builds the search bar and turns every control's state into one SearchInfo for the shared action.
 * The keyword field, year and month sit in the top rows; the hidden filter panel under "筛选" holds
 * mood, weather, place, a day span and conflict copies. Every change rebuilds the request through
 * searchInfo and sends it as Search. Filter controls go through filtersChanged, which also counts
 * the active filters on the "筛选" button. clearFilters uses m_clearing so that a full reset
 * searches only once.
 */
#include "notes/NoteSearchTitle.h"

#include <QCheckBox>

#include "base/Clock.h"
#include "model/Emoji.h"
#include "model/Weather.h"
#include "theme/IconUtil.h"
#include "theme/Theme.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

QList<DropdownItem> NoteSearchTitle::yearItems(const QDate &today)
{
    // Value 0 is the placeholder. The values 1 to 9 are positions, not years: if today's year is
    // Y, value 1 is Y and value 9 is Y-8.
    QList<DropdownItem> items{{QStringLiteral("选择年份"), 0}};
    for (int i = 1; i <= 9; ++i)
        items.append({QString::number(today.year() - i + 1), i});
    return items;
}

QList<DropdownItem> NoteSearchTitle::monthItems()
{
    QList<DropdownItem> items{{QStringLiteral("选择月份"), 0}};
    // Unlike the years, a month's value is the month number itself, so searchInfo can pass it on
    // directly.
    for (int m = 1; m <= 12; ++m)
        items.append({QString::number(m) + QStringLiteral("月"), m});
    return items;
}

NoteSearchTitle::NoteSearchTitle(NoteAction action, QWidget *parent)
    : QWidget(parent), m_action(std::move(action)), m_years(yearItems(Clock::now().date()))
{
    const QString grey = Theme::css(Theme::palette().secondaryText);
    const QString accent = Theme::css(Theme::palette().accent);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *row = new QHBoxLayout;
    row->setSpacing(5);
    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(QStringLiteral("搜索"));
    m_field->setFixedHeight(35);
    m_field->addAction(IconUtil::icon(QStringLiteral("assets/images/ic_home_left_search.svg")),
                       QLineEdit::LeadingPosition);
    // %1 is the accent colour, for the focused underline; %2 is the divider colour, for the
    // resting one.
    m_field->setStyleSheet(QStringLiteral("QLineEdit { border: none; border-bottom: 1px solid %2;"
                                          " background: transparent; font-size: 15px; padding: 0 2px; }"
                                          "QLineEdit:focus { border-bottom: 1px solid %1; }")
                               .arg(accent, Theme::css(Theme::palette().divider)));
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setFlat(true);
    m_cancel->setCursor(Qt::PointingHandCursor);
    m_cancel->setStyleSheet(QStringLiteral("QPushButton { border: none; color: %1; font-size: 15px; padding: 0 6px; }"
                                           "QPushButton:hover { color: %2; }")
                                .arg(grey, accent));
    row->addWidget(m_field, 1);
    row->addWidget(m_cancel);
    column->addLayout(row);

    column->addSpacing(20);
    auto *label = new QLabel(QStringLiteral("按日期筛选"), this);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(grey));
    column->addWidget(label);
    column->addSpacing(10);

    auto *dates = new QHBoxLayout;
    dates->setSpacing(20);
    // A year or month chosen applies at once, with the words in the field.
    m_year = new DesignDropdownButton(
        m_years, 108, 0,
        [this](const DropdownItem &item) {
            // The placeholder carries 0, and value_or also gives 0 for an item with no value;
            // either way the year filter is dropped.
            m_yearIndex = item.value.value_or(0);
            m_action(searchInfo(), NoteActionId::Search);
        },
        this);
    m_month = new DesignDropdownButton(
        monthItems(), 108, 0,
        [this](const DropdownItem &item) {
            m_monthValue = item.value.value_or(0);
            m_action(searchInfo(), NoteActionId::Search);
        },
        this);
    dates->addWidget(m_year);
    dates->addWidget(m_month);
    dates->addStretch(1);
    m_hitCount = new QLabel(this);
    m_hitCount->setObjectName(QStringLiteral("hitCount"));
    m_hitCount->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(grey));
    // Stays hidden until showHitCount is first called.
    m_hitCount->hide();
    dates->addWidget(m_hitCount);
    m_filterButton = new QPushButton(QStringLiteral("筛选"), this);
    m_filterButton->setCheckable(true);
    m_filterButton->setFlat(true);
    m_filterButton->setCursor(Qt::PointingHandCursor);
    m_filterButton->setStyleSheet(
        QStringLiteral("QPushButton { border: none; color: %1; font-size: 13px; padding: 0 4px; }"
                       "QPushButton:checked, QPushButton:hover { color: %2; }")
            .arg(grey, accent));
    dates->addWidget(m_filterButton);
    column->addLayout(dates);
    buildFilterPanel();
    column->addWidget(m_filterPanel);
    // The panel is built hidden and the button unchecked, so its visibility simply follows the
    // button's checked state.
    connect(m_filterButton, &QPushButton::toggled, m_filterPanel, &QWidget::setVisible);

    connect(m_field, &QLineEdit::returnPressed, this, [this] { m_action(searchInfo(), NoteActionId::Search); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_action(SearchInfo{}, NoteActionId::CancelSearch); });
    // Focus is deferred to the event loop, after the bar has been placed in its parent. Using the
    // field as the timer's context drops the call if the field is destroyed first.
    QTimer::singleShot(0, m_field, [field = m_field] { field->setFocus(Qt::ShortcutFocusReason); });
}

void NoteSearchTitle::showHitCount(int count)
{
    // Once shown, the label stays visible; later calls only change the number.
    m_hitCount->setText(QStringLiteral("找到 %1 篇").arg(count));
    m_hitCount->show();
}

SearchInfo NoteSearchTitle::searchInfo() const
{
    SearchInfo info;
    info.keywords = m_field->text();
    // Searches m_years for the stored position. For example, position 2 finds the entry with the
    // previous year's text, and toInt turns that text into the year.
    if (m_yearIndex != 0) {
        for (const DropdownItem &item : m_years) {
            if (item.value == m_yearIndex)
                info.year = item.key.toInt();
        }
    }
    if (m_monthValue != 0)
        info.month = m_monthValue;
    // The mood index counts table rows from 1 (see namedRows), so index k reads row k-1, and 0
    // means no mood filter.
    const Emoji moods;
    if (m_moodIndex > 0) {
        const EmojiInfo &mood = moods.getEmojiList().at(m_moodIndex - 1);
        info.filters.mood = mood.code;
        info.filters.moodLevel = mood.level;
    }
    const Weather weathers;
    if (m_weatherIndex > 0) {
        const WeatherInfo &weather = weathers.getWeatherList().at(m_weatherIndex - 1);
        info.filters.weather = weather.code;
        info.filters.weatherLevel = weather.level;
    }
    // Whitespace around the place is trimmed; a place that is only spaces counts as no filter.
    info.filters.place = m_place->text().trimmed();
    // The minimum date, shown as "不限", leaves that end open. As a result, the minimum date itself
    // cannot be chosen as a real bound.
    if (m_from->date() != m_from->minimumDate())
        info.filters.from = m_from->date();
    if (m_to->date() != m_to->minimumDate())
        info.filters.to = m_to->date();
    info.filters.conflictCopies = m_conflictCopies->isChecked();
    return info;
}

namespace {

// `all`, then the rows of a picker's table that have a name; values count the rows from 1.
template <typename Row> QList<DropdownItem> namedRows(const QString &all, const QList<Row> &rows)
{
    QList<DropdownItem> items{{all, 0}};
    // Unnamed rows are skipped, but the values keep their row positions. For rows a, "", c the
    // values are 1 for a and 3 for c, so searchInfo can index the table directly.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (!rows.at(i).name.isEmpty())
            items.append({rows.at(i).name, int(i + 1)});
    }
    return items;
}

} // namespace

QList<DropdownItem> NoteSearchTitle::moodItems()
{
    return namedRows(QStringLiteral("全部心情"), Emoji().getEmojiList());
}

QList<DropdownItem> NoteSearchTitle::weatherItems()
{
    return namedRows(QStringLiteral("全部天气"), Weather().getWeatherList());
}

void NoteSearchTitle::buildFilterPanel()
{
    m_filterPanel = new QWidget(this);
    m_filterPanel->hide();
    auto *grid = new QGridLayout(m_filterPanel);
    grid->setContentsMargins(0, 10, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    // A picker's choice is kept in `index` (0: none) and searches at once.
    const auto picker = [this](const QList<DropdownItem> &items, int *index) {
        return new DesignDropdownButton(
            items, 108, 0,
            [this, index](const DropdownItem &item) {
                *index = item.value.value_or(0);
                filtersChanged();
            },
            m_filterPanel);
    };
    m_mood = picker(moodItems(), &m_moodIndex);
    m_weather = picker(weatherItems(), &m_weatherIndex);
    m_place = new QLineEdit(m_filterPanel);
    m_place->setPlaceholderText(QStringLiteral("地点包含"));
    m_place->setClearButtonEnabled(true);
    const auto dayEdit = [this] {
        auto *edit = new QDateEdit(m_filterPanel);
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setMinimumDate(QDate(1900, 1, 1));
        edit->setSpecialValueText(QStringLiteral("不限"));
        // Each end starts at its minimum, showing "不限". This happens before the connect below, so
        // building the panel starts no search.
        edit->setDate(edit->minimumDate());
        connect(edit, &QDateEdit::dateChanged, this, &NoteSearchTitle::filtersChanged);
        return edit;
    };
    m_from = dayEdit();
    m_to = dayEdit();
    m_clearFilters = new QPushButton(QStringLiteral("清除筛选"), m_filterPanel);
    m_clearFilters->setFlat(true);
    m_clearFilters->setCursor(Qt::PointingHandCursor);
    grid->addWidget(m_mood, 0, 0);
    grid->addWidget(m_weather, 0, 1);
    // The place field spans two columns; column 2 is the one that stretches.
    grid->addWidget(m_place, 0, 2, 1, 2);
    grid->addWidget(m_from, 1, 0);
    grid->addWidget(m_to, 1, 1);
    m_conflictCopies = new QCheckBox(QStringLiteral("只看冲突副本"), m_filterPanel);
    m_conflictCopies->setToolTip(QStringLiteral("同步时两台电脑改了同一篇日记，另一边的版本另存为冲突副本"));
    grid->addWidget(m_conflictCopies, 1, 2);
    grid->addWidget(m_clearFilters, 1, 3, Qt::AlignRight);
    grid->setColumnStretch(2, 1);
    connect(m_place, &QLineEdit::textChanged, this, &NoteSearchTitle::filtersChanged);
    connect(m_clearFilters, &QPushButton::clicked, this, &NoteSearchTitle::clearFilters);
    connect(m_conflictCopies, &QCheckBox::toggled, this, &NoteSearchTitle::filtersChanged);
}

void NoteSearchTitle::showConflictCopies()
{
    // Checking the button also shows the panel through the toggled connection.
    m_filterButton->setChecked(true);
    // If the box is already checked, setChecked would emit nothing, so the search is run directly.
    // Otherwise, checking the box runs filtersChanged through its toggled signal.
    if (m_conflictCopies->isChecked())
        filtersChanged();
    else
        m_conflictCopies->setChecked(true);
}

void NoteSearchTitle::filtersChanged()
{
    // Set only inside clearFilters, so that resetting each control does not start its own search.
    if (m_clearing)
        return;
    const SearchInfo info = searchInfo();
    // Only the panel's filters are counted, not the keywords, year or month. For example, a mood
    // plus a place gives "筛选 2", and zero gives plain "筛选".
    const int active = int(info.filters.mood.has_value()) + int(info.filters.weather.has_value()) +
                       int(!info.filters.place.isEmpty()) + int(info.filters.from.has_value()) +
                       int(info.filters.to.has_value()) + int(info.filters.conflictCopies);
    m_filterButton->setText(active ? QStringLiteral("筛选 %1").arg(active) : QStringLiteral("筛选"));
    m_action(info, NoteActionId::Search);
}

void NoteSearchTitle::clearFilters()
{
    // One search for the whole clearing, not one per control.
    m_clearing = true;
    // Any filtersChanged these resets trigger returns early while m_clearing is set.
    m_mood->choose(0);
    m_weather->choose(0);
    m_place->clear();
    m_from->setDate(m_from->minimumDate());
    m_to->setDate(m_to->minimumDate());
    m_conflictCopies->setChecked(false);
    m_clearing = false;
    // The single search for the whole reset, made with every control already back to its default.
    filtersChanged();
}
