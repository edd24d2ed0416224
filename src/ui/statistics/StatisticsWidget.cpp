/*
 * Builds the statistics page and keeps it filled. The constructor lays out the cards once. load
 * then fetches a statistics snapshot and the word cloud side by side and copies the figures into
 * members, and redraw writes those members into the labels. The first load waits for the page's
 * first show; later loads follow trash moves and changes made elsewhere. Chart-view and
 * mood-period choices refetch on their own, and the counters m_viewToken and m_moodToken drop
 * answers that a newer request has overtaken. m_pending counts the load answers still outstanding,
 * so loaded() fires only when all of them are in.
 */
#include "statistics/StatisticsWidget.h"

#include "app/AppContext.h"
#include "base/Clock.h"
#include "base/Errors.h"
#include "controls/IconButton.h"
#include "controls/SaveFailureUtil.h"
#include "model/AssetImages.h"
#include "model/Emoji.h"
#include "notes/NoteTrash.h"
#include "prefs/NoteHive.h"
#include "statistics/CardFlowLayout.h"
#include "statistics/CircleProgressWidget.h"
#include "statistics/StatisticsChartWidget.h"
#include "statistics/StatisticsDialogUtil.h"
#include "statistics/WordCloudWidget.h"
#include "statistics/WritingHeatMapWidget.h"
#include "stats/DayGoalUtil.h"
#include "stats/StatisticsDataUtil.h"
#include "stats/WordCloudUtil.h"
#include "store/AppDB.h"
#include "store/CategoryDao.h"
#include "store/NoteDao.h"
#include "theme/IconUtil.h"
#include "theme/Theme.h"

#include <QDebug>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The gap between cards in the flow and between its rows, and between the chart panel and its view
// list.
constexpr int kCardGap = 20;
constexpr int kCardRadius = 10;
constexpr int kMoodIcon = 20;

void logFailure(const char *what, const QException &e)
{
    // Failures are only logged at info level; callers decide what the page shows instead.
    qInfo().noquote() << QString::fromLatin1(what) + QStringLiteral(" failed = ") + errorMessage(e);
}

// The rule is selected by object name, so the background and radius reach this frame alone and not
// the labels inside it.
QFrame *card(const QString &name, QWidget *parent, const char *background = "@card")
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setStyleSheet(Theme::qss(QStringLiteral("#%1 { background: %2; border-radius: %3px; }")
                                        .arg(name, QString::fromLatin1(background))
                                        .arg(kCardRadius)));
    return frame;
}

QLabel *label(const QString &text, const QString &name, QWidget *parent, int pixelSize, const char *colour,
              QFont::Weight weight = QFont::Normal)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    QFont f = l->font();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    l->setFont(f);
    // A transparent background lets the card's colour show through behind the text.
    l->setStyleSheet(
        Theme::qss(QStringLiteral("color: %1; background: transparent;").arg(QString::fromLatin1(colour))));
    return l;
}

} // namespace

