#pragma once

#include "state/UiContext.h"
#include "stats/ChartSeries.h"
#include "store/NoteStatistics.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QStringList>
#include <QWidget>

class CircleProgressWidget;
class QLabel;
class QPushButton;
class StatisticsChartWidget;
class WordCloudWidget;
class WritingHeatMapWidget;

// The statistics page: today's goal and progress, this week against last week, the most frequent
// moods of this month or week, the word cloud of the last 30 days, the writing streaks and a year's
// heat map of the days written, and the writing chart with its four views. It loads when first shown
// and again whenever a note moves into or out of the trash; each result is applied when it arrives
// and a failing one leaves the values shown. A click on a written day of the heat map asks for that
// day (daySelected).
class StatisticsWidget final : public QWidget
{
    Q_OBJECT
public:
    // The chart views, in the order of the view list.
    enum View { YearView = 0, MonthView = 1, WeekView = 2, DayView = 3 };

    explicit StatisticsWidget(const UiContext &ui, QWidget *parent = nullptr);

    // Every request of the opening has answered (or failed).
    bool isLoaded() const { return m_pending == 0 && m_started; }
    int selectedView() const { return m_selectedView; }
    int dayGoal() const { return m_dayGoal; }
    bool showsWeekMoods() const { return m_weekMoods; }
    StatisticsChartWidget *chart() const { return m_chart; }
    WordCloudWidget *wordCloud() const { return m_cloud; }
    WritingHeatMapWidget *heatMap() const { return m_heatMap; }

    // Taps of the page: a chart view, the mood card's switch, the goal's edit icon, the heat map's
    // year before or after (within the years from the first note to this one).
    void selectView(int view);
    void switchMoods();
    void editGoal();
    void stepHeatYear(int step);

Q_SIGNALS:
    void loaded();
    void daySelected(QDate day);

protected:
    void showEvent(QShowEvent *event) override;

private:
    UiContext m_ui;
    void load();
    void finishOne();
    // A tap's own read of the statistics; the opening reads them once for every card.
    void loadView(int view);
    void loadMoods(bool week);
    void showMoods(const StatisticsSnapshot &snapshot, bool week);
    void redraw();
    void redrawMoods();
    QWidget *buildDayCard();
    QWidget *buildWeekCard();
    QWidget *buildMoodCard();
    QWidget *buildCloudCard();
    QWidget *buildChartTable();
    QWidget *buildHeatCard();
    void redrawHeatMap();

    int m_dayGoal;
    int m_todayCount = 5000;
    int m_curWeekCount = 5000;
    int m_preWeekCount = 5000;
    // Empty until the moods arrive; then only the moods recorded.
    MoodFaces m_moods;
    bool m_moodsLoaded = false;
    bool m_weekMoods = false;
    int m_selectedView = DayView;
    int m_viewToken = 0;
    int m_moodToken = 0;
    int m_pending = 0;
    bool m_started = false;
    int m_currentStreak = 0;
    int m_longestStreak = 0;
    QMap<QDate, int64_t> m_writtenDays;
    int m_firstYear;
    int m_lastYear;
    int m_heatYear;

    CircleProgressWidget *m_ring;
    QLabel *m_goalValue;
    QLabel *m_todayValue;
    QLabel *m_remainValue;
    QLabel *m_weekCount;
    QLabel *m_preWeek;
    QWidget *m_moodRow;
    QLabel *m_moodEmpty;
    QLabel *m_moodPeriod;
    QPushButton *m_moodSwitch;
    WordCloudWidget *m_cloud;
    StatisticsChartWidget *m_chart;
    QList<QPushButton *> m_viewItems;
    QLabel *m_currentStreakLabel;
    QLabel *m_longestStreakLabel;
    QLabel *m_heatYearLabel;
    QPushButton *m_heatPrevious;
    QPushButton *m_heatNext;
    WritingHeatMapWidget *m_heatMap;
};
