#pragma once

#include "model/SearchInfo.h"
#include "model/UiCodes.h"

#include <functional>

// What a title bar sends to its list: the data of the request and what to do with it.
using NoteAction = std::function<void(const SearchInfo &data, NoteActionId action)>;