// All three heat-map years start at the current year, so both year buttons stay disabled until a
// snapshot widens the range; the goal starts at DayGoalUtil's default.
StatisticsWidget::StatisticsWidget(const UiContext &ui, QWidget *parent)
    : QWidget(parent), m_ui(ui), m_dayGoal(DayGoalUtil::defaultGoal),
      m_firstYear(NoteStatistics::today(Clock::nowMs()).year()), m_lastYear(m_firstYear), m_heatYear(m_firstYear)
{
    setObjectName(QStringLiteral("StatisticsWidget"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(Theme::qss(QStringLiteral("#StatisticsWidget { background: @pageBackground; }")));
    // A note moved out of the trash or into it (a move undone from the message bar) changes the figures.
    connect(&m_ui.trash, &NoteTrash::noteMoved, this, [this] {
        // Before the first show nothing reloads; that show runs the first load itself.
        if (m_started)
            load();
    });
    // So do notes written elsewhere (a command beside the window).
    connect(&m_ui.app.db().changes(), &DiaryChanges::changedElsewhere, this, [this] {
        if (m_started)
            load();
    });

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("statisticsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, #statisticsContent { background: transparent; }"));
    outer->addWidget(scroll);

    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("statisticsContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(0);
    column->addWidget(
        label(QStringLiteral("统计"), QStringLiteral("statisticsTitle"), content, 24, "@text", QFont::DemiBold));
    column->addSpacing(24);

    auto *cards = new QWidget(content);
    // The four small cards wrap onto more rows as the page narrows; the heat card and the chart
    // each take a full row below them.
    auto *flow = new CardFlowLayout(kCardGap, cards);
    flow->addWidget(buildDayCard());
    flow->addWidget(buildWeekCard());
    flow->addWidget(buildMoodCard());
    flow->addWidget(buildCloudCard());
    column->addWidget(cards);
    column->addSpacing(kCardGap);
    column->addWidget(buildHeatCard());
    column->addSpacing(32);
    column->addWidget(label(QStringLiteral("字数统计"), QStringLiteral("chartHeading"), content, Theme::fontTitle,
                            "@text", QFont::DemiBold));
    column->addSpacing(16);
    column->addWidget(buildChartTable());
    column->addStretch(1);
    scroll->setWidget(content);

    // Fills every label from the members' starting values, so the cards are not blank before the
    // first snapshot arrives.
    redraw();
}

QWidget *StatisticsWidget::buildDayCard()
{
    QFrame *day = card(QStringLiteral("dayCard"), this);
    day->setFixedHeight(150);
    auto *row = new QHBoxLayout(day);
    row->setContentsMargins(18, 18, 14, 18);
    row->setSpacing(18);
    // redraw, at the end of the constructor, sets the real percentage.
    m_ring = new CircleProgressWidget(100, day);
    row->addWidget(m_ring, 0, Qt::AlignVCenter);

    auto *lines = new QGridLayout;
    lines->setHorizontalSpacing(12);
    lines->setVerticalSpacing(10);
    const QString names[] = {QStringLiteral("dayGoalValue"), QStringLiteral("todayCountValue"),
                             QStringLiteral("remainValue")};
    const QString texts[] = {QStringLiteral("今日目标"), QStringLiteral("当前完成"), QStringLiteral("距离目标")};
    QLabel *values[3];
    // Each row pairs a light caption with a bold value; the values are kept for redraw in the
    // order goal, today, remaining.
    for (int i = 0; i < 3; ++i) {
        lines->addWidget(label(texts[i], QString(), day, Theme::fontBody, "@secondaryText", QFont::Light), i, 0);
        values[i] = label(QString(), names[i], day, Theme::fontBody, "@text", QFont::Bold);
        lines->addWidget(values[i], i, 1);
    }
    m_goalValue = values[0];
    m_todayValue = values[1];
    m_remainValue = values[2];
    row->addLayout(lines);

    auto *edit = new IconButton(QStringLiteral("assets/images/ic_edit.svg"), QSize(20, 20), day);
    edit->setObjectName(QStringLiteral("editGoalButton"));
    edit->setToolTip(QStringLiteral("今日目标"));
    connect(edit, &QAbstractButton::clicked, this, &StatisticsWidget::editGoal);
    row->addWidget(edit, 0, Qt::AlignTop);
    return day;
}

QWidget *StatisticsWidget::buildWeekCard()
{
    QFrame *week = card(QStringLiteral("weekCard"), this);
    week->setFixedSize(150, 150);
    auto *column = new QVBoxLayout(week);
    column->setContentsMargins(10, 22, 10, 18);
    column->setSpacing(4);
    m_weekCount = label(QString(), QStringLiteral("weekCount"), week, 28, "@accent", QFont::Bold);
    m_weekCount->setAlignment(Qt::AlignCenter);
    column->addWidget(m_weekCount);
    QLabel *caption = label(QStringLiteral("本周字数"), QString(), week, Theme::fontBody, "@text");
    caption->setAlignment(Qt::AlignCenter);
    column->addWidget(caption);
    column->addStretch(1);
    m_preWeek = label(QString(), QStringLiteral("preWeekCount"), week, Theme::fontSmall, "@secondaryText");
    m_preWeek->setAlignment(Qt::AlignCenter);
    column->addWidget(m_preWeek);
    return week;
}

QWidget *StatisticsWidget::buildMoodCard()
{
    // The mood card is filled with the accent colour, so its texts and its switch icon use
    // @onAccent.
    QFrame *mood = card(QStringLiteral("moodCard"), this, "@accent");
    mood->setFixedSize(150, 150);
    auto *column = new QVBoxLayout(mood);
    column->setContentsMargins(12, 20, 12, 14);
    column->setSpacing(4);

    m_moodRow = new QWidget(mood);
    m_moodRow->setObjectName(QStringLiteral("moodRow"));
    m_moodRow->setFixedHeight(kMoodIcon);
    auto *icons = new QHBoxLayout(m_moodRow);
    icons->setContentsMargins(0, 0, 0, 0);
    icons->setSpacing(10);
    icons->setAlignment(Qt::AlignCenter);
    column->addWidget(m_moodRow);
    m_moodEmpty =
        label(QStringLiteral("还没有记录心情"), QStringLiteral("moodEmpty"), mood, Theme::fontSmall, "@onAccent");
    m_moodEmpty->setAlignment(Qt::AlignCenter);
    // The icon row and the empty text share one fixed height, so showing one in place of the other
    // does not shift the period text below.
    m_moodEmpty->setFixedHeight(kMoodIcon);
    column->addWidget(m_moodEmpty);
    column->addSpacing(8);

    m_moodPeriod =
        label(QString(), QStringLiteral("moodPeriod"), mood, Theme::fontSubtitle, "@onAccent", QFont::DemiBold);
    m_moodPeriod->setAlignment(Qt::AlignCenter);
    column->addWidget(m_moodPeriod);
    QLabel *most = label(QStringLiteral("最多的心情"), QString(), mood, Theme::fontSmall, "@onAccent");
    most->setAlignment(Qt::AlignCenter);
    column->addWidget(most);
    column->addStretch(1);

    m_moodSwitch = new QPushButton(mood);
    m_moodSwitch->setObjectName(QStringLiteral("moodSwitch"));
    m_moodSwitch->setCursor(Qt::PointingHandCursor);
    m_moodSwitch->setFlat(true);
    m_moodSwitch->setIcon(QIcon(IconUtil::pixmap(QStringLiteral("assets/images/ic_exchange.svg"), QSize(14, 14),
                                                 devicePixelRatioF(), Theme::palette().onAccent)));
    m_moodSwitch->setIconSize(QSize(14, 14));
    m_moodSwitch->setStyleSheet(Theme::qss(QStringLiteral(
        "QPushButton { color: @onAccent; font-size: 12px; border: none; background: transparent; padding: 2px; }"
        "QPushButton:hover { text-decoration: underline; }")));
    connect(m_moodSwitch, &QPushButton::clicked, this, &StatisticsWidget::switchMoods);
    column->addWidget(m_moodSwitch, 0, Qt::AlignHCenter);
    return mood;
}

QWidget *StatisticsWidget::buildCloudCard()
{
    QFrame *cloud = card(QStringLiteral("cloudCard"), this);
    cloud->setFixedSize(290, 150);
    auto *column = new QVBoxLayout(cloud);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(2);
    column->addWidget(
        label(QStringLiteral("词云统计"), QStringLiteral("cloudTitle"), cloud, Theme::fontSmall, "@secondaryText"));
    m_cloud = new WordCloudWidget(cloud);
    column->addWidget(m_cloud, 1);
    return cloud;
}

QWidget *StatisticsWidget::buildHeatCard()
{
    QFrame *heat = card(QStringLiteral("heatCard"), this);
    auto *column = new QVBoxLayout(heat);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(10);

    auto *top = new QHBoxLayout;
    top->setSpacing(16);
    top->addWidget(label(QStringLiteral("写作日历"), QStringLiteral("heatTitle"), heat, Theme::fontBody, "@text",
                         QFont::DemiBold));
    m_currentStreakLabel =
        label(QString(), QStringLiteral("currentStreak"), heat, Theme::fontBody, "@accent", QFont::DemiBold);
    m_longestStreakLabel = label(QString(), QStringLiteral("longestStreak"), heat, Theme::fontBody, "@secondaryText");
    top->addWidget(m_currentStreakLabel);
    top->addWidget(m_longestStreakLabel);
    top->addStretch(1);
    // The :disabled rule greys a year button once the shown year reaches that end of the range.
    auto yearButton = [heat](const QString &text, const QString &name, const QString &tip) {
        auto *b = new QPushButton(text, heat);
        b->setObjectName(name);
        b->setToolTip(tip);
        b->setCursor(Qt::PointingHandCursor);
        b->setFixedSize(28, 24);
        b->setStyleSheet(Theme::qss(
            QStringLiteral("QPushButton { color: @text; background: transparent; border: none; font-size: 16px; }"
                           "QPushButton:hover { background: @hoverRow; }"
                           "QPushButton:disabled { color: @hintText; }")));
        return b;
    };
    m_heatPrevious = yearButton(QStringLiteral("‹"), QStringLiteral("heatPreviousYear"), QStringLiteral("上一年"));
    m_heatYearLabel = label(QString(), QStringLiteral("heatYear"), heat, Theme::fontBody, "@text");
    m_heatNext = yearButton(QStringLiteral("›"), QStringLiteral("heatNextYear"), QStringLiteral("下一年"));
    // stepHeatYear clamps the year, so a step past either end changes nothing.
    connect(m_heatPrevious, &QPushButton::clicked, this, [this] { stepHeatYear(-1); });
    connect(m_heatNext, &QPushButton::clicked, this, [this] { stepHeatYear(1); });
    top->addWidget(m_heatPrevious);
    top->addWidget(m_heatYearLabel);
    top->addWidget(m_heatNext);
    column->addLayout(top);

    m_heatMap = new WritingHeatMapWidget(heat);
    // A day picked in the heat map is passed straight on as this widget's own daySelected.
    connect(m_heatMap, &WritingHeatMapWidget::daySelected, this, &StatisticsWidget::daySelected);
    column->addWidget(m_heatMap, 0, Qt::AlignLeft);
    return heat;
}

QWidget *StatisticsWidget::buildChartTable()
{
    auto *table = new QWidget(this);
    table->setFixedHeight(400);
    auto *row = new QHBoxLayout(table);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kCardGap);

    QFrame *panel = card(QStringLiteral("chartPanel"), table);
    auto *panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(20, 20, 20, 20);
    panelColumn->setSpacing(8);
    panelColumn->addWidget(
        label(QStringLiteral("单位:个"), QStringLiteral("chartUnit"), panel, Theme::fontSmall, "@secondaryText"));
    m_chart = new StatisticsChartWidget(panel);
    panelColumn->addWidget(m_chart, 1);
    row->addWidget(panel, 6);

    auto *list = new QWidget(table);
    auto *listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(6);
    const QString texts[] = {QStringLiteral("年视图"), QStringLiteral("月视图"), QStringLiteral("周视图"),
                             QStringLiteral("日视图")};
    for (int i = 0; i < 4; ++i) {
        auto *item = new QPushButton(texts[i], list);
        item->setObjectName(QStringLiteral("viewItem%1").arg(i));
        item->setCursor(Qt::PointingHandCursor);
        item->setFixedHeight(40);
        // The button's index is the view number sent to selectView, and redraw highlights button i
        // when it equals m_selectedView.
        connect(item, &QPushButton::clicked, this, [this, i] { selectView(i); });
        listColumn->addWidget(item);
        m_viewItems.append(item);
    }
    listColumn->addStretch(1);
    row->addWidget(list, 1);
    return table;
}

void StatisticsWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show loads; later shows keep the figures, which the trash and change signals
    // refresh.
    if (!m_started)
        load();
}

