#pragma once

#include "stats/OrdinalSales.h"

#include <QList>
#include <QString>

// One series of the writing chart: its identifier and its bars, oldest bucket first. The label of a
// bar is its category on the horizontal axis; categories appear in data order.
struct ChartSeries
{
    QString id;
    QList<OrdinalSales> data;

    bool operator==(const ChartSeries &) const = default;
};
