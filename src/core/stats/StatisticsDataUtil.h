#pragma once

#include "stats/ChartSeries.h"
#include "store/NoteStatistics.h"

#include <QFuture>
#include <QList>

class NoteDao;

// Turns the bucket lists of the statistics into the one series the writing chart draws.
// Each loader reads one statistics snapshot (NoteDao::getStatisticsSnapshot) and delivers a list
// holding exactly one series; a failing read fails the loader.
class StatisticsDataUtil final
{
public:
    // The identifier of the chart's series.
    static QString seriesId() { return QStringLiteral("实写"); }

    static QFuture<QList<ChartSeries>> get30Day(NoteDao &dao);
    static QFuture<QList<ChartSeries>> get10Week(NoteDao &dao);
    // Uses the 12-bucket month query.
    static QFuture<QList<ChartSeries>> get10Month(NoteDao &dao);
    static QFuture<QList<ChartSeries>> get10Year(NoteDao &dao);

    // The loader of a chart view: 0 years, 1 months, 2 weeks, 3 days (the 30-day view).
    static QFuture<QList<ChartSeries>> load(NoteDao &dao, int view);
    // The chart of a view, from a snapshot already read; each bar carries its dates in full.
    static QList<ChartSeries> chart(const StatisticsSnapshot &snapshot, int view);
    // The full dates of bar `k` of a view's series of `bars` bars ending on `today`.
    static QString bucketDates(int view, QDate today, int k, int bars);

    // Appends to `out` one series made of `entries` in their order; an entry without a value becomes
    // a bar of 0, and its value is set to 0 as well.
    static void buildSeries(StatSeries &entries, QList<ChartSeries> &out);
};