void StatisticsWidget::finishOne()
{
    // loaded() fires when the outstanding count reaches zero; each load adds two, one per request.
    if (--m_pending == 0)
        Q_EMIT loaded();
}

void StatisticsWidget::load()
{
    // Set before the requests go out, so the trash and change signals reload from now on.
    m_started = true;
    // A reload may start while the opening still waits: loaded() follows the last answer.
    m_pending += 2;
    // A view or mood tap issued after this load wins over what the load shows.
    const int viewToken = ++m_viewToken;
    const int moodToken = ++m_moodToken;
    NoteDao &dao = m_ui.app.notes();
    // Both requests run side by side. Their handlers are tied to this widget through the context
    // argument of then and onFailed.
    dao.getStatisticsSnapshot()
        .then(this,
              [this, viewToken, moodToken](const StatisticsSnapshot &snapshot) {
                  m_todayCount = snapshot.today;
                  m_curWeekCount = snapshot.currentWeek;
                  m_preWeekCount = snapshot.previousWeek;
                  m_currentStreak = snapshot.currentStreak;
                  m_longestStreak = snapshot.longestStreak;
                  m_writtenDays = snapshot.writtenDays;
                  // The heat map's years: from the first with notes (as the years chart) to this one.
                  m_lastYear = snapshot.day.year();
                  // Example: a snapshot day in 2025 with three entries in years gives 2023 to
                  // 2025; with no entries, the range is that year alone.
                  m_firstYear = snapshot.years.isEmpty() ? m_lastYear : m_lastYear - int(snapshot.years.size()) + 1;
                  // A shown year outside the new range is pulled to its nearest end.
                  m_heatYear = std::clamp(m_heatYear, m_firstYear, m_lastYear);
                  m_heatMap->setDays(m_writtenDays);
                  // A goal that cannot be read keeps the one held before, and the rest of the
                  // snapshot is still shown.
                  try {
                      m_dayGoal = DayGoalUtil::effective(m_ui.app.hive().getDayGoal());
                  } catch (const std::exception &e) {
                      qInfo().noquote() << "read day goal failed = " + errorMessage(e);
                  }
                  // Builds the chart for the selected view from this snapshot, without a second
                  // request.
                  if (viewToken == m_viewToken)
                      m_chart->setSeries(StatisticsDataUtil::chart(snapshot, m_selectedView));
                  if (moodToken == m_moodToken)
                      showMoods(snapshot, m_weekMoods);
                  redraw();
                  finishOne();
              })
        .onFailed(this, [this](const QException &e) {
            // A failed snapshot still counts down, so loaded() is not held back.
            logFailure("statistics", e);
            finishOne();
        });
    WordCloudUtil::load(dao)
        .then(this,
              [this](const QList<WordCount> &words) {
                  m_cloud->setWords(words);
                  finishOne();
              })
        .onFailed(this, [this](const QException &e) {
            logFailure("word cloud", e);
            // A failed word cloud is emptied rather than left showing old words.
            m_cloud->setWords({});
            finishOne();
        });
}

