#pragma once

#include "state/UiContext.h"
#include "stats/ChartSeries.h"

#include <QList>
#include <QStringList>
#include <QWidget>

class CircleProgressWidget;
class QLabel;
class QPushButton;
class StatisticsChartWidget;
struct StatisticsSnapshot;
class WordCloudWidget;

// The statistics page: today's goal and progress, this week against last week, the most frequent
// moods, the word cloud of the last 30 days, and the writing chart with its four views. It loads
// when first shown and again whenever a note moves into or out of the trash; each result is applied
// when it arrives and a failing one leaves the values shown.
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

    // Taps of the page: a chart view, the mood card's switch, the goal's edit icon.
    void selectView(int view);
    void switchMoods();
    void editGoal();

    // The icon of a mood code on the mood card.
    static QString moodIcon(const QString &mood);

Q_SIGNALS:
    void loaded();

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

    int m_dayGoal;
    int m_todayCount = 5000;
    int m_curWeekCount = 5000;
    int m_preWeekCount = 5000;
    // Empty until the moods arrive; then only the moods recorded.
    QStringList m_moods;
    bool m_moodsLoaded = false;
    bool m_weekMoods = false;
    int m_selectedView = DayView;
    int m_viewToken = 0;
    int m_moodToken = 0;
    int m_pending = 0;
    bool m_started = false;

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
};
