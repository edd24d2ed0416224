#pragma once

#include "model/Note.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

class QTemporaryDir;

// A picture an entry of another diary brings with it.
struct ImportPicture
{
    // The name the entry's text refers to it by: the text holds "assets:///image/<name>" for it.
    // The importer gives the copy a name of its own in the diary and rewrites the references.
    QString name;
    // The file to copy in: inside the source folder, or in the source's work folder.
    QString path;
};

// One entry of another diary as its reader understood it, before it becomes a note.
struct ImportEntry
{
    // Where the entry is in the source, for every report: "2024-03.txt 第 12 行", "Journal.json 第 3 篇".
    QString where;
    // What identifies the entry in its source: the same entry read again gives the same key, another entry
    // another key (a hash of the source entry's own bytes, with the format's name in front). Recognises an
    // entry imported before.
    QByteArray sourceKey;
    // The note: title, content (Markdown), time (ms since the epoch, from the entry's own date, time and
    // zone), mood and level, weather and level, location, categoryName (empty: no category), isRemove.
    // `id` and `categoryId` are left as they are; the importer chooses them.
    Note note;
    // Tags, without the '#'; the importer writes them as one line "#tag1 #tag2" at the end of the note.
    QStringList tags;
    // What the entry holds that no field of a note can: label and value ("天气", "Partly Cloudy"). The
    // importer keeps each as a line of text at the end of the note, so nothing is lost.
    QList<std::pair<QString, QString>> extras;
    // What could not be carried at all, each with why ("视频 a.mov：不支持的媒体"); for the dry run's report.
    QStringList notCarried;
    QList<ImportPicture> pictures;
};

// Everything a reader found in a source.
struct ImportSource
{
    QList<ImportEntry> entries;
    // What was passed over, each with where and why ("2024-03.txt 第 5 天：没有文字").
    QStringList skipped;
    // Files the reader unpacked (the pictures of a zip); removed when the last copy of the source goes.
    std::shared_ptr<QTemporaryDir> workDir;
};