void StatisticsWidget::loadView(int view)
{
    // m_selectedView changes only when the answer arrives, so the highlighted button stays on the
    // old view until then.
    const int token = ++m_viewToken;
    StatisticsDataUtil::load(m_ui.app.notes(), view)
        .then(this,
              [this, token, view](const QList<ChartSeries> &series) {
                  // A later tap wins, whatever order the series arrive in.
                  if (token == m_viewToken) {
                      m_selectedView = view;
                      m_chart->setSeries(series);
                      redraw();
                  }
              })
        .onFailed(this, [](const QException &e) { logFailure("chart series", e); });
}

void StatisticsWidget::loadMoods(bool week)
{
    const int token = ++m_moodToken;
    // The moods come from a whole new snapshot, of which only the mood lists are used.
    m_ui.app.notes()
        .getStatisticsSnapshot()
        .then(this,
              [this, token, week](const StatisticsSnapshot &snapshot) {
                  // A mood answer from an older request is dropped, so quick switching ends on the
                  // last choice.
                  if (token == m_moodToken)
                      showMoods(snapshot, week);
              })
        .onFailed(this, [](const QException &e) { logFailure("moods", e); });
}

void StatisticsWidget::showMoods(const StatisticsSnapshot &snapshot, bool week)
{
    // This week runs from Monday to today, this month from its first day to today.
    m_moods = week ? snapshot.weekMoods : snapshot.monthMoods;
    m_moodsLoaded = true;
    m_weekMoods = week;
    // Redraws the mood row alone; the other cards are left untouched.
    redrawMoods();
}

