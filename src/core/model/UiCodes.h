#pragma once

#include <optional>

// The numbers the window and the command line share. Their values are the ones written to the
// console and accepted by "--page"; they never change.

// The pages of the home page.
enum class PageId : int {
    Timeline = 1,
    Categories = 2,
    Cloud = 3,
    Trash = 4,
    Settings = 5,
    Feedback = 6,
    Personal = 7,
    Statistics = 8,
    Tutorial = 9,
};

// The page numbered `number`, or none for a number that names no page.
inline std::optional<PageId> pageIdFromNumber(int number)
{
    if (number < int(PageId::Timeline) || number > int(PageId::Tutorial))
        return std::nullopt;
    return PageId(number);
}

// What a title bar asks of its note list.
enum class NoteActionId : int {
    Add = 101,           // add a note to the all-notes list
    OpenSearch = 200,    // show the search bar in place of the title bar
    Search = 201,        // run the search bar's request
    CancelSearch = 202,  // leave the search and reload the home mode's notes
    EmptyTrash = 301,    // purge every note of the trash list
    AddToCategory = 402, // add a note to the category list's category
};
