#pragma once

#include <QString>

// The text rules of the editor's toolbar, kept apart from the widgets so they can be checked
// on plain strings. Offsets are UTF-16 positions in the content.
class MarkdownTextUtil final
{
public:
    // The edit toolbar's buttons, left to right.
    enum class Button { Bold, StrikeThrough, Picture, OpenTask, DoneTask, Link, Table };

    // One replacement: the range [from, to) becomes `inserted`; the cursor then stands at `cursor`.
    struct Edit
    {
        int from = 0;
        int to = 0;
        QString inserted;
        int cursor = 0;
        bool operator==(const Edit &) const = default;
    };

    // start + selected text + end in place of the selection, the cursor before `end`.
    // `base` and `extent` are the selection's ends in either order; a negative offset (no
    // cursor at all) means the end of the text. Offsets past the end are clamped.
    static Edit addWrapWithStartEnd(const QString &text, int base, int extent, const QString &start,
                                    const QString &end);
    // The same with one marker on both sides.
    static Edit addWrap(const QString &text, int base, int extent, const QString &marker);
    // What a wrapping button does with the current selection. Not for Button::Picture.
    static Edit forButton(Button button, const QString &text, int base, int extent);

    // The text appended at the end of the content for a picture reference or web address.
    static Edit appendPicture(const QString &text, const QString &address);

    static QString apply(const QString &text, const Edit &edit);

    static QString tableTemplate();
    // The table button: the template on lines of its own next to the line of the selection's end.
    static Edit insertTable(const QString &text, int base, int extent);
    static constexpr int kDividerWidth = 20;
};
