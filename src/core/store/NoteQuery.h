#pragma once

#include "model/SearchFilters.h"
#include "notetext/SearchText.h"

#include <QString>

#include <cstdint>
#include <optional>

// One search of the live notes: the words (in the content or the title), how they match, and what
// else a note must be. With a year and a month: that local calendar month; a year alone: that
// calendar year; a month alone: that month of every year (a month outside 1..12 matches nothing).
// Every condition given must hold.
struct NoteQuery
{
    QString keywords; // empty keeps every note
    SearchText::Match match = SearchText::Match::LatinCaseless;
    std::optional<int> year;
    std::optional<int> month;
    std::optional<int64_t> categoryId; // -1: the notes without a category
    SearchFilters filters;
};
