#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringView>

// The short excerpt a search result shows of a note's text, with the places of the hits in it.
// Hits follow SearchText's rule (Latin letters and full-width ASCII without regard to case,
// everything else as written).
namespace SearchSnippet {

// A range of UTF-16 code units.
struct Hit
{
    int start = 0;
    int length = 0;
    bool operator==(const Hit &) const = default;
};

struct Snippet
{
    QString text;
    QList<Hit> hits; // in order, never overlapping
    bool operator==(const Snippet &) const = default;
};

// About this many characters (as a reader counts them: an emoji or an accented letter is one) of
// text are shown, fewer before the first hit than after it.
inline constexpr int characters = 60;
inline constexpr int charactersBefore = 16;

// Where `keywords` occur in `text`, left to right and not overlapping; none for empty keywords.
QList<Hit> find(QStringView text, const QString &keywords);

// The excerpt of `text` around the first hit of `keywords`, or its beginning when there is none
// (a hit in the title only). Markdown marks are left out and line breaks and runs of white space
// read as one space, so a hit may also span a line break; the hits inside it are given. "…" stands
// where the text was cut, and at the end when `textGoesOn` says that `text` is only the start of
// the note's text.
Snippet make(QStringView text, const QString &keywords, bool textGoesOn = false);

} // namespace SearchSnippet

Q_DECLARE_METATYPE(SearchSnippet::Snippet)
