#pragma once

#include "notetext/MarkdownTextUtil.h"

#include <QString>

#include <optional>

// How Markdown lists and quotes go on while the user writes: what Enter, Tab and Shift+Tab do on
// one line of the content. Every answer is an edit of that line alone: its offsets are columns of
// `line` (UTF-16 positions), and `inserted` may hold a line break, the cursor's column then counted
// from the start of the same line. No answer means the line is no list: the key does what it
// always does.
class ListContinuation final
{
public:
    using Edit = MarkdownTextUtil::Edit;

    // Enter with the cursor at `column`: on an item the next one starts with the same indent and
    // marker (a number one higher, a task unticked) and takes the rest of the line; on an item
    // holding only its marker the marker goes and the line is left empty. A cursor inside the
    // marker is no continuation.
    static std::optional<Edit> enter(const QString &line, int column);

    // Tab (`outdent` false) or Shift+Tab on a list item: two spaces more or fewer before the
    // marker. An item with no indent answers an empty edit for Shift+Tab: the key is used up
    // and nothing changes.
    static std::optional<Edit> indent(const QString &line, int column, bool outdent);

    static bool isNoChange(const Edit &edit) { return edit.from == edit.to && edit.inserted.isEmpty(); }

    static constexpr int kIndentWidth = 2;
};
