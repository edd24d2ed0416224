#pragma once

#include "stats/ChartSeries.h"

#include <QList>
#include <QWidget>

class QChart;
class QChartView;
class QLabel;
class QStackedLayout;

// The writing chart: a vertical bar chart of the given series, one bar per point, categories on
// the horizontal axis in data order, the count on the vertical axis with three ticks. With no
// series it shows "无数据". Every setSeries redraws from the list given. The pointer over a bar shows
// its dates and value in a tooltip ("2024年6月12日：1234 字").
class StatisticsChartWidget final : public QWidget
{
    Q_OBJECT
public:
    explicit StatisticsChartWidget(QWidget *parent = nullptr);

    void setSeries(const QList<ChartSeries> &series);

    // What is drawn: "无数据" or the chart; its categories left to right; the bars of each series.
    bool showsNoData() const;
    QStringList categories() const;
    QList<QList<qreal>> bars() const;
    // The text of the bar under the pointer, empty when none is; where bar `index` of the first
    // series stands in the view's viewport (the middle of its height).
    QString hoverText() const { return m_hoverText; }
    QPoint barCentre(int index) const;
    QWidget *viewport() const;

private:
    void replaceChart(QChart *chart);

    QStackedLayout *m_stack;
    QLabel *m_noData;
    QChartView *m_view;
    QList<OrdinalSales> m_points;
    QString m_hoverText;
};
