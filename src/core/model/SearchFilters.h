#pragma once

#include <QDate>
#include <QString>

#include <optional>

// What a search keeps besides its words and its year and month: one mood and one weather (each a
// row of the pickers' tables: code and level), a part of the place, a span of local days, and
// whether only conflict copies are kept.
struct SearchFilters
{
    std::optional<QString> mood; // a mood code such as "MOOD_HAPPY"
    std::optional<QString> moodLevel;
    std::optional<int> weather; // a weather code such as 1 (sunny)
    std::optional<int> weatherLevel;
    QString place;               // held by the place under the search's rule for Latin letters; empty keeps all
    std::optional<QDate> from;   // the first local day kept
    std::optional<QDate> to;     // the last local day kept
    bool conflictCopies = false; // only the conflict copies sync made (see ConflictCopy)

    bool isEmpty() const { return !mood && !weather && place.isEmpty() && !from && !to && !conflictCopies; }
    bool operator==(const SearchFilters &) const = default;
};
