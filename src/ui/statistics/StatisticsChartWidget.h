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
// series it shows "无数据". It keeps no data: every setSeries redraws from the list given.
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

private:
    void replaceChart(QChart *chart);

    QStackedLayout *m_stack;
    QLabel *m_noData;
    QChartView *m_view;
};
