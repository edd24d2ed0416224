#pragma once

#include <QString>

// The text rules of the editor's toolbar, kept apart from the widgets so they can be checked
// on plain strings. Offsets are UTF-16 positions in the content.
class MarkdownTextUtil final
{
public:
    // The edit toolbar's buttons (the toolbar widget chooses their order).
    enum class Button {
        Bold,
        StrikeThrough,
        Picture,
        OpenTask,
        DoneTask,
        Link,
        Table,
        Heading,
        Italic,
        Quote,
        BulletList,
        NumberedList,
        CodeBlock,
    };

    // One replacement: the range [from, to) becomes `inserted`; the cursor then stands at `cursor`,
    // with the selection reaching back to `anchor` when that is not negative.
    struct Edit
    {
        int from = 0;
        int to = 0;
        QString inserted;
        int cursor = 0;
        int anchor = -1;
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

    // "*" around the selection, or "**" with the cursor between when nothing is selected; a
    // selection already standing in single "*" (inside or just outside it) loses them instead.
    static Edit toggleItalic(const QString &text, int base, int extent);
    // The heading marker of the lines the selection touches goes one level deeper, "# " after no
    // heading, and away after "### ".
    static Edit cycleHeading(const QString &text, int base, int extent);
    // Quote, BulletList or NumberedList on the lines the selection touches (blank lines of several
    // left alone): each gets the prefix ("> ", "- ", or "1. " .. "n. " counted down the lines, a
    // list line's own marker replaced); when every line has it already, it is taken away.
    static Edit toggleLinePrefix(Button button, const QString &text, int base, int extent);
    // The lines the selection touches between ``` fences, or the fences taken away when the lines
    // are a fenced block already; the lines stay selected. Without a selection: an empty fenced
    // block on lines of its own, the cursor inside.
    static Edit toggleCodeBlock(const QString &text, int base, int extent);

    // The text appended at the end of the content for a picture reference or web address.
    static Edit appendPicture(const QString &text, const QString &address);

    static QString apply(const QString &text, const Edit &edit);

    static QString tableTemplate();
    // The table button: the template on lines of its own next to the line of the selection's end.
    static Edit insertTable(const QString &text, int base, int extent);
    static constexpr int kDividerWidth = 20;
};
