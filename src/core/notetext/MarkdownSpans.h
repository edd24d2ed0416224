#pragma once

#include <QList>
#include <QStringView>

// Which parts of one line of a note's Markdown get which look while the text is written. The
// line is read with the state the previous line left (inside a fenced code block or not) and
// answers the state for the next one, so an editor can re-read only the lines that changed.
// The marker characters are spans of their own: they stay in the text and are only drawn muted.
class MarkdownSpans final
{
public:
    enum class Kind {
        Heading1,
        Heading2,
        Heading3,
        Heading4,
        Heading5,
        Heading6,
        Marker,        // "#", "**", "`", "[", "](address)", "> ", an escaping backslash
        Bold,          // the whole "**text**", markers included
        Italic,        // "*text*" or "_text_"
        StrikeThrough, // "~~text~~"
        Code,          // the text between the backticks of an inline code span
        Link,          // the text of "[text](address)"
        Quote,         // a "> " line, from its first marker to its end
        ListMarker,    // "- ", "* ", "+ ", "1. " (without the space)
        TaskBox,       // "[ ]" or "[x]" after a list marker
        DoneTask,      // the text after a ticked box
        Fence,         // a line opening or closing a fenced code block
        CodeBlock,     // a line inside a fenced code block
    };

    struct Span
    {
        int start = 0;
        int length = 0;
        Kind kind = Kind::Marker;
        bool operator==(const Span &) const = default;
    };

    // The state between lines: 0 (or any negative value, as for the first line) outside a fenced
    // block, inBacktickFence or inTildeFence inside one.
    static constexpr int outside = 0;
    static constexpr int inBacktickFence = 1;
    static constexpr int inTildeFence = 2;

    struct Line
    {
        // Outer spans come before the spans inside them (a heading before the bold text in it,
        // bold before its markers), so drawing them in order layers them.
        QList<Span> spans;
        int state = outside;
    };

    static Line parse(QStringView line, int previousState);

    static bool isHeading(Kind kind) { return kind >= Kind::Heading1 && kind <= Kind::Heading6; }
    // 1 for Heading1 .. 6 for Heading6.
    static int headingLevel(Kind kind) { return int(kind) - int(Kind::Heading1) + 1; }
};
