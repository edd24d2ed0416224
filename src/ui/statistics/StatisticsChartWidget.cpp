/*
 * Builds a fresh QChart on each setSeries and swaps it into a chart view that shares a stacked
 * layout with the "无数据" label. Only the first series' points are kept in m_points, where the
 * tooltip and barCentre look them up. The read-back methods (showsNoData, categories, bars)
 * inspect whatever chart the view holds now, so they report what is on screen.
 */
#include "statistics/StatisticsChartWidget.h"

#include "theme/Theme.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QLabel>
#include <QStackedLayout>
#include <QToolTip>
#include <QValueAxis>

#include <algorithm>

StatisticsChartWidget::StatisticsChartWidget(QWidget *parent) : QWidget(parent)
{
    m_stack = new QStackedLayout(this);
    m_noData = new QLabel(QStringLiteral("无数据"), this);
    m_noData->setObjectName(QStringLiteral("chartNoData"));
    m_noData->setAlignment(Qt::AlignCenter);
    m_noData->setStyleSheet(Theme::qss(QStringLiteral("color: @secondaryText;")));
    m_stack->addWidget(m_noData);

    m_view = new QChartView(this);
    m_view->setObjectName(QStringLiteral("chartView"));
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setStyleSheet(QStringLiteral("background: transparent;"));
    m_stack->addWidget(m_view);
    // Starts on the "无数据" page.
    setSeries({});
}

void StatisticsChartWidget::setSeries(const QList<ChartSeries> &series)
{
    // Only the first series' points are kept, so the hover text and barCentre index into that
    // series alone.
    m_points = series.isEmpty() ? QList<OrdinalSales>() : series.first().data;
    m_hoverText.clear();
    if (series.isEmpty()) {
        // An empty chart still replaces the old one, so categories() and bars() return nothing
        // while the label shows.
        replaceChart(new QChart);
        m_stack->setCurrentWidget(m_noData);
        return;
    }
    const Palette &palette = Theme::palette();
    auto *chart = new QChart;
    chart->setBackgroundVisible(false);
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);

    auto *bars = new QBarSeries;
    QStringList labels;
    // top becomes the highest count in any series and sets the upper end of the vertical axis.
    qreal top = 0;
    for (const ChartSeries &s : series) {
        auto *set = new QBarSet(s.id);
        set->setColor(palette.accent);
        set->setBorderColor(palette.accent);
        for (const OrdinalSales &point : s.data) {
            set->append(qreal(point.count));
            top = std::max(top, qreal(point.count));
        }
        bars->append(set);
        // Only the first bar set gets a hover handler, matching m_points, which holds only that
        // series.
        if (set == bars->barSets().first()) {
            connect(set, &QBarSet::hovered, this, [this](bool over, int index) {
                // Leaving a bar, or an index beyond the kept points, clears the text and hides the
                // tooltip.
                if (!over || index < 0 || index >= m_points.size()) {
                    m_hoverText.clear();
                    QToolTip::hideText();
                    return;
                }
                const OrdinalSales &point = m_points[index];
                // A point's dates are shown when it has them; otherwise its label is shown.
                m_hoverText = (point.dates.isEmpty() ? point.label : point.dates) + QStringLiteral("：") +
                              QString::number(point.count) + QStringLiteral(" 字");
                QToolTip::showText(QCursor::pos(), m_hoverText, m_view);
            });
        }
        // Categories in data order; a repeated label (two buckets in one month) stays a category of its own.
        if (labels.isEmpty()) {
            // Only the first series names the categories; bars of later series share them by
            // position.
            for (const OrdinalSales &point : s.data) {
                QString label = point.label;
                // Each repeat gets one more zero-width space, so labels A, A, A become A, A plus
                // one space, and A plus two spaces: distinct categories that look alike.
                // categories() strips the spaces again.
                while (labels.contains(label))
                    label += QChar(0x200B);
                labels.append(label);
            }
        }
    }
    chart->addSeries(bars);

    auto *x = new QBarCategoryAxis;
    x->append(labels);
    x->setLabelsColor(palette.secondaryText);
    x->setLinePenColor(palette.divider);
    x->setGridLineVisible(false);
    chart->addAxis(x, Qt::AlignBottom);
    bars->attachAxis(x);

    auto *y = new QValueAxis;
    y->setTickCount(3);
    // When every count is 0, the range would be empty, so the axis runs from 0 to 1.
    y->setRange(0, top > 0 ? top : 1);
    y->setLabelFormat(QStringLiteral("%d"));
    y->setLabelsColor(palette.secondaryText);
    y->setGridLineColor(palette.divider);
    y->setLineVisible(false);
    chart->addAxis(y, Qt::AlignLeft);
    bars->attachAxis(y);

    replaceChart(chart);
    m_stack->setCurrentWidget(m_view);
}

void StatisticsChartWidget::replaceChart(QChart *chart)
{
    // The view hands the previous chart back to its caller.
    QChart *previous = m_view->chart();
    m_view->setChart(chart);
    // The old chart is deleted only after setChart; deleting it first would leave the view holding
    // a freed chart.
    delete previous;
}

QPoint StatisticsChartWidget::barCentre(int index) const
{
    const auto all = m_view->chart()->series();
    if (all.isEmpty() || index < 0 || index >= m_points.size())
        return {};
    // Maps the bar's index and half its count through the first series' axes to the scene, then to
    // the viewport. For a count of 1000, it takes the point at value 500. An empty chart or an
    // index out of range gives a null point.
    const QPointF scene = m_view->chart()->mapToPosition(QPointF(index, qreal(m_points[index].count) / 2), all.first());
    return m_view->mapFromScene(scene);
}

QWidget *StatisticsChartWidget::viewport() const
{
    return m_view->viewport();
}

bool StatisticsChartWidget::showsNoData() const
{
    return m_stack->currentWidget() == m_noData;
}

QStringList StatisticsChartWidget::categories() const
{
    const auto axes = m_view->chart()->axes(Qt::Horizontal);
    auto *axis = axes.isEmpty() ? nullptr : qobject_cast<QBarCategoryAxis *>(axes.first());
    if (!axis)
        return {};
    QStringList out;
    for (const QString &c : axis->categories())
        out.append(QString(c).remove(QChar(0x200B)));
    return out;
}

QList<QList<qreal>> StatisticsChartWidget::bars() const
{
    QList<QList<qreal>> out;
    // One list of values per bar set, in series order and then set order.
    for (QAbstractSeries *s : m_view->chart()->series()) {
        if (auto *barSeries = qobject_cast<QBarSeries *>(s)) {
            for (QBarSet *set : barSeries->barSets()) {
                QList<qreal> values;
                for (int i = 0; i < set->count(); ++i)
                    values.append(set->at(i));
                out.append(values);
            }
        }
    }
    return out;
}
