#pragma once

#include "model/SearchInfo.h"

#include <functional>

// What a title bar sends to its list: (data, action code). Codes: 101 add, 200 open the search,
// 201 search, 202 cancel the search, 301 empty the trash, 402 add to the category.
using NoteAction = std::function<void(const SearchInfo &data, int actionIndex)>;
