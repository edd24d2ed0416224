#pragma once

#include "model/SearchInfo.h"

#include <functional>

// What a title bar asks of its note list.
enum class NoteActionId : int {
    Add = 101,           // add a note to the all-notes list
    OpenSearch = 200,    // show the search bar in place of the title bar
    Search = 201,        // run the search bar's request
    CancelSearch = 202,  // leave the search and reload the home mode's notes
    EmptyTrash = 301,    // purge every note of the trash list
    AddToCategory = 402, // add a note to the category list's category
};

// What a title bar sends to its list: the data of the request and what to do with it.
using NoteAction = std::function<void(const SearchInfo &data, NoteActionId action)>;
