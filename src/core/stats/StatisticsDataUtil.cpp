/*
 * Each get* loader names a chart view and hands off to load, which reads one statistics snapshot
 * through the DAO and, once it arrives, turns that view's bucket list into a single chart series.
 * chart takes years, months, weeks or days from the snapshot by view number, with any number other
 * than 0, 1 or 2 falling to days. It builds the bars and then gives each bar its full dates,
 * counting back from the snapshot's day, which the last bar holds.
 */
#include "stats/StatisticsDataUtil.h"

#include "store/NoteDao.h"

QFuture<QList<ChartSeries>> StatisticsDataUtil::get30Day(NoteDao &dao)
{
    return load(dao, 3);
}

QFuture<QList<ChartSeries>> StatisticsDataUtil::get10Week(NoteDao &dao)
{
    return load(dao, 2);
}

QFuture<QList<ChartSeries>> StatisticsDataUtil::get10Month(NoteDao &dao)
{
    return load(dao, 1);
}

QFuture<QList<ChartSeries>> StatisticsDataUtil::get10Year(NoteDao &dao)
{
    return load(dao, 0);
}

QFuture<QList<ChartSeries>> StatisticsDataUtil::load(NoteDao &dao, int view)
{
    return dao.getStatisticsSnapshot().then(
        [view](const StatisticsSnapshot &snapshot) { return chart(snapshot, view); });
}

QList<ChartSeries> StatisticsDataUtil::chart(const StatisticsSnapshot &snapshot, int view)
{
    StatSeries entries;
    switch (view) {
    case 0:
        entries = snapshot.years;
        break;
    case 1:
        entries = snapshot.months;
        break;
    case 2:
        entries = snapshot.weeks;
        break;
    default:
        entries = snapshot.days;
        break;
    }
    QList<ChartSeries> list;
    buildSeries(entries, list);
    // buildSeries appends exactly one series even for an empty bucket list, so first() always
    // exists; with no entries the loop below does nothing.
    QList<OrdinalSales> &bars = list.first().data;
    for (int k = 0; k < bars.size(); ++k)
        bars[k].dates = bucketDates(view, snapshot.day, k, int(bars.size()));
    return list;
}

QString StatisticsDataUtil::bucketDates(int view, QDate today, int k, int bars)
{
    const QString day = QStringLiteral("yyyy年M月d日");
    // Example: 30 bars, k = 27 gives back = 2, so the bar is for two days before today; the last
    // bar (k = 29) gives back = 0.
    const int back = bars - 1 - k; // buckets before the one that holds today
    switch (view) {
    case 0:
        return QString::number(today.year() - back) + QStringLiteral("年");
    case 1:
        // Starting from the 1st keeps addMonths from clamping a late day of the month; only year
        // and month are printed anyway.
        return QDate(today.year(), today.month(), 1).addMonths(-back).toString(QStringLiteral("yyyy年M月"));
    case 2: {
        const QDate monday = NoteStatistics::mondayOf(today).addDays(-7 * back);
        const QDate sunday = monday.addDays(6);
        // An en dash joins Monday and Sunday, and Sunday repeats the year only when the week
        // crosses a year, e.g. "2024年12月30日–2025年1月5日".
        return monday.toString(day) + QChar(0x2013) +
               sunday.toString(sunday.year() == monday.year() ? QStringLiteral("M月d日") : day);
    }
    default:
        return today.addDays(-back).toString(day);
    }
}

void StatisticsDataUtil::buildSeries(StatSeries &entries, QList<ChartSeries> &out)
{
    ChartSeries series{seriesId(), {}};
    series.data.reserve(entries.size());
    for (auto &entry : entries) {
        // This writes into `entries`; chart passes its own copy, so the snapshot itself is left as
        // it was.
        if (!entry.value)
            entry.value = 0;
        series.data.append({entry.key, *entry.value});
    }
    out.append(series);
}
