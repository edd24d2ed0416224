#include "stats/StatisticsDataUtil.h"

#include "store/NoteDao.h"

namespace {

QFuture<QList<ChartSeries>> toSeries(QFuture<StatSeries> query)
{
    return query.then([](StatSeries entries) {
        QList<ChartSeries> list;
        StatisticsDataUtil::buildSeries(entries, list);
        return list;
    });
}

} // namespace

QFuture<QList<ChartSeries>> StatisticsDataUtil::get30Day(NoteDao &dao)
{
    return toSeries(dao.getLast30WordCount());
}

QFuture<QList<ChartSeries>> StatisticsDataUtil::get10Week(NoteDao &dao)
{
    return toSeries(dao.get10Week());
}

QFuture<QList<ChartSeries>> StatisticsDataUtil::get10Month(NoteDao &dao)
{
    return toSeries(dao.get12Month());
}

QFuture<QList<ChartSeries>> StatisticsDataUtil::get10Year(NoteDao &dao)
{
    return toSeries(dao.get10Year());
}

QFuture<QList<ChartSeries>> StatisticsDataUtil::load(NoteDao &dao, int view)
{
    switch (view) {
    case 0:
        return get10Year(dao);
    case 1:
        return get10Month(dao);
    case 2:
        return get10Week(dao);
    default:
        return get30Day(dao);
    }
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