void StatisticsWidget::selectView(int view)
{
    // View numbers outside YearView to DayView are ignored.
    if (view >= YearView && view <= DayView)
        loadView(view);
}

void StatisticsWidget::switchMoods()
{
    // The flag flips only when the answer lands, so two quick taps both ask for the same other
    // period.
    loadMoods(!m_weekMoods);
}

void StatisticsWidget::editGoal()
{
    // The dialog deletes itself, so its returned pointer is not kept.
    StatisticsDialogUtil::buildGoalDialog(this, [this](int goal) {
        try {
            // The goal is kept in memory only after the hive has stored it; a failed write is
            // reported and the page keeps the old goal.
            m_ui.app.hive().putDayGoal(goal);
        } catch (const std::exception &e) {
            SaveFailureUtil::report(this, "put day goal", e);
            return;
        }
        m_dayGoal = goal;
        redraw();
    });
}

void StatisticsWidget::stepHeatYear(int step)
{
    // Example: with years 2023 to 2025 and 2023 shown, a step of -1 clamps back to 2023.
    m_heatYear = std::clamp(m_heatYear + step, m_firstYear, m_lastYear);
    redrawHeatMap();
}

void StatisticsWidget::redrawHeatMap()
{
    m_currentStreakLabel->setText(QStringLiteral("当前连续 %1 天").arg(m_currentStreak));
    m_longestStreakLabel->setText(QStringLiteral("最长连续 %1 天").arg(m_longestStreak));
    m_heatYearLabel->setText(QString::number(m_heatYear) + QStringLiteral("年"));
    // Each button is disabled at its end of the range; with a single year, both are.
    m_heatPrevious->setEnabled(m_heatYear > m_firstYear);
    m_heatNext->setEnabled(m_heatYear < m_lastYear);
    m_heatMap->setYear(m_heatYear);
}

