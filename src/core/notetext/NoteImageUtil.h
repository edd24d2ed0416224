#pragma once

#include <QString>

struct Note;

// The picture that a note card shows: the first picture its Markdown content embeds.
class NoteImageUtil final
{
public:
    // The address of the first "![…](…)" reference on one line: the text between the first
    // "(" and the first ")" of the match; empty when there is none or the ")" comes first.
    static QString extractImage(const QString &content);
    // The whole first "![…](…)" match `extractImage` reads (empty when there is none).
    static QString firstPictureMarkup(const QString &content);
    // `extractImage`, with the first "assets:///" replaced by the assets folder.
    static QString resolveImage(const QString &content);
    // What the card of `note` shows: nothing for a note in the trash, else `resolveImage`.
    static QString cardImage(const Note &note);
};
