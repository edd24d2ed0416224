#pragma once

#include "model/Note.h"

#include <QDate>
#include <QString>
#include <QStringList>

// A note as XHTML, for the exported page and the PDF book.
namespace NoteHtml {

// The pictures of one note's text that have files: the n-th is referred to as pictureToken(n).
struct Pictures
{
    QStringList files;
    int missing = 0; // references to pictures the diary does not have
};

QString pictureToken(int n);
// `text` with the characters XML cannot hold removed, then escaped for element text and attributes.
QString escaped(const QString &text);
// The note's text laid out as the preview reads it (ExportText::pageMarkdown), as XHTML block
// elements; each picture with a file is an <img> whose source is pictureToken(n).
QString bodyOf(const Note &note, Pictures *pictures);
// The note's heading: its local time and title, then the "mood · weather · place" line.
QString headOf(const Note &note);
// The note's part of a page, in time order: a dated heading when its local day differs from
// `*day` (which then becomes its day), then an <article> with headOf and bodyOf.
QString sectionOf(const Note &note, QDate *day, Pictures *pictures);
// The page's style sheet.
QString styleSheet();

} // namespace NoteHtml
