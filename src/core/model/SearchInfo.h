/*
 * Holds a search request. toString prints the keywords, year and month, writes "null" for a
 * missing number, and leaves out the filters.
 */
#pragma once

#include "model/SearchFilters.h"

#include <QString>

#include <optional>

// The search request that the search bar builds.
struct SearchInfo
{
    QString keywords;
    std::optional<int> year;
    std::optional<int> month; // 1 to 12
    SearchFilters filters;

    QString toString() const
    {
        auto opt = [](const std::optional<int> &v) { return v ? QString::number(*v) : QStringLiteral("null"); };
        return QStringLiteral("SearchInfo{keywords: %1, year: %2, month: %3}").arg(keywords, opt(year), opt(month));
    }
};
