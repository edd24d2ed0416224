#pragma once

#include <QByteArrayView>
#include <QStringView>

// How much a note holds of the user's own writing: the one count behind every figure of the statistics.
//
// Every character counts once (a Chinese character, a letter, a digit, an emoji made of two UTF-16
// units), except:
// - white space of any kind (spaces, tabs, line breaks, the full-width space);
// - the Markdown marks # * _ ~ ` > and |, wherever they stand (a mark written after a backslash counts,
//   the backslash does not);
// - at the start of a line: quote marks, a list marker ("-", "+" or "*" followed by a space, or a number
//   with "." or ")" followed by a space) and then a task box "[ ]", "[x]" or "[X]";
// - a link or picture "[text](address)" / "![text](address)": only its text counts;
// - a line made only of marks and "-", "=", ":", "+" (a rule, a table's border row, a heading's
//   underline), and a line opening or closing a code block ("```" or "~~~" and what follows them).
class WritingCount final
{
public:
    static int count(QStringView text);
    // The same count of UTF-8 text, read without converting it (the store's rows).
    static int countUtf8(QByteArrayView text);
    // The title and the text of a note together.
    static int count(QStringView title, QStringView content) { return count(title) + count(content); }
};
