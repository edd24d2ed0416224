#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// The title bar's data and the mode of a note list.
struct NoteTitleInfo
{
    enum Type : int { All = 100, Search = 200, Trash = 300, CategoryList = 400 };

    std::optional<int64_t> categoryId;
    QString title;
    int type = All;
};
