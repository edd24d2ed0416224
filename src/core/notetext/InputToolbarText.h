#pragma once

#include <QString>

#include <utility>

// The text rules of the editor's input toolbar (cursor moves, plain paste, indent, outdent, line
// break), kept apart from the widgets so they can be checked on plain strings. Offsets are UTF-16
// positions in the content; a surrogate pair is one character. Lines are the text between line
// breaks ("\n"), not the lines the field wraps on screen.
class InputToolbarText final
{
public:
    // The input toolbar's buttons, left to right.
    enum class Action { Left, Right, LineStart, LineEnd, Paste, Indent, Outdent, LineBreak };

    // The outcome of one button: when `changesText` is set the range [from, to) becomes
    // `inserted` in one step; then the selection runs from `anchor` to `position` (equal when
    // collapsed) in the new text.
    struct Result
    {
        bool changesText = false;
        int from = 0;
        int to = 0;
        QString inserted;
        int anchor = 0;
        int position = 0;
        bool operator==(const Result &) const = default;
    };

    // What `action` does to `text` with the selection from `anchor` to `position` (either order;
    // out-of-range offsets are clamped, a negative one means the end of the text). `clipboard` is
    // only read by Action::Paste.
    static Result apply(Action action, const QString &text, int anchor, int position, const QString &clipboard = {});
    static QString applied(const QString &text, const Result &result);

    // One character back or forward from `offset`, a surrogate pair taken whole.
    static int previousCharacter(const QString &text, int offset);
    static int nextCharacter(const QString &text, int offset);
    // The start and the end (before its line break) of the line holding `offset`.
    static int lineStart(const QString &text, int offset);
    static int lineEnd(const QString &text, int offset);
    // The start of the first and the end of the last line a selection from `s` to `e` (s <= e)
    // touches. A selection that ends at the very start of a line does not take that line in.
    static std::pair<int, int> touchedLines(const QString &text, int s, int e);
    // A pasted text as the note keeps it: "\n" for every kind of line break, no NUL characters.
    static QString plainPaste(const QString &clipboard);

    // The width of one indent step outside lists.
    static constexpr int kIndent = 2;
};