void StatisticsWidget::redraw()
{
    // The goal shown and the one the ring measures against both pass through
    // DayGoalUtil::effective.
    const int goal = DayGoalUtil::effective(m_dayGoal);
    m_goalValue->setText(QString::number(goal) + QStringLiteral("字"));
    m_todayValue->setText(QString::number(m_todayCount));
    // Widened to 64 bits before subtracting; the result goes negative once today's count passes
    // the goal, so a goal of 500 with 620 written shows -120.
    m_remainValue->setText(QString::number(int64_t(goal) - m_todayCount));
    m_ring->setPercentage(DayGoalUtil::percentage(m_todayCount, goal));
    m_weekCount->setText(QString::number(m_curWeekCount));
    m_preWeek->setText(QStringLiteral("上周 ") + QString::number(m_preWeekCount));

    for (int i = 0; i < m_viewItems.size(); ++i) {
        const bool selected = i == m_selectedView;
        // Each button's style sheet is rebuilt on every redraw: accent-filled for the selected
        // view, plain with a hover row for the rest.
        m_viewItems[i]->setProperty("selected", selected);
        m_viewItems[i]->setStyleSheet(
            Theme::qss(selected ? QStringLiteral("QPushButton { color: @onAccent; background: @accent; border: none;"
                                                 " border-radius: %1px; font-size: 14px; }")
                                      .arg(Theme::radiusSmall)
                                : QStringLiteral("QPushButton { color: @text; background: transparent; border: none;"
                                                 " font-size: 14px; } QPushButton:hover { background: @hoverRow; }")));
    }
    redrawMoods();
    redrawHeatMap();
}

void StatisticsWidget::redrawMoods()
{
    QLayout *icons = m_moodRow->layout();
    // Removes the old faces and deletes their labels before the current moods are added.
    while (QLayoutItem *item = icons->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const MoodFace &mood : std::as_const(m_moods)) {
        // Each mood with its own face, as the editor and the note cards show it (in its own colours).
        const QString face = AssetImages::emoji().getEmojiByMood(mood.mood, mood.level);
        auto *icon = new QLabel(m_moodRow);
        icon->setObjectName(QStringLiteral("moodIcon"));
        icon->setProperty("mood", mood.mood);
        icon->setProperty("level", mood.level);
        icon->setProperty("icon", face);
        icon->setFixedSize(kMoodIcon, kMoodIcon);
        icon->setPixmap(IconUtil::pixmap(face, QSize(kMoodIcon, kMoodIcon), devicePixelRatioF()));
        icons->addWidget(icon);
    }
    // Before any moods have loaded, neither the row nor the empty text shows; after that, the
    // empty text shows only when the period has no moods.
    m_moodRow->setVisible(!m_moods.isEmpty());
    m_moodEmpty->setVisible(m_moodsLoaded && m_moods.isEmpty());
    // The period text and the switch always name opposite periods.
    m_moodPeriod->setText(m_weekMoods ? QStringLiteral("本周") : QStringLiteral("本月"));
    m_moodSwitch->setText(m_weekMoods ? QStringLiteral("切换到本月") : QStringLiteral("切换到本周"));
}
