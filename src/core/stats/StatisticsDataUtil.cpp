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
    return list;
}

void StatisticsDataUtil::buildSeries(StatSeries &entries, QList<ChartSeries> &out)
{
    ChartSeries series{seriesId(), {}};
    series.data.reserve(entries.size());
    for (auto &entry : entries) {
        if (!entry.value)
            entry.value = 0;
        series.data.append({entry.key, *entry.value});
    }
    out.append(series);
}
